#pragma once
// The script language of the headless mode: one command a line, blank-separated words,
// double quotes holding blanks, '#' starting a comment.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace app {

// A command that cannot be parsed or carried out; the script stops with exit status 2.
struct ScriptError : std::runtime_error {
  explicit ScriptError(const std::string& what) : std::runtime_error(what) {}
};

// What one command may ask for. More is a mistake in the script, not a long run: repeat the
// command for that.
constexpr long kMaxFrames = 1'000'000;      // about 4.6 hours of game time
constexpr double kMaxWaitSeconds = 10'000;  // about 2.8 hours
constexpr long kMaxDragSteps = 100'000;
constexpr double kMaxCoordinate = 100'000;  // canvas pixels, far off the 1440 x 720 canvas
constexpr long kMaxFinger = 1'000;          // `finger N`: numbers 1 to this

struct Word {
  std::string text;
  bool quoted = false;  // a quoted word is always a name, even "12"
};

// Throws ScriptError on an unclosed quote.
std::vector<Word> splitWords(const std::string& line);

// An object by name (or "@Class"), or a canvas point in pixels.
struct Target {
  bool isPoint = false;
  std::string name;
  eng::Vec2 point;
};

struct Command {
  enum class Kind {
    Tap,
    Drag,
    Press,
    Move,
    Release,
    FingerDown,
    FingerMove,
    FingerUp,
    Back,
    Wait,
    Frames,
    Dump,
    Prefs,
    Pref,
    Scene,
    Load,
    Screenshot,
    Online
  };
  Kind kind = Kind::Frames;
  Target a, b;         // tap/press/move/finger down|move: a; drag: a to b
  long finger = 0;     // finger: its number
  int steps = 10;      // drag
  double seconds = 0;  // wait
  long frames = 0;     // frames
  std::string text;    // dump: the object name; pref: the key; load: the scene; screenshot: the file
  int value = 0;       // pref
  bool online = true;  // online
};

// nullopt for a blank or comment line. Throws ScriptError naming what is wrong.
std::optional<Command> parseCommand(const std::string& line);

}  // namespace app
