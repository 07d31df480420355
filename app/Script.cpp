/*
 * Turns one script line into a Command, or throws a ScriptError that says what is wrong with it.
 * splitWords() cuts the line and marks quoted words, parseCommand() picks the branch by the first
 * word, and small helpers check word counts, numbers and ranges. Nothing here touches the game:
 * whether an object or a scene exists is found out only when the command is carried out.
 */
#include "app/Script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace app {

// A word ends at a blank outside quotes, so quoted and plain parts that touch form one word: ab"c
// d" gives abc d, marked as quoted. A # outside quotes ends the line even in the middle of a word.
std::vector<Word> splitWords(const std::string& line) {
  std::vector<Word> words;
  Word cur;
  bool inWord = false, inQuote = false;
  for (char c : line) {
    if (inQuote) {
      if (c == '"')
        inQuote = false;
      else
        cur.text += c;
      continue;
    }
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inWord) words.push_back(std::move(cur));
      cur = {};
      inWord = false;
    } else if (c == '"') {
      // inWord is set here so that "" still yields a word, an empty one, which commands can then
      // refuse with a fitting message.
      inQuote = inWord = cur.quoted = true;
    } else {
      cur.text += c;
      inWord = true;
    }
  }
  if (inQuote) throw ScriptError("unclosed quote");
  if (inWord) words.push_back(std::move(cur));
  return words;
}

