// First use of every room, as a child meets it: from a fresh process the room is reached by
// taps from the menu, and every frame from the one that switches to it on is timed (logic,
// physics, drawing on the off-screen canvas): the first seconds there, the first panel open,
// the first tap of every prop and control that stays in the room (the board among them).
// Each repetition forks a new process, so no picture, glyph, sound or parsed file is left
// over from an earlier one. Reported per room (medians with --benchmark_repetitions):
//   switchMs  the frame in which the room replaces the one before (load and first drawing)
//   worstMs   the worst single frame after it
//   worstAt   (label) what that frame was doing, in the last repetition
// bench/firstuse_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/Game.h"
#include "game/anim/TapAnswer.h"

namespace {

// The taps from the menu that reach each room, door before doorway.
struct Route {
  const char* scene;
  std::vector<const char*> taps;
};
const std::vector<Route>& routes() {
  static const std::vector<const char*> corridor{"playButton", "Button", "enterButton"};
  auto via = [](std::vector<const char*> a, std::initializer_list<const char*> more) {
    a.insert(a.end(), more);
    return a;
  };
  static const std::vector<const char*> upper = via(corridor, {"stairsButton"});
  static const std::vector<Route> r{
      {"MainScene", {}},
      {"outdoorScene", {"playButton"}},
      {"SchoolCorridorScene", corridor},
      {"SchoolUpperCorridorScene", upper},
      {"classroomScene", via(upper, {"classroomCloseDoor", "classroomButton"})},
      {"labScene", via(upper, {"labCloseDoor", "labButton"})},
      {"officeScene", via(corridor, {"officeCloseDoor", "officeButton"})},
      {"washroomScene", via(corridor, {"washroomCloseDoor", "washroomButton"})},
      {"groundScene", via(corridor, {"outdoorCloseDoor", "outdoorButton"})},
      {"libraryScene", via(upper, {"liberaryCloseDoor", "liberaryButton"})},
  };
  return r;
}

struct Result {
  double switchMs = 0, worstMs = 0;
  char worstAt[96] = "";
  char error[160] = "";
};

using Clock = std::chrono::steady_clock;

class Visit {
 public:
  explicit Visit(app::Session& s) : s_(s) {}

