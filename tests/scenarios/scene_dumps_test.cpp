// What each scene file of the catalogue builds, object by object, against the dump kept beside
// the tests: a file rewritten in another form (templates, reordered keys, rounded numbers) must
// build the same scene, and a picture moved off the canvas shows as a difference.
// After a change made on purpose (or for a new scene), write the dumps again with
//   LS_UPDATE_DUMPS=1 build/release/tests/scenarios_tests --gtest_filter='SceneDumps.*'
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Env.h"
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

// Every scene of the catalogue has its dump, named after the scene; one missing is made by
// the update run, one left over from a scene no longer listed fails.
TEST(SceneDumps, EachSceneBuildsWhatItsDumpRecords) {
  play::Game g;
  bool update = eng::envSwitch("LS_UPDATE_DUMPS");
  std::set<std::string> listed;
  for (auto& entry : g.world().catalogue()) {
    SCOPED_TRACE(entry.name);
    listed.insert(entry.name + ".json");
    fs::path dump = kDumps / (entry.name + ".json");
    fs::path file = fs::path(LS_SOURCE_DATA_DIR) / "scenes" / entry.file;
    json now = eng::describeSceneFile(g.world(), file.string(), entry.name);
    if (update) {
      std::ofstream(dump) << lines(now);
      continue;
    }
    std::ifstream in(dump);
    if (!in) {
      ADD_FAILURE() << "no dump " << dump << "; make it with LS_UPDATE_DUMPS=1";
      continue;
    }
    json before = json::parse(in);
    size_t n = std::min(before.size(), now.size());
    for (size_t i = 0; i < n; ++i)
      if (before[i] != now[i]) {
        ADD_FAILURE() << "object " << i << " differs\n  dump:  " << before[i].dump() << "\n  built: " << now[i].dump();
        break;
      }
    EXPECT_EQ(before.size(), now.size()) << "objects in the dump and built";
  }
  for (auto& entry : fs::directory_iterator(kDumps))
    EXPECT_TRUE(listed.count(entry.path().filename().string()))
        << entry.path() << " is the dump of no scene in the catalogue";
}

}  // namespace
