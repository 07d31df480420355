// The main menu and the school front, played from the real scene files.
#include "play.h"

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

  g.run({"tap Button", "wait 0.5"});
  EXPECT_TRUE(g.obj("enterButton").activeInHierarchy());
  auto opened = g.take();
  std::vector<std::string> what;
  for (auto& e : opened)
    if (e["event"] == "sound") what.push_back("sound " + e["clip"].get<std::string>());
    else if (e["event"] == "anim") what.push_back("anim " + e["state"].get<std::string>());
  EXPECT_EQ(what, (std::vector<std::string>{"sound doorOpen", "anim opendoor"}));

  g.run({"tap Button", "wait 0.5"});
  EXPECT_FALSE(g.obj("enterButton").activeSelf());
  EXPECT_EQ(g.field("anim", "state"), std::vector<std::string>{"closedoor"});
  g.run({"tap Button", "wait 0.5"});
  g.take();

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
