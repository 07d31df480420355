#pragma once
// Shared by the services tests: a headless world with the services registered, its trace
// and log lines kept, and taps delivered to the overlays the way the event system offers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/Services.h"

namespace svc_test {

struct Trace : eng::TraceSink {
  std::vector<std::pair<std::string, nlohmann::json>> events;
  void event(const std::string& type, const nlohmann::json& fields) override { events.emplace_back(type, fields); }
  // The "what" of every event of that type, optionally only those of one ad format.
  std::vector<std::string> whats(const std::string& type, const std::string& format = "") const {
    std::vector<std::string> out;
    for (auto& [t, f] : events)
      if (t == type && (format.empty() || f.value("format", "") == format)) out.push_back(f.value("what", ""));
    return out;
  }
  const nlohmann::json* last(const std::string& type, const std::string& what) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->first == type && it->second.value("what", "") == what) return &it->second;
    return nullptr;
  }
  void clear() { events.clear(); }
};

class ServicesWorld : public ::testing::Test {
 public:
  explicit ServicesWorld(eng::WorldConfig cfg = {}) : world(std::move(cfg)) {
    eng::log::setEcho(false);
    sink = eng::log::addSink([this](eng::log::Level l, const std::string& t) {
      if (l != eng::log::Level::Debug) logs.push_back((l == eng::log::Level::Error ? "E " : "I ") + t);
    });
    world.setTrace(&trace);
    eng::registerServices(world, true);
  }
  ~ServicesWorld() override {
    eng::log::removeSink(sink);
    eng::log::setEcho(true);
    world.setTrace(nullptr);
  }

  // Press and release at a canvas point, highest overlay first; true when one took the press.
  bool tap(eng::Vec2 p) {
    auto list = world.overlays();
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order() > b->order(); });
    bool taken = false;
    for (auto* o : list)
      if (o->pointer(p, true)) {
        taken = true;
        break;
      }
    for (auto* o : list)
      if (o->pointer(p, false)) break;
    return taken;
  }
  void seconds(double s) { world.runSeconds(s); }

  eng::World world;
  Trace trace;
  std::vector<std::string> logs;
  int sink = 0;
};

}  // namespace svc_test
