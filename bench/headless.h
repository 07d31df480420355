#pragma once
// The session the benchmarks run: headless, on the source tree's scene data, with no sound
// card or window, preferences in memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <memory>

#include "app/Program.h"

namespace bench {

inline app::Options headlessOptions() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  app::Options o;
  o.mode = app::Mode::Script;
  o.dataDir = LS_SOURCE_DATA_DIR;
  return o;
}

// A headless session, or nullptr with the benchmark skipped and the reason given.
inline std::unique_ptr<app::Session> headlessSession(benchmark::State& state) {
  try {
    return std::make_unique<app::Session>(headlessOptions());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

}  // namespace bench
