// The washroom from its real scene file, played through the input path: the four cubicle doors,
// the light, the tap and the purifier, the tissues and the roll in the bin and on the floor,
// the toilet brush's foam, and a child on a commode.
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "play.h"
#include "room_table.h"
#include "seats.h"
#include "targets.h"

namespace {

using eng::Vec2;
using play::Sounds;

struct Washroom : ::testing::Test {
  play::Game g{"washroomScene"};
  void SetUp() override {
    g.run("frames 2");
    g.take();
  }
  eng::GameObject& o(const std::string& name) { return g.obj(name); }
  // Where a finger closes a door standing open (its swung-open leaf) and opens it again.
  std::string openLeaf(int n) { return g.px(door(n).child(0).position().xy()); }
  std::string closedDoor(int n) { return g.px(door(n).position().xy()); }
  eng::GameObject& door(int n) { return o("washroomCloseDoor" + std::to_string(n)); }
  eng::GameObject& box() { return o("TissueBox"); }
  // Up from the box and over to the bin (or a floor spot), let go above it.
  void throwIn(eng::GameObject& prop, Vec2 where) {
    Vec2 from = prop.position().xy();
    g.dragVia(prop, {{from.x, 2.4f}, {where.x, 2.4f}, where});
  }
  Vec2 overTheBin() { return o("trash").position().xy() + Vec2{0, 1.5f}; }
};

TEST_F(Washroom, EachCubicleDoorClosesAtItsFirstTapAndKeepsItsOwnState) {
  using namespace play::table;
  std::vector<play::Row> rows;
  std::vector<Check> start;
  for (int n = 1; n <= 4; ++n) {
    std::string name = "washroomCloseDoor" + std::to_string(n);
    start.push_back(image(name.c_str(), false));
    start.push_back(active(child(name, 0), true));
  }
  rows.push_back({"", {}, start});
  for (int n = 1; n <= 4; ++n) {
    std::string name = "washroomCloseDoor" + std::to_string(n);
    std::string f = "washroomdooropen" + std::to_string(n);
    std::vector<Check> closed{image(name.c_str(), true), active(child(name, 0), false), flag(f.c_str(), false)};
    // The doors closed before stay closed, the ones after still stand open.
    for (int m = 1; m <= 4; ++m)
      if (m != n) closed.push_back(image(("washroomCloseDoor" + std::to_string(m)).c_str(), m < n));
    rows.push_back({openLeaf(n), {"doorClose"}, closed});
    rows.push_back({closedDoor(n),
                    {"doorOpen"},
                    {image(name.c_str(), false), active(child(name, 0), true), flag(f.c_str(), true)}});
    rows.push_back({openLeaf(n), {"doorClose"}, {image(name.c_str(), true), flag(f.c_str(), false)}});
  }
  play::playRows(g, "Washroom", rows);
}

TEST_F(Washroom, TheLightAlwaysClicksWhileTheTapAndThePurifierRunSilently) {
  using namespace play::table;
  const eng::Color opaque{1, 1, 1, 1}, faint{1, 1, 1, 5.f / 255.f};
  play::playRows(
      g, "Washroom",
      {
          {"",
           {},
           {colour("Light", faint), active(child("Light", 0), false), active(child("Light", 1), false),
            active(child("tapButton", 0), false), active(child("purifier", 0), false)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", opaque), active(child("Light", 0), true), active(child("Light", 1), true),
            flag("lightOn", true)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", faint), active(child("Light", 0), false), active(child("Light", 1), false),
            flag("lightOn", false)}},
          {"tapButton", {}, {active(child("tapButton", 0), true), flag("tapOn", true)}},
          {"purifierButton", {}, {active(child("purifier", 0), true), flag("purifierOn", true), flag("tapOn", true)}},
          {"tapButton", {}, {active(child("tapButton", 0), false), flag("tapOn", false)}},
          {"purifierButton", {}, {active(child("purifier", 0), false), flag("purifierOn", false)}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}},
      });
  g.run({"tap corridorButton", "frames 1"});  // at once, no overlay
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
}

