// The ground-floor corridor from its real scene file, tapped through the input path.
#include "engine/media/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/rooms/SchoolCorridor.h"
#include "play.h"

namespace {

using play::Sounds;

struct Corridor : ::testing::Test {
  play::Game g{"SchoolCorridorScene"};
  game::SchoolCorridor* room = nullptr;
  void SetUp() override {
    g.run("frames 2");
    room = &g.comp<game::SchoolCorridor>("Corridor");
    g.take();
  }
  int food(const std::string& emoji = "") {
    int n = 0;
    for (auto* o : g.world().findWithTag("fastfood"))
      if (emoji.empty() || o->req<eng::Image>().sprite()->text == emoji) ++n;
    return n;
  }
  void order(const std::string& dish) { g.run({"tap " + dish, "tap enterButton", "frames 1"}); }
  bool pouring(const std::string& machine) { return g.obj(machine).child(0).req<eng::ParticleSystem>().isPlaying(); }
};

TEST_F(Corridor, TheCounterMakesFiveOfADishAndTheSixthOrderClearsAllFood) {
  order("friesButton");
  EXPECT_EQ(food("🍟"), 1);
  eng::GameObject* fries = g.world().findWithTag("fastfood")[0];
  EXPECT_EQ(fries->parent(), &g.obj("tray"));
  EXPECT_FLOAT_EQ(fries->localScale.x, 0.5f);
  EXPECT_TRUE(g.obj("burgerButton").activeSelf());  // the six dish buttons are back
  EXPECT_EQ(g.sounds(), Sounds{"beep"});
  g.run({"tap enterButton", "frames 1"});  // nothing selected: only the beep
  EXPECT_EQ(food(), 1);
  EXPECT_EQ(g.sounds(), Sounds{"beep"});

  order("friesButton");
  order("friesButton");
  for (int i = 0; i < 5; ++i) order("burgerButton");
  EXPECT_EQ(food("🍔"), 5);
  EXPECT_EQ(food("🍟"), 3);
  order("burgerButton");  // the sixth burger clears everything and creates nothing
  EXPECT_EQ(food(), 0);
  EXPECT_EQ(room->orders(0), 0);
  EXPECT_TRUE(g.obj("preview").activeInHierarchy());  // the burger preview stays shown
  EXPECT_FALSE(g.obj("burgerButton").activeSelf());
  g.run({"tap enterButton", "frames 1"});  // a new cycle: a burger again
  EXPECT_EQ(food("🍔"), 1);
  // Fries kept their own count: two more make fries, the third clears.
  order("friesButton");
  order("friesButton");
  EXPECT_EQ(food("🍟"), 2);
  order("friesButton");
  EXPECT_EQ(food(), 0);
}

TEST_F(Corridor, AMachinePoursForThreeSecondsAndIgnoresTapsMeanwhile) {
  g.run("tap greenjuiceButton");
  EXPECT_TRUE(pouring("greenjuiceButton"));
  EXPECT_FALSE(g.obj("greenjuiceButton").req<eng::Button>().enabled());
  g.run({"wait 1", "tap greenjuiceButton", "wait 2.1"});  // the second tap hits a switched-off button
  EXPECT_FALSE(pouring("greenjuiceButton"));
  EXPECT_TRUE(g.obj("greenjuiceButton").req<eng::Button>().enabled());
  g.run({"wait 1.5", "tap greenjuiceButton"});
  EXPECT_TRUE(pouring("greenjuiceButton"));
  EXPECT_EQ(g.sounds(), Sounds{});  // pouring is silent

  // Each filter answers to its own exact name.
  g.run("tap \"tapButton (1)\"");
  EXPECT_TRUE(pouring("tapButton (1)"));
  EXPECT_FALSE(pouring("tapButton"));
  g.run("tap tapButton");
  EXPECT_TRUE(pouring("tapButton"));
  EXPECT_FALSE(pouring("orangejuiceButton"));
}

TEST_F(Corridor, DoorsLightsAndTheBellStartClosedAndSoundAsTheyShould) {
  struct Case { const char* control; const char* object; int children; const char* open; const char* close; };
  for (Case c : {Case{"closedoor", "closedoor", 1, "cupboardOpen", "cupboardClose"},
                 Case{"officeCloseDoor", "officeCloseDoor", 2, "doorOpen", "doorClose"},
                 Case{"washroomCloseDoor", "washroomCloseDoor", 2, "doorOpen", "doorClose"},
                 Case{"outdoorCloseDoor", "outdoorCloseDoor", 2, "doorOpen", "doorClose"}}) {
    SCOPED_TRACE(c.control);
    eng::GameObject& door = g.obj(c.object);
    EXPECT_TRUE(door.req<eng::Image>().enabled());
    for (int i = 0; i < c.children; ++i) EXPECT_FALSE(door.child(i).activeSelf());
    g.run(std::string("tap ") + c.control);
    EXPECT_EQ(g.sounds(), Sounds{c.open});
    EXPECT_FALSE(door.req<eng::Image>().enabled());
    for (int i = 0; i < c.children; ++i) EXPECT_TRUE(door.child(i).activeSelf());
    // The open doorway closes it again (above the way through, which sits in its middle).
    eng::Vec2 top = eng::worldToScreen({door.position().x, door.position().y + 1.4f});
    g.run("tap " + std::to_string(top.x) + " " + std::to_string(top.y));
    EXPECT_EQ(g.sounds(), Sounds{c.close});
    EXPECT_TRUE(door.req<eng::Image>().enabled());
  }
  g.run("tap kitchenlightButton");
  EXPECT_TRUE(g.obj("kitchenLight").child(0).activeSelf());
  EXPECT_FALSE(g.obj("kitchenLight1").child(0).activeSelf());
  g.run("tap \"kitchenlightButton (1)\"");
  EXPECT_TRUE(g.obj("kitchenLight1").child(0).activeSelf());
  g.run("tap bellButton");
  EXPECT_EQ(g.sounds(), (Sounds{"lightSwitch", "lightSwitch", "bell"}));
  g.run({"back", "frames 2"});  // the corridor has no back key
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Corridor, ARoomDoorLeadsThroughTheLoadingOverlay) {
  g.run({"tap officeCloseDoor", "tap officeButton"});
  EXPECT_EQ(g.sounds(), (Sounds{"doorOpen", "home"}));
  EXPECT_TRUE(g.obj("LoadingOverlay").activeSelf());
  EXPECT_EQ(room->loading->sceneToLoad, "officeScene");
  g.run("wait 3");
  EXPECT_EQ(g.scene(), "officeScene");
}

}  // namespace
