// Start-up to the first drawn frame, and one whole frame (logic, physics, drawing) of the
// busiest scene, on the real scene data.
#include <benchmark/benchmark.h>

#include "app/Program.h"
#include "bench/headless.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"

namespace {

void draw(app::Session& s) {
  if (eng::Canvas* cv = s.canvas()) cv->draw(s.world());
}

long objectCount(eng::World& w) {
  long n = 0;
  w.forEachObject([&](eng::GameObject&) { ++n; });
  return n;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  app::Options o = bench::headlessOptions();
  for (auto _ : state) {
    try {
      app::Session s(o);
      draw(s);
      benchmark::DoNotOptimize(s.world().frameCount());
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_BusiestSceneFrame(benchmark::State& state) {
  std::unique_ptr<app::Session> s;
  try {
    s = std::make_unique<app::Session>(bench::headlessOptions());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  eng::World& w = s->world();
  std::string busiest;
  long most = -1;
  for (auto& e : w.catalogue()) {
    try {
      w.loadSceneNow(e.name);
    } catch (const std::exception&) {
      continue;
    }
    if (long n = objectCount(w); n > most) {
      most = n;
      busiest = e.name;
    }
  }
  if (busiest.empty()) {
    state.SkipWithError("no scene loads");
    return;
  }
  w.loadSceneNow(busiest);
  w.runSeconds(1);  // past the start sequences
  draw(*s);         // the first draw caches pictures; steady frames are what is measured
  state.SetLabel(busiest + ", " + std::to_string(most) + " objects");
  for (auto _ : state) {
    w.step();
    draw(*s);
  }
}
BENCHMARK(BM_BusiestSceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
