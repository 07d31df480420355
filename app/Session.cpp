#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/Modules.h"
#include "app/Perf.h"
#include "app/Program.h"
#include "app/TraceWriter.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"
#include "engine/services/ParentalGate.h"

namespace app {
namespace fs = std::filesystem;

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
  first_.reset();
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
  if (!perf_)
    world_->runFrames(n);
  else
    for (long i = 0; i < n; ++i) frame();
}

void Session::restart() {
  // No command has run since the last restart (the input was refused at its first line): the
  // world is still at its first frame.
  if (restarted_ && commands_ == 0) return;
  eng::Input& in = world_->input();
  if (in.pointerHeld) {
    in.release(in.pointer);
    world_->step();
  }
  fingers_ = {};
  lastAt_.clear();
  if (!first_) {
    const eng::SceneEntry& e = world_->catalogue().front();
    first_ = eng::holdScene(*world_, (fs::path(world_->config().dataDir) / "scenes" / e.file).string(), e.name);
  }
  world_->loadSceneCopy(*first_);
  in.clearEdges();
  restarted_ = true;
  commands_ = 0;
}

int Session::finish(int status) {
  // A run that lost preference writes did not do what it was asked, even if every command ran.
  if (long lost = world_->prefs().lostWrites()) {
    eng::log::error("preference store " + world_->prefs().path() + ": " + std::to_string(lost) +
                    (lost == 1 ? " write was" : " writes were") + " not saved");
    if (status == 0) status = 1;
  }
  trace_->flush();
  if (trace_->failed()) {
    eng::log::error("the trace could not be written to " +
                    (options_.trace == "-" ? std::string("standard output") : options_.trace) + " (" +
                    trace_->failure() + "); it is incomplete");
    if (status == 0) status = 1;
  }
  trace_->setOutput(nullptr);
  return status;
}

}  // namespace app