namespace {

// The whole word must be a number: 12px fails because strtod stops at the p. Quoted words, values
// outside the range of a double, infinity and NaN are refused too, and out is then left untouched.
bool asNumber(const Word& w, double& out) {
  if (w.quoted || w.text.empty()) return false;
  const char* s = w.text.c_str();
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string shown(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// A number in [min, max]; the error names the command, the word and the range.
double number(const Word& w, const char* what, double min, double max) {
  double v;
  if (!asNumber(w, v)) throw ScriptError(std::string(what) + ": \"" + w.text + "\" is not a number");
  if (v < min || v > max)
    throw ScriptError(std::string(what) + ": \"" + w.text + "\" is out of range (" + shown(min) + " to " + shown(max) +
                      ")");
  return v;
}

// The value is compared with its own floor, so 1e3 passes as 1000 and 2.5 does not. number()
// checks the range before the cast, which keeps the cast within long.
long wholeNumber(const Word& w, const char* what, long min, long max) {
  double v;
  if (!asNumber(w, v) || v != std::floor(v))
    throw ScriptError(std::string(what) + ": \"" + w.text + "\" is not a whole number");
  return static_cast<long>(number(w, what, static_cast<double>(min), static_cast<double>(max)));
}

float coordinate(const Word& w, const char* what) {
  return static_cast<float>(number(w, what, -kMaxCoordinate, kMaxCoordinate));
}

// NAME (one word) or X Y (two numbers) filling words [from, to).
Target target(const std::vector<Word>& w, size_t from, size_t to, const char* verb, const char* usage) {
  Target t;
  double x, y;
  // Only two unquoted numbers make a point. A single word is a name even when it looks like a
  // number, so tap 12 looks for an object named 12; a name with blanks needs quotes.
  if (to - from == 2 && asNumber(w[from], x) && asNumber(w[from + 1], y)) {
    t.isPoint = true;
    t.point = {coordinate(w[from], verb), coordinate(w[from + 1], verb)};
    return t;
  }
  if (to - from == 1) {
    if (w[from].text.empty() || w[from].text == "@") throw ScriptError(std::string(verb) + ": empty object name");
    t.name = w[from].text;
    return t;
  }
  throw ScriptError(std::string("usage: ") + usage + " (NAME, or X Y in canvas pixels)");
}

void wantCount(const std::vector<Word>& w, size_t n, const char* usage) {
  if (w.size() != n) throw ScriptError(std::string("usage: ") + usage);
}

}  // namespace

std::optional<Command> parseCommand(const std::string& line) {
  std::vector<Word> w = splitWords(line);
  if (w.empty()) return std::nullopt;
  // A quoted first word keeps its quotes here, so it matches no command and ends as unknown.
  const std::string verb = w[0].quoted ? "\"" + w[0].text + "\"" : w[0].text;
  Command c;
  using K = Command::Kind;
  if (verb == "tap") {
    c.kind = K::Tap;
    if (w.size() < 2) throw ScriptError("usage: tap NAME | tap X Y");
    c.a = target(w, 1, w.size(), "tap", "tap NAME | tap X Y");
  } else if (verb == "drag") {
    c.kind = K::Drag;
    // Word 0 is the verb, so 0 can mean that no "to" was found. The first unquoted "to" splits the
    // line; an object of that name has to be quoted.
    size_t to = 0;
    for (size_t i = 1; i < w.size(); ++i)
      if (!w[i].quoted && w[i].text == "to") {
        to = i;
        break;
      }
    if (to == 0) throw ScriptError("usage: drag A to B [steps N]");
    size_t end = w.size();
    // drag A to B steps 5 has to = 2 and end = 6; taking the last two words off leaves end = 4,
    // and words [3, 4) are B.
    if (end >= to + 3 && !w[end - 2].quoted && w[end - 2].text == "steps") {
      c.steps = static_cast<int>(wholeNumber(w[end - 1], "drag steps", 1, kMaxDragSteps));
      end -= 2;
    }
    // Catches an empty side: drag to B has to = 1, and drag A to steps 5 comes down to end = 3,
    // which is to + 1.
    if (to == 1 || end == to + 1) throw ScriptError("usage: drag A to B [steps N]");
    c.a = target(w, 1, to, "drag", "drag A to B [steps N]");
    c.b = target(w, to + 1, end, "drag", "drag A to B [steps N]");
  } else if (verb == "press" || verb == "move") {
    c.kind = verb == "press" ? K::Press : K::Move;
    wantCount(w, 3, verb == "press" ? "press X Y" : "move X Y");
    c.a.isPoint = true;
    c.a.point = {coordinate(w[1], verb.c_str()), coordinate(w[2], verb.c_str())};
  } else if (verb == "finger") {
    // finger N down X Y | finger N move X Y | finger N up: one more finger on the screen.
    const char* usage = "finger N down X Y | finger N move X Y | finger N up";
    if (w.size() < 3) throw ScriptError(std::string("usage: ") + usage);
    // Starts at 1 because finger 0 belongs to press, move and release.
    c.finger = wholeNumber(w[1], "finger", 1, kMaxFinger);
    const std::string& act = w[2].text;
    if (act == "up") {
      c.kind = K::FingerUp;
      wantCount(w, 3, usage);
    } else if (act == "down" || act == "move") {
      c.kind = act == "down" ? K::FingerDown : K::FingerMove;
      wantCount(w, 5, usage);
      c.a.isPoint = true;
      c.a.point = {coordinate(w[3], "finger"), coordinate(w[4], "finger")};
    } else {
      throw ScriptError(std::string("usage: ") + usage);
    }
  } else if (verb == "release") {
    c.kind = K::Release;
    wantCount(w, 1, "release");
  } else if (verb == "back") {
    c.kind = K::Back;
    wantCount(w, 1, "back");
  } else if (verb == "wait") {
    c.kind = K::Wait;
    wantCount(w, 2, "wait SECONDS");
    c.seconds = number(w[1], "wait", 0, kMaxWaitSeconds);
  } else if (verb == "frames") {
    c.kind = K::Frames;
    wantCount(w, 2, "frames N");
    c.frames = wholeNumber(w[1], "frames", 0, kMaxFrames);
  } else if (verb == "dump") {
    c.kind = K::Dump;
    wantCount(w, 2, "dump NAME");
    c.text = w[1].text;
    if (c.text.empty() || c.text == "@") throw ScriptError("dump: empty object name");
  } else if (verb == "prefs") {
    c.kind = K::Prefs;
    wantCount(w, 1, "prefs");
  } else if (verb == "scene") {
    c.kind = K::Scene;
    wantCount(w, 1, "scene");
  } else if (verb == "pref") {
    c.kind = K::Pref;
    wantCount(w, 3, "pref KEY VALUE");
    c.text = w[1].text;
    if (c.text.empty()) throw ScriptError("pref: empty key");
    c.value = static_cast<int>(wholeNumber(w[2], "pref", INT32_MIN, INT32_MAX));
  } else if (verb == "load") {
    c.kind = K::Load;
    wantCount(w, 2, "load SCENE");
    c.text = w[1].text;
    if (c.text.empty()) throw ScriptError("load: empty scene name");
  } else if (verb == "screenshot") {
    c.kind = K::Screenshot;
    wantCount(w, 2, "screenshot FILE");
    c.text = w[1].text;
    if (c.text.empty()) throw ScriptError("screenshot: empty file name");
  } else if (verb == "online") {
    c.kind = K::Online;
    wantCount(w, 2, "online true|false");
    if (w[1].text == "true")
      c.online = true;
    else if (w[1].text == "false")
      c.online = false;
    else
      throw ScriptError("online: want true or false, not \"" + w[1].text + "\"");
  } else {
    throw ScriptError("unknown command " + (w[0].quoted ? verb : "\"" + verb + "\""));
  }
  return c;
}

}  // namespace app
