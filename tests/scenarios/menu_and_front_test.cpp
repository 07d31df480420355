// The main menu and the school front, played from the real scene files.
#include "play.h"
#include "room_table.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Prefs.h"
#include "engine/platform/Canvas.h"
#include "engine/services/Ads.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Image.h"

namespace {

using play::Sounds;

TEST(MenuAndFront, AVisitFromTheMenuIntoTheCorridorAndBack) {
  play::Game g;
  EXPECT_EQ(g.scene(), "MainScene");
  g.run("wait 2");  // the start-up panel fills and shows the menu
  g.take();

  g.run({"back", "frames 1"});
  EXPECT_TRUE(g.obj("QuitGame").activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{});  // the quit panel comes up silently
  g.run("tap noButton");
  EXPECT_FALSE(g.obj("QuitGame").activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{"home"});

  g.run({"tap playButton", "frames 1"});
  EXPECT_EQ(g.scene(), "outdoorScene");
  EXPECT_EQ(g.sounds(), Sounds{"play"});
  // Start states: door closed, enter button hidden, panel closed; multi-touch off after start.
  EXPECT_FALSE(g.obj("enterButton").activeSelf());
  EXPECT_FALSE(g.world().screen().multiTouch);

  using namespace play::table;
  play::playRows(
      g, "outdoorScene",
      {
          {"", {}, {flag("doorOpen", false), flag("gridOpen", false)}},
          {"Button", {"doorOpen", "anim opendoor"}, {shown("enterButton", true), flag("doorOpen", true)}, {"wait 0.5"}},
          {"Button",
           {"doorClose", "anim closedoor"},
           {active("enterButton", false), flag("doorOpen", false)},
           {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}, {"wait 0.5"}},
          {"Button", {"doorOpen", "anim opendoor"}, {shown("enterButton", true)}, {"wait 0.5"}},
      });

  g.run({"tap enterButton", "frames 1"});
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
}

TEST(MenuAndFront, TheBackKeyOnTheFrontGoesToTheMenuWithoutSound) {
  play::Game g("outdoorScene");
  g.run({"frames 2", "tap Button", "frames 2"});
  g.take();
  g.run({"back", "frames 1"});
  EXPECT_EQ(g.scene(), "MainScene");
  EXPECT_EQ(g.sounds(), Sounds{});
  // A fresh menu: quit panel hidden again.
  EXPECT_FALSE(g.obj("QuitGame").activeSelf());
}

// Types the number the grown-up check shows, key by key, through the input path.
void answerTheGate(play::Game& g, bool right) {
  eng::ParentalGate& gate = eng::parentalGate(g.world());
  ASSERT_TRUE(gate.showing());
  std::string n = gate.number();
  // A wrong second digit refuses at once; nothing more is typed, so no tap lands on the menu.
  if (!right) n = {n[0], static_cast<char>('0' + (n[1] - '0' + 3) % 10)};
  for (char c : n) {
    eng::Vec2 at = gate.key(c - '0')->centre();
    g.run("tap " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
}

// The store links leave the game only once a grown-up has typed the number shown; a child
// tapping the keys gets nothing out. The setting turns the check off.
TEST(MenuAndFront, TheStoreLinksGoToThePlatformThroughTheGrownUpCheckAndYesQuits) {
  play::Game g;
  g.run("wait 3");
  g.take();
  g.run("tap rateUsButton");
  EXPECT_EQ(g.field("gate", "what"), std::vector<std::string>{"asked"});
  answerTheGate(g, false);
  auto events = g.take();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](auto& e) { return e["event"] == "url"; }));
  EXPECT_FALSE(eng::parentalGate(g.world()).showing());
  g.run("tap rateUsButton");
  answerTheGate(g, true);
  g.run("tap moreGameButton");
  answerTheGate(g, true);
  auto urls = g.field("url", "url");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].rfind("https://", 0), 0u);
  EXPECT_NE(urls[0], urls[1]);

  g.world().prefs().setInt(eng::ParentalGate::kOffKey, 1);
  g.run("tap moreGameButton");
  EXPECT_EQ(g.field("url", "url"), std::vector<std::string>{urls[1]}) << "with the check off, at once";
  EXPECT_FALSE(eng::parentalGate(g.world()).showing());

  g.run({"back", "frames 1", "tap yesButton"});
  std::vector<play::json> after;  // the large banner that comes with the panel aside
  for (auto& e : g.take())
    if (e["event"] != "ad" && e["event"] != "log") after.push_back(e);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0]["clip"], "home");
  EXPECT_EQ(after.back()["event"], "quit");
}

// An ad's click opens the advertiser's page only through the same check.
TEST(MenuAndFront, AnAdsClickAsksAGrownUpBeforeItsPageOpens) {
  play::Game g;
  g.run({"wait 3", "load SchoolCorridorScene", "wait 1.5"});
  auto banners = eng::ads::network(g.world()).visibleBanners();
  ASSERT_FALSE(banners.empty());
  g.take();
  eng::Vec2 at = banners[0].centre();
  g.run("tap " + std::to_string(at.x) + " " + std::to_string(at.y));
  EXPECT_EQ(g.field("gate", "what"), std::vector<std::string>{"asked"});
  EXPECT_TRUE(g.field("url", "url").empty());
  answerTheGate(g, true);
  EXPECT_EQ(g.field("url", "url"), std::vector<std::string>{"https://example.com/"});
}

// The menu's quiet-time beckon: a few seconds without a finger, the play button swells and
// settles back. Each frame of it, drawn only where it changed, is byte for byte what a canvas
// drawing every frame whole shows (each size drawn from its own exact picture, made ahead or
// when needed, and coded afresh when the button holds still again).
TEST(MenuAndFront, TheQuietTimeBounceShowsWhatAWholeFrameShows) {
  namespace fs = std::filesystem;
  play::Game g("MainScene");
  auto kept = eng::Canvas::headless(), whole = eng::Canvas::headless();
  ASSERT_TRUE(kept && whole);
  eng::GameObject& button = g.obj("playButton");
  const float rest = button.localScale.x;
  fs::path dir = fs::temp_directory_path() / ("ls-beckon-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int bouncing = 0, still = 0;
  for (int f = 0; f < 60 * 10 && still < 30; ++f) {
    g.world().step();
    kept->draw(g.world());
    whole->redrawWhole();
    whole->draw(g.world());
    if (button.localScale.x == rest) {
      still += bouncing > 0 ? 1 : 0;  // the frames after it, held still again
      if (bouncing == 0) continue;
    } else {
      ++bouncing;
    }
    SCOPED_TRACE("frame " + std::to_string(f) + " at scale " + std::to_string(button.localScale.x / rest));
    ASSERT_TRUE(kept->savePng((dir / "kept.png").string()));
    ASSERT_TRUE(whole->savePng((dir / "whole.png").string()));
    ASSERT_TRUE(bytes(dir / "kept.png") == bytes(dir / "whole.png"));
  }
  fs::remove_all(dir);
  EXPECT_GT(bouncing, 10) << "the play button never beckoned";
}

}  // namespace
