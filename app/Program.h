#pragma once
// The little-school program: command line, the modes (window, headless script, headless
// monkey, scene check) and an in-process Session that tests and benchmarks drive directly.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Input.h"

namespace eng {
class World;
class Canvas;
class GameObject;
struct HeldScene;
struct Vec2;
}  // namespace eng

namespace app {

class TraceWriter;
class PerfMeter;
struct Command;

enum class Mode { Window, Script, Monkey, Check };

struct Options {
  Mode mode = Mode::Window;
  std::string script;       // a file, or "-" for standard input
  std::string trace = "-";  // a file, or "-" for standard output
  std::string dataDir;      // holds scenes/ and assets/; empty: defaultDataDir()
  std::string prefsPath;    // empty: kept in memory (parseArgs fills in the player's own)
  uint64_t seed = 1;
  bool offline = false;
  bool perf = false;  // trace "perf" lines with the frame times
  long monkeyFrames = 0;
  std::string checkDir;   // scenes folder to check; empty: <dataDir>/scenes
  int parentalGate = -1;  // --parental-gate: 1 on, 0 off (kept in the preference store), -1 as stored
  std::string language;   // "de", "fr", …; empty: the system's (LANG, LC_MESSAGES, LC_ALL)
  bool help = false;
};

// Longer monkey runs are a mistake on the command line (this is days of game time).
constexpr uint64_t kMaxMonkeyFrames = 100'000'000;

// A command line that cannot be understood; main prints it with the usage and exits 2.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

Options parseArgs(int argc, char** argv);  // throws UsageError
const char* usage();
// An installed share/little-school next to the binary when there is one, else the source tree.
std::string defaultDataDir();
// The compiled message catalogues: <dataDir>/locale when it has them, else the build's own.
std::string localeDir(const std::string& dataDir);
// Runs the chosen mode; returns the exit status (0 ran to its end, 2 a script command
// failed, 1 anything else).
int run(const Options& options);

// One game in this process: a World with every module and the game registered, the first
// scene of the catalogue loaded and the trace connected.
class Session {
 public:
  // Runs after the modules and the game are registered, before the first scene loads
  // (tests add component types of their own there).
  using Setup = std::function<void(eng::World&)>;
  // Throws (eng::DataError and others) when the data cannot be loaded.
  explicit Session(const Options& options, bool headless = true, const Setup& setup = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  eng::World& world() { return *world_; }
  // The off-screen canvas (made on first use); nullptr when SDL cannot make one.
  eng::Canvas* canvas();
  // Sends the trace to out (lines traced so far are written first); nullptr holds them.
  void setTraceOutput(std::ostream* out);
  void flushTrace();
  // The frame-time meter with --perf, else nullptr. Headless, it also has every frame drawn
  // on the off-screen canvas, so that drawing is measured.
  PerfMeter* perf() { return perf_.get(); }

  // Runs commands until the end of the script or the first failing one (an "error" line).
  // Returns 0, 2 for a failing command, 1 for anything else (also for lost preference writes).
  int runScript(std::istream& script, std::ostream& trace);
  // Carries out one script line; throws ScriptError when it fails.
  void runLine(const std::string& line);
  // Back to the first scene as its file builds it, with no finger down, as a child coming back
  // to the menu finds it; the world, its lasting objects and threads stay. For callers that
  // play many short games in one process (the script fuzzer), where a new session each time
  // would cost more than the game. The file is built once; each restart shows a copy of that.
  void restart();
  // Random taps, drags and back presses for that many frames, then a "monkey" summary line.
  int runMonkey(long frames, std::ostream& trace);

  // The object a script NAME means: the first active one by exact name, or "@Class" for the
  // first active object carrying that component type; with anyState, an inactive one when
  // no active one matches. nullptr when there is none.
  eng::GameObject* resolve(const std::string& name, bool anyState = false);

 private:
  void execute(const Command& c);
  void frame();
  void frames(long n);
  // The end of a headless run: status 1 when preference writes were lost; detaches the trace.
  int finish(int status);

  Options options_;
  bool headless_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<PerfMeter> perf_;
  std::unique_ptr<eng::Canvas> canvas_;
  bool canvasTried_ = false;
  int logSink_ = 0;
  // The script's fingers: press/move/release move finger 0, each tap and drag is a new finger
  // of its own, `finger N` any other.
  eng::Fingers fingers_;
  int64_t nextTapFinger_ = 1'000'000;
  std::unique_ptr<eng::HeldScene> first_;  // the first scene as built, for restart()
  bool restarted_ = false;
  long commands_ = 0;  // commands carried out since the last restart()
  std::map<int64_t, eng::Vec2> lastAt_;
};

// Where a finger presses on an object, in canvas pixels (what `tap NAME` and `drag NAME`
// use): the centre of its own picture, or of the pictures it shows below it when it shows none
// of its own (a character, whose figure hangs above her feet).
eng::Vec2 pressPoint(const eng::GameObject& obj);

}  // namespace app
