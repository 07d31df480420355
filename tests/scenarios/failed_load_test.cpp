// A room whose scene file is broken: the door to it answers, the child stays where she was,
// the overlay goes away with an "oops", the door closes again, and the next tap tries afresh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/ui/Image.h"
#include "play.h"

namespace fs = std::filesystem;

namespace {

// The game's data with the laboratory's file cut off in the middle.
struct BrokenLab {
  fs::path dir = fs::temp_directory_path() / ("ls-broken-lab-" + std::to_string(::getpid()));
  BrokenLab() {
    const fs::path src = LS_SOURCE_DATA_DIR;
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::absolute(src / "assets"), dir / "assets");
    fs::copy(src / "scenes", dir / "scenes", fs::copy_options::recursive);
    std::ifstream in(src / "scenes" / "labScene.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "scenes" / "labScene.json", std::ios::trunc) << text.substr(0, text.size() / 2);
  }
  ~BrokenLab() { fs::remove_all(dir); }
};

TEST(FailedLoad, ABrokenRoomLeavesTheChildWhereSheWasWithAnAnswerAndTriesAgainNextTime) {
  BrokenLab data;
  play::Game g("SchoolUpperCorridorScene", 5, data.dir.string());
  g.run("frames 2");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    g.run("tap labCloseDoor");
    ASSERT_TRUE(g.obj("labCloseDoor").child(1).activeSelf());
    g.take();
    g.run({"tap labButton", "wait 2.8"});
    std::vector<std::string> errors;
    std::vector<std::string> sounds;
    for (auto& e : g.take()) {
      if (e["event"] == "sound") sounds.push_back(e["clip"]);
      if (e["event"] == "log" && e["level"] == "error") errors.push_back(e["text"]);
    }
    EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
    // The home sound at the tap, then the answer: the oops and the door closing again.
    EXPECT_EQ(sounds, (std::vector<std::string>{"home", "oops", "doorClose"}));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("labScene.json"), std::string::npos) << errors.front();
    EXPECT_FALSE(g.obj("LoadingOverlay").activeSelf());
    EXPECT_FALSE(g.obj("labCloseDoor").child(1).activeSelf());
    EXPECT_TRUE(g.obj("labCloseDoor").req<eng::Image>().enabled());
  }
  // Play goes on: another door still leads to its room.
  g.run({"tap classroomCloseDoor", "tap classroomButton", "wait 2.8"});
  EXPECT_EQ(g.scene(), "classroomScene");
}

}  // namespace
