#include "app/Program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/Check.h"
#include "app/Dump.h"
#include "app/Modules.h"
#include "app/Perf.h"
#include "app/Script.h"
#include "app/TraceWriter.h"
#include "app/Window.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Image.h"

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
  if (v.empty() || end != v.data() + v.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw UsageError(opt + " wants a whole number, not \"" + v + "\"");
  if (ec == std::errc::result_out_of_range || n < min || n > max)
    throw UsageError(opt + " " + v + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  return n;
}

}  // namespace

eng::Vec2 pressPoint(const eng::GameObject& o) {
  auto* own = o.get<eng::Image>();
  if ((own && own->enabled()) || !o.activeInHierarchy()) return eng::worldToScreen(o.position().xy());
  bool any = false;
  eng::Vec2 lo, hi;
  auto add = [&](auto& self, const eng::GameObject& g) -> void {
    if (!g.activeSelf()) return;
    if (auto* img = g.get<eng::Image>(); img && img->enabled()) {
      eng::WorldRect r = eng::worldRect(g, &img->sprite());
      // The turned rect's corners.
      float a = r.rotationDeg * eng::kDegToRad, c = std::cos(a), s = std::sin(a);
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
          eng::Vec2 d{r.size.x * sx, r.size.y * sy};
          eng::Vec2 p{r.center.x + d.x * c - d.y * s, r.center.y + d.x * s + d.y * c};
          lo = any ? eng::Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
          hi = any ? eng::Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
          any = true;
        }
    }
    for (const eng::GameObject* k : g.children()) self(self, *k);
  };
  for (const eng::GameObject* k : o.children()) add(add, *k);
  return eng::worldToScreen(any ? (lo + hi) * 0.5f : o.position().xy());
}

Options parseArgs(int argc, char** argv) {
  Options o;
  bool headless = false, haveScript = false, haveMonkey = false, haveCheck = false, havePrefs = false;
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
      if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) o.checkDir = argv[++i];
    } else {
      throw UsageError(a.rfind("-", 0) == 0 ? "unknown option " + a : "unexpected argument \"" + a + "\"");
    }
  }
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

// ---- Modes --------------------------------------------------------------------------------

