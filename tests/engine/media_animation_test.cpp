// Animation states: restart on play, holding the last keyframe, stepped and blended tracks on
// children, switching on the default state, and broken clips reported with their file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/media/Media.h"
#include "engine/ui/Image.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Drives animation clips through a real world and checks the pose, playing state and trace events
// they leave behind. The fixture builds a world with this sink attached, and `rig` makes a small
// object tree whose clips come from JSON text. A test then calls `play` or `playDefault`, advances
// game time with `runFrames`, `runSeconds` or `step`, and compares transforms and images with
// values worked out from the keyframes. The last test takes the scene file route instead, where
// the default state starts without a call to `play`.
struct Events : TraceSink {
  std::vector<std::pair<std::string, json>> list;
  void event(const std::string& type, const json& fields) override { list.emplace_back(type, fields); }
};

struct MediaAnimationTest : ::testing::Test {
  std::unique_ptr<World> w;
  Events events;
  void SetUp() override {
    log::setEcho(false);
    w = std::make_unique<World>(WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    registerMedia(*w);
    w->registry().add<Image>();
    w->setTrace(&events);
  }
  void TearDown() override {
    // The world holds a pointer to `events`, which is declared after `w` and would be destroyed
    // before it. Resetting here ends the world while its sink still exists, and before log echo
    // returns.
    w.reset();
    log::setEcho(true);
  }
  // An object with children 0 and 1, child 1 with its own child 0; all carry an Image.
  GameObject& rig(const char* states) {
    // Creation order gives the child indices used in track paths: leaf is 0, panel is 1, and path
    // [1, 0] leads to badge.
    GameObject& o = w->create("Door");
    GameObject& c0 = w->create("leaf", &o);
    GameObject& c1 = w->create("panel", &o);
    GameObject& c10 = w->create("badge", &c1);
    for (GameObject* g : {&o, &c0, &c1, &c10}) g->add<Image>();
    o.add<Animation>().setStates(json::parse(states));
    return o;
  }
};

// An empty path targets the animated object itself. Values blend linearly between keys, so 0.25 s
// gives (2.5, 1) and 0.5 s gives (5, 2).
const char* kSlide = R"({
  "slide": {"length": 1, "tracks": [{"path": [], "property": "position", "keys": [[0, [0, 0]], [1, [10, 4]]]}]}
})";

TEST_F(MediaAnimationTest, PlayingAStateAgainRestartsItAndTracesEachPlay) {
  GameObject& o = rig(kSlide);
  auto& a = o.req<Animation>();
  a.play("slide");
  // 30 frames are half a second of game time, half of the one-second clip, so x is 0.5 * 10 = 5.
  w->runFrames(30);
  EXPECT_NEAR(o.localPosition.x, 5, 1e-3);
  EXPECT_NEAR(a.normalizedTime(), 0.5, 1e-3);
  a.play("slide");
  EXPECT_FLOAT_EQ(o.localPosition.x, 0);  // posed at once, not a frame later
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0);
  w->runFrames(15);
  EXPECT_NEAR(o.localPosition.x, 2.5, 1e-3);
  EXPECT_NEAR(o.localPosition.y, 1, 1e-3);
  EXPECT_TRUE(a.isPlaying());
  int anims = 0;
  for (auto& [type, f] : events.list)
    if (type == "anim") {
      ++anims;
      // The whole JSON object is compared, so an extra or missing field fails too.
      EXPECT_EQ(f, (json{{"object", "Door"}, {"state", "slide"}}));
    }
  EXPECT_EQ(anims, 2);
}

