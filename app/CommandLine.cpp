/*
 * Turns the command line into an Options value and finds the data and locale folders. parseArgs
 * collects everything in one pass, throwing UsageError at the first bad argument, and settles the
 * mode only afterwards, so the order of the options does not matter. The folder lookups try a
 * place near the program or the data first and fall back to paths fixed at build time.
 */
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "engine/core/Errors.h"
#include "engine/core/Prefs.h"

#ifndef LS_SOURCE_DATA_DIR
#define LS_SOURCE_DATA_DIR "."
#endif
#ifndef LS_LOCALE_DIR
#define LS_LOCALE_DIR "locale"
#endif

namespace app {
namespace fs = std::filesystem;

// ---- Command line -------------------------------------------------------------------------

const char* usage() {
  return "usage: little-school [--data DIR] [--prefs PATH] [--seed N] [--offline] [--trace FILE|-] [--perf]\n"
         "                     [--parental-gate on|off]\n"
         "       little-school --headless --script FILE|- [--trace FILE|-] [--data DIR] [--prefs PATH]\n"
         "                     [--seed N] [--offline] [--perf]\n"
         "       little-school --headless --monkey FRAMES [--seed N] [--trace FILE|-] [--data DIR]\n"
         "                     [--prefs PATH] [--offline] [--perf]\n"
         "       little-school --check [DIR]\n";
}

namespace {

// A whole number in [min, max]; anything else is a usage error naming the option.
uint64_t unsignedArg(const std::string& opt, const std::string& v, uint64_t min, uint64_t max) {
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars stops at the first character that is no digit, so "12x" is refused here, as are ""
  // and "-5". A number too big for 64 bits still has all its digits consumed and goes on to the
  // range message. It leaves n at 0, which --seed would accept, so the next test looks at ec too.
  if (v.empty() || end != v.data() + v.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw UsageError(opt + " wants a whole number, not \"" + v + "\"");
  if (ec == std::errc::result_out_of_range || n < min || n > max)
    throw UsageError(opt + " " + v + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  return n;
}

}  // namespace

Options parseArgs(int argc, char** argv) {
  Options o;
  bool headless = false, haveScript = false, haveMonkey = false, haveCheck = false, havePrefs = false;
  // Steps i onto the value by reference, so the loop's own ++i moves past both. The value is taken
  // as it stands, even when it looks like an option.
  auto value = [&](int& i, const std::string& opt) -> std::string {
    if (i + 1 >= argc) throw UsageError(opt + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--script") {
      o.script = value(i, a);
      if (o.script.empty()) throw UsageError("--script needs a file, or - for standard input");
      haveScript = true;
    } else if (a == "--monkey") {
      o.monkeyFrames = static_cast<long>(unsignedArg(a, value(i, a), 1, kMaxMonkeyFrames));
      haveMonkey = true;
    } else if (a == "--trace") {
      o.trace = value(i, a);
      if (o.trace.empty()) throw UsageError("--trace needs a file, or - for standard output");
    } else if (a == "--data") {
      o.dataDir = value(i, a);
      if (o.dataDir.empty()) throw UsageError("--data needs a folder");
    } else if (a == "--prefs") {
      o.prefsPath = value(i, a);
      if (o.prefsPath.empty()) throw UsageError("--prefs needs a path");
      havePrefs = true;
    } else if (a == "--seed") {
      o.seed = unsignedArg(a, value(i, a), 0, UINT64_MAX);
    } else if (a == "--parental-gate") {
      std::string v = value(i, a);
      if (v != "on" && v != "off") throw UsageError("--parental-gate wants on or off, not \"" + v + "\"");
      o.parentalGate = v == "on" ? 1 : 0;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--perf") {
      o.perf = true;
    } else if (a == "--check") {
      haveCheck = true;
      // The folder is optional: "--check scenes" takes scenes, while in "--check --perf" the next
      // word stays an option and checkDir stays empty, which sends runCheck to the data folder's
      // own scenes.
      if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) o.checkDir = argv[++i];
    } else {
      throw UsageError(a.rfind('-', 0) == 0 ? "unknown option " + a : "unexpected argument \"" + a + "\"");
    }
  }
  // Help skips the mode checks, so "--help --headless" is no error; prefsPath may still be
  // unfilled here.
  if (o.help) return o;
  if (haveScript + haveMonkey + haveCheck > 1) throw UsageError("choose one of --script, --monkey and --check");
  if (haveCheck) {
    o.mode = Mode::Check;
  } else if (haveScript) {
    o.mode = Mode::Script;
  } else if (haveMonkey) {
    o.mode = Mode::Monkey;
  } else if (headless) {
    throw UsageError("--headless needs --script FILE|- or --monkey FRAMES");
  }
  if (!havePrefs) o.prefsPath = eng::Prefs::defaultPath();
  return o;
}

// For a program at /usr/bin/little-school this tries /usr/share/little-school, and accepts it only
// when the scene catalogue is there. A failed link lookup falls back to the build's folder instead
// of throwing.
std::string defaultDataDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path shared = exe.parent_path().parent_path() / "share" / "little-school";
    if (fs::exists(shared / "scenes" / "catalogue.json", ec)) return shared.string();
  }
  return LS_SOURCE_DATA_DIR;
}

std::string localeDir(const std::string& dataDir) {
  std::error_code ec;
  fs::path own = fs::path(dataDir) / "locale";
  return fs::is_directory(own, ec) ? own.string() : LS_LOCALE_DIR;
}

}  // namespace app