namespace {

// Opens FILE, or uses the standard stream for "-".
struct OutFile {
  std::ofstream file;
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

// ---- Session ------------------------------------------------------------------------------

Session::Session(const Options& options, bool headless, const Setup& setup) : options_(options), headless_(headless) {
  if (options_.dataDir.empty()) options_.dataDir = defaultDataDir();
  eng::WorldConfig cfg;
  cfg.dataDir = options_.dataDir;
  cfg.prefsPath = options_.prefsPath;
  cfg.seed = options_.seed;
  world_ = std::make_unique<eng::World>(cfg);
  trace_ = std::make_unique<TraceWriter>(*world_);
  // Scene loads and preference writes are traced by the world itself.
  world_->setTrace(trace_.get());
  if (options_.perf) perf_ = std::make_unique<PerfMeter>(*world_);
  eng::World* w = world_.get();
  // A line logged on another thread (a toast built on the Android UI thread) is traced on
  // the main thread at the end of the frame, so its frame and time are read safely.
  logSink_ = eng::log::addSink([w, main = std::this_thread::get_id()](eng::log::Level level, const std::string& text) {
    if (level == eng::log::Level::Debug) return;
    nlohmann::json fields{{"level", level == eng::log::Level::Info ? "info" : "error"}, {"text", text}};
    if (std::this_thread::get_id() == main) {
      w->trace("log", fields);
    } else {
      w->post([w, fields] { w->trace("log", fields); });
    }
  });
  // The store is opened with the world, before the trace listens.
  if (!world_->prefs().problem().empty())
    world_->trace("log", {{"level", "error"}, {"text", world_->prefs().problem()}});
  try {
    modules::registerAll(*world_, headless_);
    if (options_.offline) modules::setOnline(*world_, false);
    // The grown-up check is a setting that lasts: the option only writes it.
    if (options_.parentalGate >= 0) world_->prefs().setInt(eng::ParentalGate::kOffKey, options_.parentalGate ? 0 : 1);
    eng::useLanguage(*world_, localeDir(options_.dataDir),
                     options_.language.empty() ? eng::languageFromEnvironment() : options_.language);
    if (setup) setup(*world_);
    world_->loadCatalogue();
    if (world_->catalogue().empty())
      throw eng::DataError(options_.dataDir + "/scenes/catalogue.json: no scenes listed");
    world_->loadSceneNow(world_->catalogue().front().name);
  } catch (...) {
    eng::log::removeSink(logSink_);
    world_->setTrace(nullptr);
    throw;
  }
}

Session::~Session() {
  eng::log::removeSink(logSink_);
  canvas_.reset();
  world_->setTrace(nullptr);
  world_.reset();
}

eng::Canvas* Session::canvas() {
  if (!canvasTried_) {
    canvasTried_ = true;
    try {
      canvas_ = eng::Canvas::headless();
    } catch (const std::exception& e) {
      eng::log::error(std::string("no off-screen canvas: ") + e.what());
    }
  }
  return canvas_.get();
}

void Session::setTraceOutput(std::ostream* out) { trace_->setOutput(out); }
void Session::flushTrace() { trace_->flush(); }

void Session::frame() {
  if (!perf_) {
    world_->step();
    return;
  }
  // The script has already handed the frame its input: nothing to measure for it.
  perf_->begin();
  perf_->mark(PerfMeter::Input);
  world_->step();
  perf_->mark(PerfMeter::Logic);
  if (eng::Canvas* cv = canvas()) {
    cv->draw(*world_);
    perf_->mark(PerfMeter::Draw);
    cv->present();
    perf_->mark(PerfMeter::Present);
  }
  perf_->end();
}

void Session::frames(long n) {
  if (!perf_) world_->runFrames(n);
  else
    for (long i = 0; i < n; ++i) frame();
}

eng::GameObject* Session::resolve(const std::string& name, bool anyState) {
  if (name.empty()) return nullptr;
  auto matches = [&](eng::GameObject& o) {
    if (name[0] != '@') return o.name == name;
    for (auto& c : o.components())
      if (c->alive() && name.compare(1, std::string::npos, c->typeName()) == 0) return true;
    return false;
  };
  eng::GameObject* active = nullptr;
  eng::GameObject* any = nullptr;
  world_->forEachObject([&](eng::GameObject& o) {
    if (active || o.destroyPending() || !matches(o)) return;
    if (o.activeInHierarchy()) active = &o;
    else if (!any) any = &o;
  });
  return active ? active : anyState ? any : nullptr;
}

int Session::runScript(std::istream& script, std::ostream& out) {
  trace_->setOutput(&out);
  int status = 0;
  std::string line;
  for (long n = 1; std::getline(script, line); ++n) {
    try {
      runLine(line);
    } catch (const ScriptError& e) {
      world_->trace("error", {{"text", "line " + std::to_string(n) + ": " + e.what()}});
      status = 2;
      break;
    } catch (const std::exception& e) {
      world_->trace("error", {{"text", "line " + std::to_string(n) + ": " + e.what()}});
      status = 1;
      break;
    }
    trace_->flush();
  }
  if (status == 0 && script.bad()) {
    world_->trace("error", {{"text", "the script could not be read to its end"}});
    status = 1;
  }
  return finish(status);
}

int Session::finish(int status) {
  // A run that lost preference writes did not do what it was asked, even if every command ran.
  if (long lost = world_->prefs().lostWrites()) {
    eng::log::error("preference store " + world_->prefs().path() + ": " + std::to_string(lost) +
                    (lost == 1 ? " write was" : " writes were") + " not saved");
    if (status == 0) status = 1;
  }
  trace_->flush();
  trace_->setOutput(nullptr);
  return status;
}

void Session::runLine(const std::string& line) {
  if (auto c = parseCommand(line)) execute(*c);
}

void Session::execute(const Command& c) {
  using K = Command::Kind;
  eng::Input& in = world_->input();
  auto point = [&](const Target& t) -> eng::Vec2 {
    if (t.isPoint) return t.point;
    eng::GameObject* o = resolve(t.name);
    if (!o) throw ScriptError("no such object: \"" + t.name + "\"" + (resolve(t.name, true) ? " (it is inactive)" : ""));
    return pressPoint(*o);
  };
  switch (c.kind) {
    case K::Tap: {
      eng::Vec2 p = point(c.a);
      int64_t f = nextTapFinger_++;
      fingers_.down(f, p).applyTo(in);
      frame();
      fingers_.up(f, p)->applyTo(in);
      frame();
      break;
    }
    case K::Drag: {
      eng::Vec2 a = point(c.a), b = point(c.b);
      int64_t f = nextTapFinger_++;
      fingers_.down(f, a).applyTo(in);
      frame();
      for (int i = 1; i <= c.steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(c.steps);
        fingers_.move(f, a + (b - a) * t)->applyTo(in);
        frame();
      }
      fingers_.up(f, b)->applyTo(in);
      frame();
      break;
    }
    case K::Press:
    case K::FingerDown:
      fingers_.down(c.kind == K::Press ? 0 : c.finger, c.a.point).applyTo(in);
      lastAt_[c.kind == K::Press ? 0 : c.finger] = c.a.point;
      frame();
      break;
    case K::Move:
    case K::FingerMove: {
      int64_t f = c.kind == K::Move ? 0 : c.finger;
      if (auto s = fingers_.move(f, c.a.point)) s->applyTo(in);
      lastAt_[f] = c.a.point;
      frame();
      break;
    }
    case K::Release:
    case K::FingerUp: {
      // A finger lifts where it last was; one that is no longer the pointer lifts unseen.
      int64_t f = c.kind == K::Release ? 0 : c.finger;
      auto at = lastAt_.find(f);
      eng::Vec2 p = at != lastAt_.end() ? at->second : in.pointer;
      if (auto s = fingers_.up(f, p)) s->applyTo(in);
      lastAt_.erase(f);
      frame();
      break;
    }
    case K::Back:
      in.back();
      frame();
      break;
    case K::Wait:
      frames(world_->framesFor(c.seconds));
      break;
    case K::Frames:
      frames(c.frames);
      break;
    case K::Dump: {
      eng::GameObject* o = resolve(c.text, true);
      if (!o) throw ScriptError("no such object: \"" + c.text + "\"");
      world_->trace("dump", dumpObject(*o));
      break;
    }
    case K::Prefs: {
      nlohmann::json values = nlohmann::json::object();
      for (auto& [k, v] : world_->prefs().all()) values[k] = v;
      world_->trace("prefs", {{"values", values}});
      break;
    }
    case K::Scene:
      world_->trace("scene", {{"names", world_->sceneNames()}});
      break;
    case K::Pref:
      world_->prefs().setInt(c.text, c.value);
      break;
    case K::Load: {
      bool listed = false;
      for (auto& e : world_->catalogue()) listed = listed || e.name == c.text;
      if (!listed) throw ScriptError("load: \"" + c.text + "\" is not in the scene catalogue");
      world_->loadSceneNow(c.text);
      break;
    }
    case K::Screenshot: {
      eng::Canvas* cv = canvas();
      if (!cv) throw ScriptError("screenshot: no off-screen canvas");
      cv->draw(*world_);
      if (!cv->savePng(c.text)) throw ScriptError("screenshot: cannot write " + c.text);
      break;
    }
    case K::Online:
      modules::setOnline(*world_, c.online);
      break;
  }
}

}  // namespace app
