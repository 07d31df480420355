// The pieces every room shares: the loading overlay, the sound manager, the button dispatch
// and its toggles — played from the real scene files where they live.
#include <map>

#include "engine/core/SceneData.h"
#include "engine/media/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "game/audio/SoundManager.h"
#include "game/rooms/SchoolCorridor.h"
#include "play.h"

namespace {

using play::Sounds;

struct Bar {
  std::vector<float> fills;  // each distinct fill amount, in order
  long lastFillFrame = 0, loadFrame = 0, startFrame = 0;
};

// Runs frames until the scene changes, recording the overlay's bar.
Bar watchOverlay(play::Game& g, long maxFrames = 600) {
  Bar bar;
  bar.startFrame = g.world().frameCount();
  auto& image = g.comp<eng::Image>("Progressbar");
  std::string before = g.scene();
  for (long i = 0; i < maxFrames && g.scene() == before; ++i) {
    float f = g.world().scenes().size() > 1 ? image.fillAmount() : 0;
    g.run("frames 1");
    if (g.scene() != before) {
      bar.loadFrame = g.world().frameCount();
      break;
    }
    float now = image.fillAmount();
    if (now != f || (bar.fills.empty() && now > 0)) {
      if (bar.fills.empty() || bar.fills.back() != now) bar.fills.push_back(now);
      bar.lastFillFrame = g.world().frameCount();
    }
  }
  return bar;
}

TEST(LoadingOverlay, TwentyStepsThenTheLoadOneSecondAfterTheLast) {
  play::Game g("SchoolCorridorScene");
  g.run("frames 2");
  g.take();
  g.comp<game::SchoolCorridor>("Corridor").ReplaceScene("outdoorScene");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_TRUE(g.obj("LoadingOverlay").activeSelf());
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");  // nothing is loaded yet
  Bar bar = watchOverlay(g);
  ASSERT_EQ(bar.fills.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(bar.fills[i], 0.05f * (i + 1), 1e-4) << i;
  EXPECT_EQ(g.scene(), "outdoorScene");
  // Held full: the step's own 0.05 s, then one second (63 frames), not loaded when it filled.
  EXPECT_NEAR(bar.loadFrame - bar.lastFillFrame, 63, 1);
  // wait (0.2 s in the corridor) + 20 × 0.05 s + 1 s.
  EXPECT_NEAR((bar.loadFrame - bar.startFrame) / 60.0, 2.2, 0.1);
}

TEST(LoadingOverlay, ASecondReplaceSceneChangesTheTargetWithoutRestarting) {
  play::Game g("SchoolCorridorScene");
  g.run("frames 2");
  g.take();
  auto& corridor = g.comp<game::SchoolCorridor>("Corridor");
  corridor.ReplaceScene("MainScene");
  g.run("wait 0.6");
  float midway = g.comp<eng::Image>("Progressbar").fillAmount();
  EXPECT_GT(midway, 0);
  corridor.ReplaceScene("outdoorScene");
  EXPECT_EQ(g.sounds(), (Sounds{"home", "home"}));
  Bar bar = watchOverlay(g);
  ASSERT_FALSE(bar.fills.empty());
  EXPECT_GT(bar.fills.front(), midway);  // the bar went on from where it was
  EXPECT_EQ(g.scene(), "outdoorScene");
}

// Calls the sound manager's accessor before the manager's own creation step has run.
class EarlyCaller : public eng::Component {
  LS_COMPONENT(EarlyCaller)
 public:
  static game::SoundManager* found;
  void awake() override { found = &game::SoundManager::instance(); }
};
game::SoundManager* EarlyCaller::found = nullptr;

int soundManagers(eng::World& w) {
  int n = 0;
  w.forEachObject([&](eng::GameObject& o) { n += o.get<game::SoundManager>() != nullptr && !o.destroyPending(); });
  return n;
}

TEST(SoundManagerLife, TheAccessorFindsAManagerEarlyAndItStaysTheOnlyOne) {
  EarlyCaller::found = nullptr;
  play::Game g("", 5, std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/shell",
               [](eng::World& w) { w.registry().add<EarlyCaller>(); });
  ASSERT_NE(EarlyCaller::found, nullptr);
  EXPECT_EQ(EarlyCaller::found->gameObject().scene()->name(), "DontDestroyOnLoad");
  EXPECT_EQ(&game::SoundManager::instance(), EarlyCaller::found);  // its creation step kept it
  g.world().loadScene("Other");
  g.run("frames 2");
  EXPECT_EQ(g.scene(), "Other");
  EXPECT_EQ(soundManagers(g.world()), 1);
  EXPECT_EQ(&game::SoundManager::instance(), EarlyCaller::found);
}

TEST(SoundManagerLife, TheMusicKeepsPlayingWhenTheMenuIsLoadedAgain) {
  play::Game g;
  auto* first = &game::SoundManager::instance();
  g.run({"wait 2", "tap playButton", "frames 2", "back", "frames 2"});
  EXPECT_EQ(g.scene(), "MainScene");
  EXPECT_EQ(soundManagers(g.world()), 1);
  EXPECT_EQ(&game::SoundManager::instance(), first);
  // The new menu's copy of the music did not start a second tune.
  int music = 0;
  for (auto& clip : g.sounds()) music += clip == "background";
  EXPECT_EQ(music, 1);
}

TEST(SoundManagerLife, RandomVoicesStayInTheirFixedRanges) {
  play::Game g;
  auto& sm = game::SoundManager::instance();
  // Entries past the fixed ranges are never played, however long the arrays are.
  sm.verbal.push_back(g.world().assets().clip("sounds/bell.wav"));
  sm.mic.push_back(g.world().assets().clip("sounds/drum.wav"));
  g.take();
  for (int i = 0; i < 400; ++i) sm.PlayVerbalSound();
  for (int i = 0; i < 700; ++i) sm.PlayMicSound();
  sm.PlayMic1Sound();
  std::map<std::string, int> count;
  auto clips = g.sounds();
  for (auto& c : clips) ++count[c];
  EXPECT_EQ(count["bell"], 0);
  EXPECT_EQ(count["drum"], 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(count["verbal" + std::to_string(i)], 100, 40) << i;
  for (int i = 0; i < 7; ++i) EXPECT_GT(count["mic" + std::to_string(i)], 60) << i;
  EXPECT_EQ(clips.back(), "mic0");
}

TEST(Dispatch, OnlyTheExactControlNameMatches) {
  play::Game g("SchoolCorridorScene");
  g.run("frames 2");
  eng::GameObject& filter2 = g.obj("tapButton (1)");
  auto& pouring = filter2.child(0).req<eng::ParticleSystem>();
  g.take();
  for (const char* nearMiss : {"tapbutton (1)", "tapButton(1)", "tapButton (1) ", "TapButton (1)"}) {
    filter2.name = nearMiss;
    g.run("tap 0 0");  // the canvas corner: nothing there
    g.run({"tap \"" + std::string(nearMiss) + "\""});
    EXPECT_FALSE(pouring.isPlaying()) << nearMiss;
    EXPECT_FALSE(g.obj("tapButton").child(0).req<eng::ParticleSystem>().isPlaying()) << nearMiss;
  }
  EXPECT_EQ(g.sounds(), Sounds{});
  filter2.name = "tapButton (1)";
  g.run("tap \"tapButton (1)\"");
  EXPECT_TRUE(pouring.isPlaying());
}

TEST(Dispatch, AToggleThatFailsKeepsItsFlag) {
  play::Game g("SchoolCorridorScene");
  g.run("frames 2");
  auto& corridor = g.comp<game::SchoolCorridor>("Corridor");
  eng::GameObject& door = g.obj("officeCloseDoor");
  corridor.officedoor.reset();  // the door's object is gone: the toggle stops after its sound
  g.take();
  g.run("tap officeCloseDoor");
  EXPECT_EQ(g.sounds(), Sounds{"doorOpen"});
  EXPECT_FALSE(door.child(0).activeSelf());
  corridor.officedoor = &door;
  g.run("tap officeCloseDoor");  // the flag still says closed, so this opens
  EXPECT_EQ(g.sounds(), Sounds{"doorOpen"});
  EXPECT_TRUE(door.child(0).activeSelf());
  EXPECT_TRUE(door.child(1).activeSelf());
  EXPECT_FALSE(door.req<eng::Image>().enabled());
}

}  // namespace