TEST_F(Washroom, AUsedTissueIsGoneTwoSecondsAfterItLandsAndAFreshOneWaitsInTheBox) {
  for (bool bin : {true, false}) {
    SCOPED_TRACE(bin ? "in the bin" : "on the floor");
    ASSERT_EQ(box().childCount(), 1u);
    eng::GameObject& tissue = box().child(0);
    Vec2 where = bin ? overTheBin() : Vec2{-1.2f, -2.0f};
    throwIn(tissue, where);
    for (int i = 0; i < 60 && box().childCount() < 2; ++i) g.run("frames 1");
    double landed = g.world().time();
    ASSERT_EQ(box().childCount(), 2u);
    eng::GameObject& fresh = box().child(1);
    EXPECT_EQ(fresh.tag, "tissue");
    EXPECT_NEAR(fresh.position().x, box().position().x, 1e-4);
    EXPECT_NEAR(fresh.position().y, box().position().y, 1e-4);
    EXPECT_EQ(fresh.req<eng::Rigidbody2D>().constraints(), eng::Constraints::FreezeAll);
    // In the bin the used tissue crumples; the fresh one does not.
    EXPECT_EQ(tissue.req<eng::Animation>().isPlaying(), bin);
    EXPECT_FALSE(fresh.req<eng::Animation>().isPlaying());
    while (g.world().time() < landed + 1.9) g.run("frames 1");
    EXPECT_TRUE(tissue.alive());
    g.run("wait 0.2");
    EXPECT_EQ(box().childCount(), 1u);  // the box's first child, the used one, is gone
    EXPECT_EQ(&box().child(0), &fresh);
  }
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Washroom, TheRollTumblesInTheBinAndTheBrushFoamsUnderTheFinger) {
  eng::GameObject& roll = o("tissuerollImage");
  throwIn(roll, overTheBin());
  g.run("wait 0.3");
  EXPECT_TRUE(roll.req<eng::Animation>().isPlaying());
  EXPECT_EQ(roll.req<eng::Animation>().currentState(), "tumble");

  eng::GameObject& brush = o("cleanerbrushImage");
  auto& foam = o("foam").req<eng::ParticleSystem>();
  EXPECT_FALSE(foam.isPlaying());
  // Into the bowl of the fourth cubicle, the finger still down.
  eng::GameObject* bowls[4] = {};
  int found = 0;
  g.world().forEachObject([&](eng::GameObject& b) {
    if (b.name == "boundary" && found < 4) bowls[found++] = &b;
  });
  ASSERT_EQ(found, 4);
  Vec2 bowl = bowls[3]->position().xy();
  g.holdVia(brush, {{brush.position().x, 1.5f}, {bowl.x, 1.5f}, {bowl.x, bowl.y + 0.2f}});
  EXPECT_TRUE(foam.isPlaying());
  EXPECT_NEAR(o("foam").position().x, bowl.x, 0.05);  // where the finger was as it touched
  EXPECT_LT(std::abs(o("foam").position().y - bowl.y), 1.f);
  g.run("release");
  g.run("wait 1");
  EXPECT_FALSE(foam.isPlaying());  // a puff, not a fountain
  EXPECT_EQ(g.sounds(), Sounds{});
}

// Children dropped all over the four commodes and the floor between the cubicles.
TEST_F(Washroom, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  const char* kid = "CharacterObject (2)/washroom";
  g.run({"tap characterButton", "wait 0.5"});
  g.run(
      {"drag \"" + std::string(kid) + "\" to " + g.px({-4.4f, -2.5f}), "wait 1.5", "tap characterButton", "wait 0.5"});
  seats::checkDrops(g, kid,
                    {{"commodeImage", "commode1"},
                     {"commodeImage", "commode2"},
                     {"commodeImage", "commode3"},
                     {"commodeImage", "commode4"}});
}

// A child on a commode is drawn over it and under its door: closed, the door hides her; the
// children standing in the room stay in front of every door.
TEST_F(Washroom, AChildOnACommodeIsDrawnBetweenItAndItsDoor) {
  const std::string kid = "CharacterObject/washroom", standing = "CharacterObject (1)/washroom";
  g.run({"tap characterButton", "wait 0.5"});
  g.run({"drag \"" + standing + "\" to " + g.px({-4.4f, -2.5f}), "wait 1.5"});
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("cubicle " + std::to_string(n));
    std::string commode = "commode" + std::to_string(n);
    g.run({"drag \"" + kid + "\" to " + g.px(o(commode).position().xy()), "wait 1.5"});
    eng::GameObject& k = o(kid);
    ASSERT_TRUE(k.child(1).activeSelf()) << "she sits";
    ASSERT_EQ(k.parent()->name, "commodeImage");
    g.run("tap " + openLeaf(n));
    ASSERT_TRUE(door(n).req<eng::Image>().enabled()) << "the door is closed";
    EXPECT_GT(seats::drawIndex(g.world(), k), seats::lastDrawIndex(g.world(), o(commode))) << "over the commode";
    EXPECT_LT(seats::lastDrawIndex(g.world(), k), seats::drawIndex(g.world(), door(n))) << "under its door";
    EXPECT_GT(seats::drawIndex(g.world(), o(standing)), seats::lastDrawIndex(g.world(), door(n)))
        << "the child in the room is in front of the door";
    g.run("tap " + closedDoor(n));
  }
}

// Every control and every prop, with the doors open and closed, takes a whole fingertip.
TEST_F(Washroom, EveryTargetIsBigEnoughForAFinger) {
  g.run("wait 1");  // the panel's button has popped in
  auto all = play::targets(g);
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
  // Four open doors, the light, the tap, the purifier, the way back, the panel's button; the
  // roll, a tissue, the brush, the soap.
  EXPECT_GE(all.size(), 13u);
  for (int n = 1; n <= 4; ++n) g.run("tap " + openLeaf(n));
  EXPECT_EQ(play::tooSmallForAFinger(play::targets(g)), std::vector<std::string>{});
}

}  // namespace
