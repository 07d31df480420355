// What a scene file builds, object by object, against the dump kept beside the tests: a file
// rewritten in another form (templates, reordered keys, rounded numbers) must build the same
// scene. After a change made on purpose, write the dumps again with
//   LS_UPDATE_DUMPS=1 build/release/tests/scenarios_tests --gtest_filter='SceneDumps.*'
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/SceneData.h"
#include "play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kDumps = fs::path(LS_SOURCE_DATA_DIR) / "tests" / "scenarios" / "fixtures" / "dumps";

// One object a line, so that a difference reads as one line of a diff.
std::string lines(const json& objects) {
  std::string out = "[\n";
  for (size_t i = 0; i < objects.size(); ++i) out += objects[i].dump() + (i + 1 < objects.size() ? ",\n" : "\n");
  return out + "]\n";
}

TEST(SceneDumps, EachSceneBuildsWhatItsDumpRecords) {
  play::Game g;
  bool update = std::getenv("LS_UPDATE_DUMPS") != nullptr;
  int compared = 0;
  for (auto& entry : fs::directory_iterator(kDumps)) {
    std::string scene = entry.path().stem().string();
    SCOPED_TRACE(scene);
    fs::path file = fs::path(LS_SOURCE_DATA_DIR) / "scenes" / (scene + ".json");
    json now = eng::describeSceneFile(g.world(), file.string(), scene);
    if (update) {
      std::ofstream(entry.path()) << lines(now);
      continue;
    }
    std::ifstream in(entry.path());
    json before = json::parse(in);
    ++compared;
    size_t n = std::min(before.size(), now.size());
    for (size_t i = 0; i < n; ++i)
      if (before[i] != now[i]) {
        ADD_FAILURE() << "object " << i << " differs\n  dump:  " << before[i].dump() << "\n  built: " << now[i].dump();
        break;
      }
    EXPECT_EQ(before.size(), now.size()) << "objects in the dump and built";
  }
  if (!update) {
    EXPECT_GT(compared, 0) << "no dumps in " << kDumps;
  }
}

}  // namespace
