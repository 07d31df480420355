// The program's command line and script language, without running a game.
#include <gtest/gtest.h>

#include <vector>

#include "app/Program.h"
#include "app/Script.h"

using app::Command;
using K = app::Command::Kind;

namespace {

// Rows are filled by position, so a short row leaves its later fields at these defaults; a blank
// line needs just the first two.
struct ParseCase {
  const char* line;
  bool blank = false;
  K kind = K::Frames;
  const char* a = "";  // name, or "x,y" for a point
  const char* b = "";  // drag target
  // Matches the step count expected of a drag that names none: "drag Glass to 700 300" must give
  // 10.
  int steps = 10;
  // Null skips the comparison. Load rows put the scene name here and pref rows the key, since both
  // commands keep that word in the same member.
  const char* text = nullptr;  // dump / screenshot
};

// Flattens a target so that names and points fit one expected column: the point (100, 200) becomes
// "100,200". The casts drop fractions, so rows use whole coordinates. A quoted "12" stays a name
// and shows without a comma, which tells it apart from a point.
std::string show(const app::Target& t) {
  if (!t.isPoint) return t.name;
  return std::to_string(static_cast<int>(t.point.x)) + "," + std::to_string(static_cast<int>(t.point.y));
}

TEST(AppScript, ParsesCommands) {
  const std::vector<ParseCase> cases = {
      {"", true},
      {"   # only a comment", true},
      {"tap GoB", false, K::Tap, "GoB"},
      {"tap 100 200", false, K::Tap, "100,200"},
      {"\ttap \"tapButton (1)\"   # with blanks", false, K::Tap, "tapButton (1)"},
      {"tap \"12\"", false, K::Tap, "12"},  // quoted: a name, not a number
      {"tap \"CharacterObject (1)/corridor\"", false, K::Tap, "CharacterObject (1)/corridor"},
      {"tap @SchoolCorridor", false, K::Tap, "@SchoolCorridor"},
      {"tap \"a#b\"", false, K::Tap, "a#b"},  // '#' inside quotes is text
      {"drag Glass to 700 300", false, K::Drag, "Glass", "700,300", 10},
      {"drag 10 20 to \"Character (2)\" steps 4", false, K::Drag, "10,20", "Character (2)", 4},
      {"drag A to B steps 1", false, K::Drag, "A", "B", 1},
      {"press 5 6", false, K::Press, "5,6"},
      {"move 7 8", false, K::Move, "7,8"},
      {"finger 2 down 30 40", false, K::FingerDown, "30,40"},
      {"finger 2 move 31 41", false, K::FingerMove, "31,41"},
      {"finger 2 up", false, K::FingerUp, ""},
      {"load \"classroomScene\"", false, K::Load, "", "", 10, "classroomScene"},
      {"pref RemoveAds 1", false, K::Pref, "", "", 10, "RemoveAds"},
      {"dump \"Hidden (1)\"", false, K::Dump, "", "", 10, "Hidden (1)"},
      {"screenshot \"out dir/shot.png\"", false, K::Screenshot, "", "", 10, "out dir/shot.png"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto cmd = app::parseCommand(c.line);
    // An empty result stands for a line with nothing to run. This has to be an ASSERT, because the
    // lines below dereference cmd.
    ASSERT_EQ(!cmd, c.blank);
    if (c.blank) continue;
    EXPECT_EQ(cmd->kind, c.kind);
    // These four kinds carry their word in text or, for pref, text and value, so they have no
    // target to compare.
    if (c.kind != K::Dump && c.kind != K::Screenshot && c.kind != K::Load && c.kind != K::Pref) {
      EXPECT_EQ(show(cmd->a), c.a);
    }
    // The second target and the step count belong to drags; other rows leave them at the defaults,
    // which say nothing about the command.
    if (c.kind == K::Drag) {
      EXPECT_EQ(show(cmd->b), c.b);
      EXPECT_EQ(cmd->steps, c.steps);
    }
    if (c.text) {
      EXPECT_EQ(cmd->text, c.text);
    }
  }
  // Members that have no column in the table are checked one by one from here on.
  auto wait = app::parseCommand("wait 1.5");
  EXPECT_DOUBLE_EQ(wait->seconds, 1.5);
  EXPECT_EQ(app::parseCommand("frames 30")->frames, 30);
  EXPECT_FALSE(app::parseCommand("online false")->online);
  EXPECT_EQ(app::parseCommand("finger 3 up")->finger, 3);
  // A preference may be negative, while the same sign is refused for frames and wait in the next
  // test.
  EXPECT_EQ(app::parseCommand("pref RemoveAds -2")->value, -2);
}

TEST(AppScript, RejectsBadCommands) {
  // The second string is a fragment of the message, so a row may pin the full text or just its
  // telling part. Size is judged in two ways: "wait 1e7" is readable but above 10000, so it is out
  // of range, while 1e999 overflows a double and counts as not a number. For points, 3e38 would
  // still fit a float and is refused all the same.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"tapp GoB", "unknown command \"tapp\""},
      {"Tap GoB", "unknown command"},  // exact case
      {"tap", "usage: tap"},
      {"tap 1 2 3", "usage: tap"},
      {"tap \"open", "unclosed quote"},
      {"drag A B", "usage: drag"},
      {"drag A to", "usage: drag"},
      {"drag to B", "usage: drag"},
      {"drag A to B steps 0", "drag steps: \"0\" is out of range (1 to 100000)"},
      {"drag A to B steps 1e9", "out of range"},
      {"press 1", "usage: press"},
      {"move x 2", "not a number"},
      {"release now", "usage: release"},
      {"wait", "usage: wait"},
      {"wait soon", "not a number"},
      {"wait -1", "out of range"},
      {"wait 1e7", "wait: \"1e7\" is out of range (0 to 10000)"},
      {"wait 1e999", "not a number"},
      {"frames 1.5", "whole number"},
      {"frames -3", "out of range"},
      {"frames 1e12", "frames: \"1e12\" is out of range (0 to 1e+06)"},
      {"tap 1e300 5", "tap: \"1e300\" is out of range"},
      {"press 5 -1e39", "press: \"-1e39\" is out of range"},
      {"drag A to 3e38 0", "drag: \"3e38\" is out of range"},
      {"dump", "usage: dump"},
      {"dump @", "empty object name"},
      {"online maybe", "want true or false"},
      {"screenshot", "usage: screenshot"},
      {"finger 0 down 1 2", "out of range (1 to 1000)"},
      {"finger 1 down 1 200000", "out of range"},
      {"pref RemoveAds 3000000000", "out of range"},
      {"finger 1 down 1", "usage: finger"},
      {"finger 1 lift", "usage: finger"},
      {"finger 1 up 3 4", "usage: finger"},
      {"load", "usage: load"},
      {"pref RemoveAds", "usage: pref"},
      {"pref RemoveAds 1.5", "whole number"},
  };
  for (auto& [line, why] : cases) {
    SCOPED_TRACE(line);
    try {
      app::parseCommand(line);
      // Reached when nothing was thrown. ADD_FAILURE records it and lets the loop go on to the
      // next row, where FAIL would end the test.
      ADD_FAILURE() << "accepted";
    } catch (const app::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
  }
}

// Builds an argv as main would get it, program name first. The pointers are taken after the
// insert, which may move the strings. The strings die when this returns, so Options must hold
// copies of what it keeps.
app::Options parse(std::vector<std::string> args) {
  args.insert(args.begin(), "little-school");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return app::parseArgs(static_cast<int>(argv.size()), argv.data());
}

TEST(AppCommandLine, ReadsModesAndOptions) {
  auto o = parse({"--headless", "--script", "-", "--trace", "t.jsonl", "--data", "d", "--prefs", "p.sqlite", "--seed",
                  "42", "--offline", "--perf"});
  EXPECT_EQ(o.mode, app::Mode::Script);
  EXPECT_EQ(o.script, "-");
  EXPECT_EQ(o.trace, "t.jsonl");
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.prefsPath, "p.sqlite");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_TRUE(o.offline);
  EXPECT_TRUE(o.perf);
  EXPECT_FALSE(parse({}).perf);

  // With no --trace given, a monkey run must end up with "-" as its trace.
  o = parse({"--headless", "--monkey", "500", "--seed", "7"});
  EXPECT_EQ(o.mode, app::Mode::Monkey);
  EXPECT_EQ(o.monkeyFrames, 500);
  EXPECT_EQ(o.trace, "-");
  EXPECT_FALSE(o.prefsPath.empty());  // the player's own store unless told otherwise

  o = parse({"--check", "scenes"});
  EXPECT_EQ(o.mode, app::Mode::Check);
  EXPECT_EQ(o.checkDir, "scenes");
  // The folder after --check is optional: a following word that is itself an option is not taken
  // as its value, so --data keeps its "x" and checkDir stays empty.
  EXPECT_EQ(parse({"--check", "--data", "x"}).checkDir, "");
  EXPECT_EQ(parse({}).mode, app::Mode::Window);
  EXPECT_TRUE(parse({"--help"}).help);
  // Three states: -1 when the option is absent, 0 for off and 1 for on, so "not given" can be told
  // from "off".
  EXPECT_EQ(parse({}).parentalGate, -1);
  EXPECT_EQ(parse({"--parental-gate", "off"}).parentalGate, 0);
  EXPECT_EQ(parse({"--parental-gate", "on"}).parentalGate, 1);
  // This is 2^64 - 1, the largest unsigned 64-bit value. It must arrive exactly, which a signed
  // integer or a double could not manage; one more is refused in the next test.
  EXPECT_EQ(parse({"--seed", "18446744073709551615"}).seed, 18446744073709551615u);
  // The upper limit itself is accepted; 100000001 is refused below.
  EXPECT_EQ(parse({"--headless", "--monkey", "100000000"}).monkeyFrames, 100000000);
}

TEST(AppCommandLine, RejectsBadCommandLines) {
  // Numbers too big for the parser's type must still be called out of range and not malformed:
  // 9999999999999999999 is beyond a signed 64-bit integer but fits an unsigned one, and the
  // 23-digit value fits neither.
  const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"stray"}, "unexpected argument"},
      {{"--headless"}, "needs --script"},
      {{"--headless", "--script"}, "--script needs a value"},
      {{"--headless", "--monkey", "0"}, "--monkey 0 is out of range (1 to 100000000)"},
      {{"--headless", "--monkey", "lots"}, "whole number"},
      {{"--headless", "--monkey", "9999999999999999999"},
       "--monkey 9999999999999999999 is out of range (1 to 100000000)"},
      {{"--headless", "--monkey", "99999999999999999999999"}, "out of range"},
      {{"--headless", "--monkey", "100000001"}, "out of range"},
      {{"--seed", "-4"}, "whole number"},
      {{"--seed", "18446744073709551616"}, "--seed 18446744073709551616 is out of range"},
      {{"--seed", "12x"}, "whole number"},
      {{"--headless", "--script", "-", "--monkey", "5"}, "choose one"},
      {{"--check", "--headless", "--script", "x"}, "choose one"},
      {{"--parental-gate", "maybe"}, "on or off"},
  };
  for (auto& [args, why] : cases) {
    // front() needs at least one argument per row. Rows that start with --headless share a label,
    // so the message text tells them apart.
    SCOPED_TRACE(args.front());
    try {
      parse(args);
      ADD_FAILURE() << "accepted";
    } catch (const app::UsageError& e) {
      // On a mismatch the full message is printed, since the fragment alone would not show what
      // was said instead.
      EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
  }
}

}  // namespace