TEST_F(MediaAnimationTest, ClipsEndOnTheirLastKeyframeOrLoop) {
  struct Case {
    const char* property;
    const char* keys;
    bool loop;
    double seconds;
    std::function<void(GameObject&)> check;
  };
  // The clips are 0.5 s long, so 2 s runs well past the end and the expected value is the last
  // key. Two-number positions and scales keep z at 0 and 1.
  const Case cases[] = {
      {"position", "[[0, [0, 0]], [0.5, [3, -2]]]", false, 2.0,
       [](GameObject& o) {
         EXPECT_EQ(o.localPosition, (Vec3{3, -2, 0}));
       }},
      {"scale", "[[0, 1], [0.5, [2, 0.5]]]", false, 2.0,
       [](GameObject& o) {
         EXPECT_EQ(o.localScale, (Vec3{2, 0.5f, 1}));
       }},
      {"rotation", "[[0, 0], [0.25, 90], [0.5, 45]]", false, 2.0,
       [](GameObject& o) { EXPECT_FLOAT_EQ(o.localEuler.z, 45); }},
      {"color", R"([[0, "#ffffffff"], [0.5, [0, 0, 0, 0.5]]])", false, 2.0,
       [](GameObject& o) {
         EXPECT_EQ(o.req<Image>().color(), (Color{0, 0, 0, 0.5f}));
       }},
      // Looping: 1.5 passes of 0.5 s land halfway into the clip.
      {"position", "[[0, [0, 0]], [0.5, [8, 0]]]", true, 0.75,
       [](GameObject& o) { EXPECT_NEAR(o.localPosition.x, 4, 1e-3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + (c.loop ? " looping" : ""));
    // The case's keys are pasted in as raw JSON, which lets one track mix forms, such as a hex
    // string and a number array for colours.
    std::string states = std::string(R"({"s": {"length": 0.5, "loop": )") + (c.loop ? "true" : "false") +
                         R"(, "tracks": [{"path": [], "property": ")" + c.property + R"(", "keys": )" + c.keys + "}]}}";
    GameObject& o = rig(states.c_str());
    auto& a = o.req<Animation>();
    a.play("s");
    w->runSeconds(c.seconds);
    c.check(o);
    EXPECT_EQ(a.isPlaying(), c.loop);
    // The state name outlives the clip: an ended clip is still current, just not playing.
    EXPECT_EQ(a.currentState(), "s");
    if (!c.loop) {
      EXPECT_FLOAT_EQ(a.normalizedTime(), 1);
      // Ended clips stop writing: the object is free to change afterwards.
      o.localPosition = {7, 7, 7};
      w->step();
      EXPECT_EQ(o.localPosition, (Vec3{7, 7, 7}));
    }
    // The cases share one world, so each rig is removed before the next one is built.
    w->destroy(o);
    w->step();
  }
}

TEST_F(MediaAnimationTest, ChildTracksStepActiveAndSpriteAndSkipMissingChildren) {
  // The track for the absent child [7, 3] stands before the one for [1], so giving up at it would
  // leave panel unmoved.
  GameObject& o = rig(R"({
    "gridOpen": {"length": 1, "tracks": [
      {"path": [1, 0], "property": "active", "keys": [[0, false], [0.5, true]]},
      {"path": [0], "property": "sprite", "keys": [[0, "emoji:🚪"], [0.5, "emoji:🔑"]]},
      {"path": [7, 3], "property": "position", "keys": [[0, [1, 1]]]},
      {"path": [1], "property": "position", "keys": [[0, [0, 0]], [1, [0, 6]]]}]}
  })");
  GameObject& badge = o.child(1).child(0);
  o.req<Animation>().play("gridOpen");
  EXPECT_FALSE(badge.activeSelf());
  EXPECT_EQ(o.child(0).req<Image>().sprite()->text, "🚪");
  // 0.4 s is close to the key at 0.5 s but before it: active and sprite hold the earlier key's
  // value and do not blend.
  w->runSeconds(0.4);
  EXPECT_FALSE(badge.activeSelf());
  EXPECT_EQ(o.child(0).req<Image>().sprite()->text, "🚪");
  // Now at 0.6 s, past the switch at 0.5 s; panel's y is 0.6 * 6 = 3.6.
  w->runSeconds(0.2);
  EXPECT_TRUE(badge.activeSelf());
  EXPECT_EQ(o.child(0).req<Image>().sprite()->text, "🔑");
  EXPECT_NEAR(o.child(1).localPosition.y, 3.6, 1e-3);  // the missing child's track did not stop the rest
}

TEST_F(MediaAnimationTest, UnknownStatesAndSwitchingOnTheDefault) {
  GameObject& o = rig(R"({
    "ride": {"length": 1, "loop": true, "tracks": [{"path": [], "property": "rotation", "keys": [[0, 0], [1, 360]]}]},
    "idle": {"length": 0, "tracks": [{"path": [], "property": "rotation", "keys": [[0, 5]]}]}
  })");
  auto& a = o.req<Animation>();
  EXPECT_THROW(a.play("gallop"), Missing);
  EXPECT_THROW(a.playDefault(), Missing);  // two states and no default
  a.play("idle");                          // a zero-length clip poses and ends at once
  EXPECT_FLOAT_EQ(o.localEuler.z, 5);
  EXPECT_FALSE(a.isPlaying());

  a.defaultState = "ride";
  // Starting the default must also enable a disabled component.
  a.setEnabled(false);
  a.playDefault();
  EXPECT_TRUE(a.enabled());
  EXPECT_EQ(a.currentState(), "ride");
  w->runSeconds(0.5);
  a.playDefault();  // already running: keeps going
  EXPECT_NEAR(a.time(), 0.5, 1e-3);
  // Total time is 1.5 s. `normalizedTime` keeps counting across loops and gives 1.5, while the
  // pose uses the half pass: 0.5 * 360 = 180 degrees.
  w->runSeconds(1.0);
  EXPECT_NEAR(a.normalizedTime(), 1.5, 1e-3);
  EXPECT_NEAR(o.localEuler.z, 180, 0.1);
}

