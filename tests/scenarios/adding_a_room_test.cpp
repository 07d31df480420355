// The worked example of README's "Adding a room": a music room with a chair, a drum and a way
// back, behind a fourth door of the upper corridor. It is added to a copy of the game's data
// exactly as a new room is added, by three edits and no code (fixtures/rooms/):
//   1. its scene file, scenes/musicScene.json (a PlainRoom on the room shell);
//   2. its line in scenes/catalogue.json;
//   3. its door, one roomDoor placement, in the upper corridor's objects.
// The checks that run over every scene of the catalogue then play it as they play any room.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/SceneData.h"
#include "engine/ui/Image.h"
#include "game/Game.h"
#include "seats.h"
#include "touch_check.h"

namespace {

namespace fs = std::filesystem;
using play::json;

const fs::path kFixture = fs::path(LS_SOURCE_DATA_DIR) / "tests/scenarios/fixtures/rooms";

json readJson(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

void writeJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(2) << "\n"; }

// A copy of the game's data with the music room added: the scenes copied, the pictures and
// sounds shared.
struct WithMusicRoom : ::testing::Test {
  static fs::path dir;
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("ls-music-room-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(LS_SOURCE_DATA_DIR) / "scenes", dir / "scenes", fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(LS_SOURCE_DATA_DIR) / "assets", dir / "assets");
    fs::copy_file(kFixture / "musicScene.json", dir / "scenes/musicScene.json");
    json cat = readJson(dir / "scenes/catalogue.json");
    cat["scenes"].push_back({{"name", "musicScene"}, {"file", "musicScene.json"}});
    writeJson(dir / "scenes/catalogue.json", cat);
    json upper = readJson(dir / "scenes/SchoolUpperCorridorScene.json");
    upper["objects"][0]["params"]["objects"].push_back(readJson(kFixture / "upperCorridorDoor.json"));
    writeJson(dir / "scenes/SchoolUpperCorridorScene.json", upper);
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }
};
fs::path WithMusicRoom::dir;

TEST_F(WithMusicRoom, TheSceneCheckFindsNothingWrong) {
  play::Game g("", 5, dir.string());
  std::vector<std::string> problems = eng::checkScenes(g.world(), (dir / "scenes").string(), game::sceneRules());
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Through its door and back, as a child goes: the door opens on a tap, the way in leads
// through the loading overlay, the way back comes home at once, and the door closes again.
TEST_F(WithMusicRoom, ItsDoorOpensItsWayInLeadsInAndItsWayBackComesHome) {
  play::Game g("SchoolUpperCorridorScene", 5, dir.string());
  g.run("frames 2");
  g.take();
  g.run({"tap musicCloseDoor", "frames 2"});
  EXPECT_TRUE(g.obj("musicButton").activeInHierarchy()) << "the door did not open";
  EXPECT_EQ(g.sounds(), play::Sounds{"doorOpen"});
  // A tap on the open doorway, above the way in, closes it.
  eng::Vec2 door = g.obj("musicCloseDoor").position().xy();
  g.run({"tap " + play::Game::px({door.x, door.y + 1.4f}), "frames 2"});
  EXPECT_EQ(g.sounds(), play::Sounds{"doorClose"});
  EXPECT_EQ(g.world().find("musicButton"), nullptr) << "the door did not close";
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
  g.run({"tap musicCloseDoor", "frames 2", "tap musicButton"});
  for (int i = 0; i < 600 && g.scene() != "musicScene"; ++i) g.run("frames 1");
  ASSERT_EQ(g.scene(), "musicScene");
  g.run({"frames 2", "tap corridorButton", "frames 2"});
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
}

// Should its file be broken, its door closes again by itself, as the corridors' doors do.
TEST_F(WithMusicRoom, ItsDoorClosesAgainWhenTheRoomFailsToLoad) {
  fs::path file = dir / "scenes/musicScene.json";
  fs::copy_file(file, dir / "musicScene.kept");
  std::ofstream(file, std::ios::trunc) << "{\"scene\": ";
  play::Game g("SchoolUpperCorridorScene", 5, dir.string());
  g.run({"frames 2", "tap musicCloseDoor"});
  g.take();
  g.run({"tap musicButton", "wait 2.8"});
  fs::copy_file(dir / "musicScene.kept", file, fs::copy_options::overwrite_existing);
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
  EXPECT_EQ(g.sounds(), (play::Sounds{"home", "oops", "doorClose"}));
  EXPECT_FALSE(g.obj("musicCloseDoor").child(1).activeSelf());
  EXPECT_TRUE(g.obj("musicCloseDoor").req<eng::Image>().enabled());
}

// Its chair is found and played by the drop table, as every room's seats are.
TEST_F(WithMusicRoom, ItsChairTakesAChildWhereverSheIsLetGo) {
  play::Game g("musicScene", 5, dir.string());
  g.run("frames 2");
  std::vector<seats::Seat> found = seats::seatsOf(g);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].collider, "chairCollider");
  EXPECT_EQ(found[0].picture, "chair");
  const std::string kid = "CharacterObject/music";
  g.run({"tap characterButton", "wait 0.5"});
  g.run({"drag \"" + kid + "\" to " + play::Game::px({-7.5f, -2.5f}), "wait 1.5", "tap characterButton", "wait 0.5"});
  seats::checkDrops(g, kid, found);
}

// Every touch in it, and in the corridor with its new door, answers as the touch check wants.
TEST_F(WithMusicRoom, EveryTouchInItAndAtItsDoorAnswers) {
  for (const char* scene : {"musicScene", "SchoolUpperCorridorScene"}) {
    SCOPED_TRACE(scene);
    play::Game g("", 5, dir.string());
    g.run("wait 3");
    auto found = touch::checkScene(g, scene);
    bool door = false, drum = false;
    for (auto& f : found) {
      SCOPED_TRACE(f.describe());
      door = door || f.name == "musicCloseDoor";
      drum = drum || f.name == "drum";
      ASSERT_TRUE(f.reached) << "no finger reaches it";
      EXPECT_GE(f.square, touch::kFingerPx);
      EXPECT_TRUE(f.answered) << "a touch that nothing answers";
    }
    EXPECT_TRUE(std::string(scene) == "musicScene" ? drum : door) << "the check never found the room's new thing";
  }
}

}  // namespace
