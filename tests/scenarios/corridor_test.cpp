// The ground-floor corridor from its real scene file, tapped through the input path.
#include "engine/media/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/rooms/SchoolCorridor.h"
#include "play.h"
#include "room_table.h"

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
  using namespace play::table;
  struct Door {
    const char* control;
    int children;
    const char* open;
    const char* close;
    const char* flag;
    float freeAt;  // height over the door's middle of a free spot of the open door, which closes it
  };
  std::vector<play::Row> rows;
  // The doorways have the way through in their middle; the open wardrobe its next costume on
  // the hat shelf at its top.
  for (Door d : {Door{"closedoor", 1, "cupboardOpen", "cupboardClose", "wardrobedoor1open", -1.4f},
                 Door{"officeCloseDoor", 2, "doorOpen", "doorClose", "officedooropen", 1.4f},
                 Door{"washroomCloseDoor", 2, "doorOpen", "doorClose", "washroomdooropen", 1.4f},
                 Door{"outdoorCloseDoor", 2, "doorOpen", "doorClose", "outdooropen", 1.4f}}) {
    auto children = [&](bool on) {
      std::vector<Check> c;
      for (int i = 0; i < d.children; ++i) c.push_back(active(child(d.control, i), on));
      return c;
    };
    auto with = [](std::vector<Check> a, std::vector<Check> b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    // The open doorway closes it again, clear of the way through.
    eng::GameObject& door = g.obj(d.control);
    eng::Vec2 top = eng::worldToScreen({door.position().x, door.position().y + d.freeAt});
    rows.push_back({"", {}, with({image(d.control, true), flag(d.flag, false)}, children(false))});
    rows.push_back({d.control, {d.open}, with({image(d.control, false), flag(d.flag, true)}, children(true))});
    rows.push_back({std::to_string(top.x) + " " + std::to_string(top.y),
                    {d.close},
                    {image(d.control, true), flag(d.flag, false)}});
  }
  play::playRows(g, "SchoolCorridor", rows);
  play::playRows(g, "SchoolCorridor",
                 {
                     {"kitchenlightButton",
                      {"lightSwitch"},
                      {active(child("kitchenLight", 0), true), active(child("kitchenLight1", 0), false),
                       flag("kitchenlight", true)}},
                     {"kitchenlightButton (1)",
                      {"lightSwitch"},
                      {active(child("kitchenLight1", 0), true), flag("kitchenlight1", true)}},
                     {"kitchenlightButton",
                      {"lightSwitch"},
                      {active(child("kitchenLight", 0), false), flag("kitchenlight", false)}},
                     {"bellButton", {"bell"}},
                     // The panel: the flag alone picks the state, and the grid sound plays both ways.
                     {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}},
                     {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}},
                 });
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
