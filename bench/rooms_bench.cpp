// Every room of the catalogue, headless, on the real scene data: whole frames (logic, physics,
// drawing) from one second after the room opens, for ten seconds, which takes in the start
// sequences' ends and the bounces of the things a finger can work after five quiet seconds.
// The time reported is the mean frame of the busiest second (the slowest run of 60 frames);
// the counters add the mean over all ten seconds and the drawing's share of it.
//   build/release/bench/rooms_bench [--benchmark_filter=ROOM]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/headless.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void roomFrames(benchmark::State& state, const std::string& room) {
  std::unique_ptr<app::Session> s = bench::headlessSession(state);
  if (!s) return;
  eng::World& w = s->world();
  eng::Canvas* cv = s->canvas();
  if (!cv) {
    state.SkipWithError("no canvas");
    return;
  }
  constexpr int kFrames = 600, kSecond = 60;
  std::vector<double> frame(kFrames), drawn(kFrames);
  double busiest = 0, mean = 0, drawMean = 0;
  for (auto _ : state) {
    try {
      w.loadSceneNow(room);
      // Past the start sequences' first steps, every frame drawn as in play (the first draw
      // decodes the pictures; what the canvas makes ahead in idle frames starts there).
      for (int i = 0; i < kSecond; ++i) {
        w.step();
        cv->draw(w);
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    for (int i = 0; i < kFrames; ++i) {
      auto t0 = Clock::now();
      w.step();
      auto t1 = Clock::now();
      cv->draw(w);
      auto t2 = Clock::now();
      frame[i] = ms(t2 - t0);
      drawn[i] = ms(t2 - t1);
    }
    double worst = 0, run = 0, all = 0, draws = 0;
    for (int i = 0; i < kFrames; ++i) {
      run += frame[i];
      if (i >= kSecond) run -= frame[i - kSecond];
      if (i + 1 >= kSecond) worst = std::max(worst, run / kSecond);
      all += frame[i];
      draws += drawn[i];
    }
    state.SetIterationTime(worst / 1000);
    busiest += worst;
    mean += all / kFrames;
    drawMean += draws / kFrames;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["meanMs"] = mean / n;
  state.counters["drawMs"] = drawMean / n;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rooms;
  try {
    app::Session s(bench::headlessOptions());
    for (auto& e : s.world().catalogue()) rooms.push_back(e.name);
  } catch (const std::exception& e) {
    fprintf(stderr, "rooms_bench: %s\n", e.what());
    return 1;
  }
  for (const std::string& room : rooms)
    benchmark::RegisterBenchmark(("BM_RoomBusiestSecond/" + room).c_str(),
                                 [room](benchmark::State& st) { roomFrames(st, room); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
