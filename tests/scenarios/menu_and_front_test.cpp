// The main menu and the school front, played from the real scene files.
#include "play.h"
#include "room_table.h"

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
  play::playRows(g, "outdoorScene", {
      {"", {}, {flag("doorOpen", false), flag("gridOpen", false)}},
      {"Button", {"doorOpen", "anim opendoor"}, {shown("enterButton", true), flag("doorOpen", true)}, {"wait 0.5"}},
      {"Button", {"doorClose", "anim closedoor"}, {active("enterButton", false), flag("doorOpen", false)}, {"wait 0.5"}},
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

TEST(MenuAndFront, TheStoreLinksGoToThePlatformAndYesQuits) {
  play::Game g;
  g.run("wait 2");
  g.take();
  g.run({"tap rateUsButton", "tap moreGameButton"});
  auto urls = g.field("url", "url");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].rfind("https://", 0), 0u);
  EXPECT_NE(urls[0], urls[1]);
  g.run({"back", "frames 1", "tap yesButton"});
  std::vector<play::json> events;  // the large banner that comes with the panel aside
  for (auto& e : g.take())
    if (e["event"] != "ad" && e["event"] != "log") events.push_back(e);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0]["clip"], "home");
  EXPECT_EQ(events.back()["event"], "quit");
}

}  // namespace