TEST_F(MediaAnimationTest, SceneDataPlaysOnAwakeAndReportsBrokenClipsWithTheirFile) {
  // The process id keeps test runs going on at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("media_anim_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // scene is loaded from it.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  std::string good = write("good.json", R"({"scene": "Good", "objects": [
    {"name": "Horse", "components": [{"type": "Animation", "default": "trot", "states": {
      "trot": {"length": 1, "loop": true, "tracks": [{"path": [], "property": "position", "keys": [[0, [0, 0]], [1, [0, 2]]]}]}}}]}]})");
  // Three separate faults: an unknown property, a word where a position belongs, and a default
  // naming a state that is not there.
  std::string bad = write("bad.json", R"({"scene": "Bad", "objects": [
    {"name": "Door", "components": [{"type": "Animation", "default": "shut", "states": {
      "open": {"length": 1, "tracks": [{"path": [], "property": "wobble", "keys": [[0, 1]]},
                                         {"path": [], "property": "position", "keys": [[0, "left"]]}]}}}]}]})");
  w->addSceneFromFile(good);
  GameObject* horse = w->find("Horse");
  ASSERT_NE(horse, nullptr);
  // No frame has run yet, so the default state was started by loading the scene itself.
  EXPECT_EQ(horse->req<Animation>().currentState(), "trot");
  w->runSeconds(0.5);
  EXPECT_NEAR(horse->localPosition.y, 1, 1e-3);

  try {
    w->addSceneFromFile(bad);
    ADD_FAILURE() << "a broken clip loaded";
  } catch (const DataError& e) {
    // One exception has to carry all three faults along with the file's path, so loading cannot
    // stop at the first fault found.
    std::string what = e.what();
    EXPECT_NE(what.find(bad), std::string::npos) << what;
    EXPECT_NE(what.find("states > \"open\" > tracks[0] > property"), std::string::npos) << what;
    EXPECT_NE(what.find("tracks[1] > keys[0]"), std::string::npos) << what;
    EXPECT_NE(what.find("no state \"shut\""), std::string::npos) << what;
  }
  fs::remove_all(dir);
}

}  // namespace
