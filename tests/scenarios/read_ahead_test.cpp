// A room a door leads to is built ahead in the idle frames of the room before (when every
// frame is drawn, as in a window) and the switch then copies it: the walk must play and trace
// exactly as the same walk with nothing drawn, and the room reached must be the room its file
// builds.
#include <sstream>

#include "engine/core/SceneData.h"
#include "play.h"

namespace {

using nlohmann::json;

struct Walk {
  std::string room;
  std::vector<std::string> taps;  // from the menu, door before doorway
};

// The simulated ad network answers in wall-clock time, which a drawn walk takes more of.
bool fromAdNetwork(const json& j) {
  if (j.value("event", "") == "ad") return true;
  if (j.value("event", "") != "log") return false;
  std::string text = j.value("text", "");
  for (const char* from : {"Ads SDK", "Banner view", "Rewarded ad", "Interstitial ad"})
    if (text.rfind(from, 0) == 0) return true;
  return false;
}

// The trace without the frame-time lines, which only the drawn walk writes. The drawn walk
// waits at the last door until the room behind it is built ahead (the build runs on a thread)
// and gives how many frames that took; the walk with nothing drawn waits as many.
std::vector<json> playWalk(const Walk& walk, bool drawn, std::unique_ptr<app::Session>& keep, long& atDoor) {
  eng::log::setEcho(false);
  app::Options o;
  o.mode = app::Mode::Script;
  o.dataDir = LS_SOURCE_DATA_DIR;
  o.seed = 5;
  o.perf = drawn;
  keep = std::make_unique<app::Session>(
      o, true, [](eng::World& w) { eng::consent::consentService(w).settings().simulatorIsTestDevice = false; });
  std::ostringstream trace;
  keep->setTraceOutput(&trace);
  for (const std::string& t : walk.taps) {
    keep->runLine("wait 3");
    if (t == walk.taps.back()) {
      if (drawn)
        for (atDoor = 0; atDoor < 3000 && !keep->world().keptAhead(walk.room); ++atDoor) keep->runLine("frames 1");
      else if (atDoor > 0)
        keep->runLine("frames " + std::to_string(atDoor));
      if (drawn) {
        EXPECT_TRUE(keep->world().keptAhead(walk.room)) << "the room was never built ahead";
      }
    }
    keep->runLine("tap \"" + t + "\"");
  }
  keep->runLine("wait 3");
  EXPECT_EQ(keep->world().activeSceneName(), walk.room);
  std::vector<json> out;
  std::istringstream in(trace.str());
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      if (json j = json::parse(line); j.value("event", "") != "perf" && !fromAdNetwork(j)) out.push_back(std::move(j));
  eng::log::setEcho(true);
  return out;
}

TEST(ReadAhead, ARoomBuiltAheadPlaysAndTracesAsTheRoomItsFileBuilds) {
  const std::vector<std::string> corridor{"playButton", "Button", "enterButton"};
  auto via = [&](std::vector<std::string> more) {
    std::vector<std::string> t = corridor;
    t.insert(t.end(), more.begin(), more.end());
    return t;
  };
  const std::vector<Walk> walks{
      {"SchoolCorridorScene", corridor},  // loaded by the school front's code
      {"officeScene", via({"officeCloseDoor", "officeButton"})},
      {"groundScene", via({"outdoorCloseDoor", "outdoorButton"})},
      {"classroomScene", via({"stairsButton", "classroomCloseDoor", "classroomButton"})},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.room);
    std::unique_ptr<app::Session> plain, drawn;
    long atDoor = 0;
    std::vector<json> got = playWalk(w, true, drawn, atDoor);
    std::vector<json> expected = playWalk(w, false, plain, atDoor);
    ASSERT_FALSE(expected.empty());
    for (size_t i = 0; i < std::min(expected.size(), got.size()); ++i)
      ASSERT_EQ(got[i], expected[i]) << "trace line " << i;
    EXPECT_EQ(got.size(), expected.size()) << "trace lines";
    auto describe = [](eng::World& world) {
      for (auto& s : world.scenes())
        if (s->name() == world.activeSceneName()) return eng::describeScene(*s);
      return json();
    };
    EXPECT_EQ(describe(drawn->world()), describe(plain->world()));
  }
}

}  // namespace
