/*
 * Picks the mode from the options and turns its outcome into an exit status. run() prints the help
 * or hands over to the check, the window or runHeadless(), which opens the script and the trace
 * before it builds the Session that plays them. Exceptions that get as far as run() end as a
 * message on standard error and status 1.
 */
#include "app/Program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/Check.h"
#include "app/Window.h"

namespace app {
namespace fs = std::filesystem;

// ---- Modes --------------------------------------------------------------------------------

namespace {

// Opens FILE, or uses the standard stream for "-".
struct OutFile {
  std::ofstream file;
  // Null when the file could not be opened. It may point at this object's own file, so the object
  // must stay where it is while the stream is in use.
  std::ostream* stream = nullptr;
  explicit OutFile(const std::string& path) {
    if (path == "-") {
      stream = &std::cout;
      return;
    }
    file.open(path, std::ios::out | std::ios::trunc);
    if (file) stream = &file;
  }
};

// The 0 keeps a driver already named in the environment. This has to run before SDL opens its
// drivers.
void headlessEnvironment() {
  // No window and no sound card: SDL's dummy drivers, the recording mixer output.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
}

int runHeadless(const Options& o) {
  headlessEnvironment();
  std::ifstream scriptFile;
  std::istream* script = &std::cin;
  if (o.mode == Mode::Script && o.script != "-") {
    // A folder opens as a stream that reads nothing, which would look like an empty script.
    std::error_code ec;
    if (fs::is_directory(o.script, ec)) {
      std::cerr << "little-school: cannot read the script " << o.script << ": it is a folder\n";
      return 1;
    }
    scriptFile.open(o.script);
    if (!scriptFile) {
      std::cerr << "little-school: cannot read the script " << o.script << "\n";
      return 1;
    }
    script = &scriptFile;
  }
  // Declared before the session, so it is destroyed after the session that writes to it.
  OutFile trace(o.trace);
  if (!trace.stream) {
    std::cerr << "little-school: cannot write the trace " << o.trace << "\n";
    return 1;
  }
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(o, true);
  } catch (const std::exception& e) {
    std::cerr << "little-school: " << e.what() << "\n";
    return 1;
  }
  return o.mode == Mode::Script ? session->runScript(*script, *trace.stream)
                                : session->runMonkey(o.monkeyFrames, *trace.stream);
}

}  // namespace

int run(const Options& o) {
  if (o.help) {
    std::cout << usage();
    return 0;
  }
  try {
    switch (o.mode) {
      case Mode::Check:
        headlessEnvironment();
        return runCheck(o, std::cout, std::cerr);
      case Mode::Window:
        return runWindow(o);
      case Mode::Script:
      case Mode::Monkey:
        return runHeadless(o);
    }
  } catch (const std::exception& e) {
    std::cerr << "little-school: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace app
