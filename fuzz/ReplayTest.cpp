// Every input kept for a fuzz target, run through it in a normal build: the faults the fuzzers
// found and the faults known before them (regressions/), and the starting points (seeds/), each
// kept for the scene targets (scene/), the script targets (script/) or the picture and sound
// loaders (media/). None may crash, hang or let an exception out; the sanitizer builds also catch undefined behaviour
// on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/Targets.h"

namespace fs = std::filesystem;

namespace {

void replay(const std::string& kind, int (*run)(const uint8_t*, size_t)) {
  std::vector<fs::path> inputs;
  for (fs::path dir : {fs::path(LS_FUZZ_DIR) / "regressions" / kind, fs::path(LS_FUZZ_DIR) / "seeds" / kind}) {
    if (fs::is_directory(dir))
      for (auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no inputs kept for " << kind;
  for (auto& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NO_THROW(run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
}

TEST(FuzzReplay, SceneLoader) { replay("scene", fuzz::sceneLoader); }
TEST(FuzzReplay, SceneFrames) { replay("scene", fuzz::sceneFrames); }
TEST(FuzzReplay, ScriptParser) { replay("script", fuzz::scriptParser); }
TEST(FuzzReplay, ScriptRun) { replay("script", fuzz::scriptRun); }
TEST(FuzzReplay, MediaLoaders) { replay("media", fuzz::mediaLoaders); }

}  // namespace