  // One script line; every frame it runs is timed on its own.
  double line(const std::string& l) {
    auto t0 = Clock::now();
    s_.runLine(l);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  // Runs frames one at a time until the scene is `scene` (at most `limit` frames); returns the
  // time of the frame that switched.
  double until(const std::string& scene, int limit) {
    for (int i = 0; i < limit; ++i) {
      double ms = line("frames 1");
      if (s_.world().activeSceneName() == scene) return ms;
    }
    throw std::runtime_error("never reached " + scene);
  }
  void note(double ms, const std::string& what) {
    if (ms <= r.worstMs) return;
    r.worstMs = ms;
    std::snprintf(r.worstAt, sizeof r.worstAt, "%s", what.c_str());
  }
  void frames(int n, const std::string& what) {
    for (int i = 0; i < n; ++i) note(line("frames 1"), what);
  }
  // A tap through the input path, each of its two frames timed.
  void tap(eng::Vec2 at, const std::string& what) {
    std::string p = std::to_string(at.x) + " " + std::to_string(at.y);
    note(line("press " + p), what);
    note(line("release"), what);
  }

  Result r;

 private:
  app::Session& s_;
};

bool leaves(const eng::Button& b, const std::vector<std::string>& ops) {
  for (auto& binding : b.onClick())
    if (std::find(ops.begin(), ops.end(), binding.value("op", "")) != ops.end()) return true;
  return false;
}

// What a child would tap in the room as it is now: every showing prop and control that does
// not lead out of it.
std::vector<eng::GameObject*> tappables(eng::World& w, const std::string& scene) {
  std::vector<std::string> ops = game::sceneRules().sceneOps;
  std::vector<std::string> exits;
  for (const game::ScenePlay& p : game::scenePlays())
    if (p.scene == scene)
      for (auto& e : p.codeExits) exits.push_back(e.control);
  exits.insert(exits.end(), {"corridorButton", "wayBackButton"});
  // A control that leads out of the room (a door's rim stands for its door).
  auto out_of_room = [&](const eng::GameObject& o) {
    auto* b = o.get<eng::Button>();
    return std::find(exits.begin(), exits.end(), o.name) != exits.end() || (b && leaves(*b, ops));
  };
  std::vector<eng::GameObject*> out;
  w.forEachObject([&](eng::GameObject& o) {
    if (!o.activeInHierarchy() || out_of_room(o)) return;
    if (auto* b = o.get<eng::Button>()) {
      if (b->interactable()) out.push_back(&o);
    } else if (auto* t = o.get<game::TapAnswer>()) {
      if (!t->taps.get() || !out_of_room(*t->taps.get())) out.push_back(&o);
    }
  });
  return out;
}

Result play(const Route& route) {
  Result res;
  eng::log::setEcho(false);
  app::Options o = bench::headlessOptions();
  o.perf = true;  // every frame drawn, as a window would
  auto t0 = Clock::now();
  app::Session s(o);
  s.setTraceOutput(nullptr);
  Visit v(s);
  s.runLine("pref RemoveAds 1");  // the simulated ads are not the school
  double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  for (const char* name : route.taps) {
    // The way on shows once the scene before has loaded and its door has opened.
    v.line("frames 30");
    for (int i = 0; !s.resolve(name); ++i) {
      if (i == 600) throw std::runtime_error(std::string("no ") + name + " in " + s.world().activeSceneName());
      v.line("frames 1");
    }
    v.line("tap \"" + std::string(name) + "\"");
  }
  if (route.taps.empty()) {
    v.r.switchMs = first;  // the process start to the menu's first frame
  } else {
    v.r.switchMs = v.until(route.scene, 600);
  }
  v.frames(180, "the first seconds");
  eng::World& w = s.world();
  if (eng::GameObject* panel = s.resolve("characterButton")) {
    v.tap(app::pressPoint(*panel), "the panel opening");
    v.frames(40, "the panel open");
    v.tap(app::pressPoint(*panel), "the panel closing");
    v.frames(40, "the panel closed");
  }
  std::vector<eng::GameObject*> props = tappables(w, route.scene);
  std::vector<std::string> names;
  for (auto* p : props) names.push_back(p->name);
  for (const std::string& n : names) {
    if (w.activeSceneName() != route.scene) break;
    eng::GameObject* p = s.resolve(n);
    if (!p || n == "characterButton") continue;
    v.tap(app::pressPoint(*p), "the first tap of " + n);
    v.frames(20, "after the first tap of " + n);
  }
  res = v.r;
  return res;
}

void BM_FirstUse(benchmark::State& state, const Route* route) {
  for (auto _ : state) {
    int fd[2];
    if (pipe(fd) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      Result r;
      try {
        r = play(*route);
      } catch (const std::exception& e) {
        std::snprintf(r.error, sizeof r.error, "%s", e.what());
      }
      ssize_t n = write(fd[1], &r, sizeof r);
      _exit(n == sizeof r ? 0 : 1);
    }
    close(fd[1]);
    Result r;
    ssize_t got = read(fd[0], &r, sizeof r);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the visit's process failed");
      return;
    }
    if (r.error[0]) {
      state.SkipWithError(r.error);
      return;
    }
    state.SetIterationTime(r.worstMs / 1000);
    state.counters["switchMs"] = r.switchMs;
    state.counters["worstMs"] = r.worstMs;
    state.SetLabel(r.worstAt);
  }
}

const bool registered = [] {
  for (const Route& r : routes())
    benchmark::RegisterBenchmark((std::string("BM_FirstUse/") + r.scene).c_str(), BM_FirstUse, &r)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
