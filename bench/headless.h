#pragma once
// The session the benchmarks run: headless, on the source tree's scene data, with no sound
// card or window, preferences in memory.
#include <cstdlib>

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

}  // namespace bench
