// The laboratory from its real scene file, played through the input path: its toggles, its two
// experiments (the burner and the flasks, the seed and the watering can), the toys under the
// bench, the shelf's things and the three stools.
#include <cmath>

#include "engine/media/ParticleSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "game/rooms/labScript.h"
#include "play.h"
#include "room_table.h"
#include "seats.h"
#include "targets.h"
#include "toybox_check.h"

namespace {

using eng::Vec2;
using play::Sounds;

// Over the floor in front of the door, where nothing else is in the way.
const Vec2 kOverTheFloor{-8.6f, -1.6f};

struct Lab : ::testing::Test {
  play::Game g{"labScene"};
  void SetUp() override {
    g.run("frames 2");
    g.take();
  }
  game::labScript& lab() { return *game::labScript::instance(); }
  eng::GameObject& o(const std::string& name) { return g.obj(name); }
  bool reacting(const std::string& jar) { return o(jar).child(0).activeSelf(); }
  // Lifted off the bench, carried over the burner's stand and let go there.
  void onTheStand(const std::string& jar) {
    Vec2 stand = o("burnerstandImage").position().xy();
    Vec2 from = o(jar).position().xy();
    g.dragVia(o(jar), {{from.x, 3.9f}, {stand.x, 3.9f}, {stand.x, stand.y + 1.2f}});
    g.run("wait 0.5");
  }
  // From wherever it is, up and over to the floor in front of the door.
  void onTheFloor(eng::GameObject& prop) {
    Vec2 from = prop.position().xy();
    g.dragVia(prop, {{from.x, 3.9f}, {kOverTheFloor.x, 3.9f}, kOverTheFloor});
    g.run("wait 1");
  }
  // Up and over, and let go just above where it stood at first.
  void back(eng::GameObject& prop, Vec2 home) {
    Vec2 from = prop.position().xy();
    g.dragVia(prop, {{from.x, 3.9f}, {home.x, 3.9f}, home + Vec2{0, 0.1f}});
    g.run("wait 1");
  }
  // Round the stand's end and in under it, onto the burner.
  void lightTheBurner() {
    eng::GameObject& lighter = o("lighterImage");
    Vec2 burner = o("burner").position().xy();
    g.dragVia(lighter, {{-6.2f, 2.6f}, {-6.2f, 0.1f}, {burner.x, 0.1f}});
    g.run("wait 0.5");
  }
};

TEST_F(Lab, ItsTogglesStartAsAtEveryVisitAndAnswerEveryTap) {
  using namespace play::table;
  const eng::Color opaque{1, 1, 1, 1}, faint{1, 1, 1, 5.f / 255.f};
  // The open doorway's way through sits in its middle; the door closes from above it.
  eng::GameObject& door = o("closedoorButton");
  const std::string theDoor = g.px({door.position().x, door.position().y + 1.4f});
  play::playRows(
      g, "labScript",
      {
          // The door stands open, the light, the tap and the hot plate are off.
          {"",
           {},
           {colour("closedoorButton", faint), shown("labDoorButton", true), colour("Light", faint),
            active(child("Light", 0), false), active(child("tapButton", 0), false),
            active(child("boilingFlask", 0), false), flag("doorOpen", true), flag("lightOn", false),
            flag("fire", false), flag("seeding", false)}},
          {theDoor,
           {"doorClose"},
           {colour("closedoorButton", opaque), shown("labDoorButton", false), flag("doorOpen", false)}},
          {theDoor,
           {"doorOpen"},
           {colour("closedoorButton", faint), shown("labDoorButton", true), flag("doorOpen", true)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", opaque), active(child("Light", 0), true), flag("lightOn", true)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", faint), active(child("Light", 0), false), flag("lightOn", false)}},
          // The tap and the hot plate are silent; what they show changes.
          {"tapButton", {}, {active(child("tapButton", 0), true), flag("tapOn", true)}},
          {"burnerButton", {}, {active(child("boilingFlask", 0), true), flag("bubble", true), flag("fire", false)}},
          {"tapButton", {}, {active(child("tapButton", 0), false), flag("tapOn", false)}},
          {"burnerButton", {}, {active(child("boilingFlask", 0), false), flag("bubble", false)}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}},
      });
  g.run({"tap corridorButton", "frames 1"});  // at once, no overlay
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
  EXPECT_EQ(game::labScript::instance(), nullptr);  // no laboratory outside it
}

TEST_F(Lab, FlasksReactOnTheStandOnlyOnceTheBurnerIsLitAndOnlyInThatVisit) {
  const char* jars[] = {"purplejarImage", "pinkjarImage", "bluejarImage", "yellowjarImage"};
  const Sounds onTheFire[] = {{"lab"}, {"lab1"}, {"lab2"}, {"lab"}};
  const Sounds landing[] = {{"utensils"}, {"utensils"}, {}, {"utensils"}};  // the blue one lands silently
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit + 1));
    Vec2 home[4];
    for (int i = 0; i < 4; ++i) home[i] = o(jars[i]).position().xy();
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(jars[i]);
      onTheStand(jars[i]);
      EXPECT_EQ(g.sounds(), Sounds{});
      EXPECT_FALSE(reacting(jars[i]));
      onTheFloor(o(jars[i]));
      EXPECT_EQ(g.sounds(), landing[i]);
      back(o(jars[i]), home[i]);
    }
    EXPECT_FALSE(o("burner").child(0).activeSelf());
    lightTheBurner();
    EXPECT_TRUE(o("burner").child(0).activeSelf());  // the flame
    EXPECT_TRUE(lab().fire);
    EXPECT_EQ(g.sounds(), Sounds{});
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(jars[i]);
      onTheStand(jars[i]);
      EXPECT_EQ(g.sounds(), onTheFire[i]);
      EXPECT_TRUE(reacting(jars[i]));
      onTheFloor(o(jars[i]));
      EXPECT_EQ(g.sounds(), landing[i]);
      EXPECT_FALSE(reacting(jars[i]));
      back(o(jars[i]), home[i]);
    }
    // Every time it touches the lit stand.
    onTheStand(jars[0]);
    EXPECT_EQ(g.sounds(), onTheFire[0]);
    // Leave and come back: a new laboratory with the burner out.
    g.run({"tap corridorButton", "frames 2"});
    g.world().loadSceneNow("labScene");
    g.run("frames 2");
    g.take();
    EXPECT_FALSE(lab().fire);
  }
}

TEST_F(Lab, TheWateringCanMakesThePlantGrowOnlyOnceASeedIsIn) {
  eng::GameObject& can = o("showerImage");
  eng::GameObject& seed = o("seedImage");
  eng::GameObject& pot = o("potImage");
  Vec2 canHome = can.position().xy();
  auto toThePot = [&](eng::GameObject& prop) {
    // Lowered into the pot's top and still held: a tilt lasts until it is let go.
    Vec2 p = pot.position().xy();
    g.holdVia(prop, {{prop.position().x, p.y + 2.0f}, {p.x, p.y + 2.0f}, {p.x, p.y + 0.6f}});
  };
  toThePot(can);
  EXPECT_FLOAT_EQ(can.localEuler.z, 0.f);
  EXPECT_FALSE(pot.child(0).activeSelf());
  g.dragVia(can, {canHome});  // put back beside the seed

  toThePot(seed);
  EXPECT_FLOAT_EQ(seed.localEuler.z, 45.f);
  EXPECT_TRUE(lab().seeding);
  g.run("release");
  EXPECT_FLOAT_EQ(seed.localEuler.z, 0.f);  // straight again once let go
  g.run("wait 1");
  EXPECT_FLOAT_EQ(seed.localEuler.z, 45.f);  // and tilted again as it drops into the pot

  toThePot(can);
  EXPECT_FLOAT_EQ(can.localEuler.z, 45.f);
  EXPECT_TRUE(pot.child(0).activeSelf());  // the plant
  g.run("release");
  EXPECT_FLOAT_EQ(can.localEuler.z, 0.f);
  EXPECT_TRUE(pot.child(0).activeSelf());
  g.run("wait 1");
  EXPECT_FLOAT_EQ(can.localEuler.z, 45.f);
  EXPECT_EQ(g.sounds(), Sounds{});

  // Dropped onto the pot from above, the seed tilts where it lands and stays so.
  Vec2 p = pot.position().xy();
  g.dragVia(seed, {{p.x, p.y + 2.0f}});
  g.run("wait 1");
  EXPECT_FLOAT_EQ(seed.localEuler.z, 45.f);
}

TEST_F(Lab, TheHammerHidesARockAndAllFourAreBackASecondAndAHalfLater) {
  eng::GameObject& rocks = o("rockBox");
  eng::GameObject& hammer = o("hammer");
  const float y = rocks.position().y;
  g.holdVia(hammer, {{0.35f, y}});
  g.run("move " + g.px({-0.3f, y}));  // into the rock at the end of the row
  double hit = g.world().time();
  EXPECT_FALSE(rocks.child(3).activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{"smash"});
  g.holdVia(hammer, {{-1.35f, y}});  // the next one, while the finger stays down
  g.run("release");
  EXPECT_FALSE(rocks.child(2).activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{"smash"});
  while (g.world().time() < hit + 1.4) g.run("frames 1");
  EXPECT_FALSE(rocks.child(3).activeSelf());
  g.run("wait 0.15");
  // The first hit's return shows all four, the one hit since as well.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rocks.child(i).activeSelf()) << i;
  EXPECT_EQ(rocks.childCount(), 4u);
}

// Let go over the rocks, the hammer hides only what it touches, and every rock comes back at
// its full size (a hidden rock lies flat; it used to come back flat and stay so).
TEST_F(Lab, RocksTheHammerHitsComeBackAtTheirFullSize) {
  eng::GameObject& rocks = o("rockBox");
  eng::GameObject& hammer = o("hammer");
  g.dragVia(hammer, {{-2.0f, 0.0f}, {-2.0f, -0.9f}});
  g.run("wait 0.5");
  int hidden = 0;
  for (int i = 0; i < 4; ++i) hidden += !rocks.child(i).activeSelf();
  EXPECT_GE(hidden, 1);
  EXPECT_LE(hidden, 2) << "one rock a touch, and a hammer touches two at most";
  g.run("wait 2");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rocks.child(i).activeSelf());
    EXPECT_NEAR(rocks.child(i).localScale.x, 1.f, 1e-3);
    EXPECT_NEAR(rocks.child(i).localScale.y, 1.f, 1e-3);
  }
}

// A ring taken off the toy and let go in the room is a toy where it lands, not behind the
// flasks on the bench.
TEST_F(Lab, ARingLetGoAnywhereInTheRoomStaysInSight) {
  for (eng::Vec2 at : {eng::Vec2{0.f, 0.5f}, eng::Vec2{-3.f, 2.5f}, eng::Vec2{7.f, 1.5f}}) {
    SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y));
    eng::GameObject& stack = o("stack");
    eng::GameObject* top = nullptr;
    for (eng::GameObject* k : stack.children())
      if (k->tag == "ring") top = k;
    ASSERT_NE(top, nullptr);
    eng::Ref<eng::GameObject> ring = top;
    g.dragVia(*ring, {at});
    g.run("wait 3");
    EXPECT_EQ(ring->parent(), &o("FloorProps"));
    EXPECT_EQ(toybox::check(g, *ring, true), "");
  }
}

// Four flasks let go one after another on the lit stand all rest on it, each reacting: they
// used to pile up on one another until the top one reached the banner.
TEST_F(Lab, FlasksLetGoOnTheStandDoNotPileUp) {
  lightTheBurner();
  for (const char* jar : {"purplejarImage", "pinkjarImage", "bluejarImage", "yellowjarImage"}) onTheStand(jar);
  g.run("wait 1");
  float stand = o("burnerstandImage").position().y;
  for (const char* jar : {"purplejarImage", "pinkjarImage", "bluejarImage", "yellowjarImage"}) {
    SCOPED_TRACE(jar);
    EXPECT_LT(o(jar).position().y, stand + 1.5f) << "on the stand, not on another flask";
    EXPECT_TRUE(reacting(jar));
  }
}

// Seed and can let go on the pot come to rest tilted, and the plant they grow is in sight.
TEST_F(Lab, TheSeedAndTheCanRestTiltedAndThePlantShows) {
  eng::GameObject& pot = o("potImage");
  eng::Vec2 p = pot.position().xy();
  for (const char* prop : {"seedImage", "showerImage"}) {
    g.dragVia(o(prop), {{o(prop).position().x, p.y + 2.5f}, {p.x, p.y + 2.5f}, {p.x, p.y + 0.7f}});
    g.run("wait 2");
    EXPECT_FLOAT_EQ(o(prop).localEuler.z, 45.f) << prop;
  }
  eng::GameObject& plant = pot.child(0);
  ASSERT_TRUE(plant.activeSelf());
  g.run("wait 1");  // grown
  // The share of the plant's picture that the seed and the can leave open.
  eng::WorldRect r = eng::worldRect(plant);
  int open = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      eng::Vec2 at{r.center.x + r.size.x * ((static_cast<float>(i) + 0.5f) / 10 - 0.5f),
                   r.center.y + r.size.y * ((static_cast<float>(j) + 0.5f) / 10 - 0.5f)};
      bool covered = false;
      for (const char* prop : {"seedImage", "showerImage"}) {
        eng::WorldRect q = eng::worldRect(o(prop));
        float half = std::max(q.size.x, q.size.y) * 0.5f;  // tilted: the box around it
        covered = covered || (std::fabs(at.x - q.center.x) < half && std::fabs(at.y - q.center.y) < half);
      }
      open += !covered;
    }
  EXPECT_GE(open, 60) << "of 100 points of the plant";
  EXPECT_GE(plant.localScale.y, 0.99f);
}

TEST_F(Lab, ARingGoesOntoTheToyAndAThingSettlesOnTheFloor) {
  eng::GameObject& stack = o("stack");
  eng::GameObject& ring = *stack.children().back();  // the top ring
  ASSERT_EQ(ring.tag, "ring");
  g.dragVia(ring, {{4.6f, -1.2f}, {4.3f, -2.8f}});
  g.run("wait 1");
  EXPECT_EQ(ring.parent(), &o("FloorProps"));  // on the floor beside the toy
  // Let go over the toy's base: while it is carried each move takes it back to its container.
  // (The finger holds the ring's grip, which stands on its band.)
  g.dragVia(ring, {{4.3f, -2.25f}, {3.9f, -2.35f}});
  g.run("wait 0.5");
  EXPECT_EQ(ring.parent(), &stack);

  eng::GameObject& goggles = o("goggles");
  onTheFloor(goggles);
  auto& body = goggles.req<eng::Rigidbody2D>();
  EXPECT_EQ(body.constraints(), eng::Constraints::FreezeAll);
  Vec2 landed = goggles.position().xy();
  g.run("wait 1");
  EXPECT_NEAR(goggles.position().x, landed.x, 1e-4);
  g.holdVia(goggles, {{landed.x + 0.5f, landed.y + 1.5f}});
  EXPECT_EQ(body.constraints(), eng::Constraints::FreezeRotation);  // free again once picked up
  g.run("release");
}

// Children dropped all over the three stools and the floor, where the toys under the bench and
// the things let them through.
TEST_F(Lab, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  const char* kid = "CharacterObject (3)/lab";
  g.run({"tap characterButton", "wait 0.5"});
  g.run({"drag \"" + std::string(kid) + "\" to " + g.px({4.4f, -2.5f}), "wait 1.5", "tap characterButton", "wait 0.5"});
  seats::checkDrops(g, kid, {{"stool", "labStool"}, {"stooll", "labStool (1)"}, {"stooll (1)", "labStool (2)"}});
}

TEST_F(Lab, AChildSitsOnEachStoolAndTheSpinningOneSqueaksAndSparkles) {
  struct Case {
    const char* stool;
    const char* kid;
    float scale;
    Sounds sounds;
  };
  g.run({"tap characterButton", "wait 0.5"});
  for (const Case& c : {Case{"stool", "CharacterObject/lab", 0.7f, {}},
                        Case{"stooll", "CharacterObject (1)/lab", 1.f, {}},  // her own size
                        Case{"stooll (1)", "CharacterObject (2)/lab", 0.9f, {"squeak"}}}) {
    SCOPED_TRACE(c.stool);
    eng::GameObject& kid = o(c.kid);
    Vec2 seat = o(c.stool).position().xy();
    g.dragVia(kid, {{seat.x, seat.y + 2.4f}});
    g.take();
    for (int i = 0; i < 90 && !kid.child(1).activeSelf(); ++i) g.run("frames 1");
    EXPECT_TRUE(kid.child(1).activeSelf());  // seated
    EXPECT_FALSE(kid.child(0).activeSelf());
    EXPECT_FLOAT_EQ(kid.child(1).localScale.x, c.scale);
    EXPECT_EQ(g.pref(c.kid), 3);
    EXPECT_EQ(g.sounds(), c.sounds);
  }
  auto& sparkle = o("stooll (1)").child(0).req<eng::ParticleSystem>();
  EXPECT_TRUE(sparkle.isPlaying());
  g.run("wait 1");
  EXPECT_FALSE(sparkle.isPlaying());  // a sparkle, not a fountain
}

// Every control and every prop, with the door open and closed, takes a whole fingertip.
TEST_F(Lab, EveryTargetIsBigEnoughForAFinger) {
  g.run("wait 1");  // the panel's button has popped in
  auto all = play::targets(g);
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
  // The door, its way through, the light, the tap, the hot plate, the way back, the panel's
  // button; the lighter, four flasks, three things, the seed, the can, four rings, the hammer.
  EXPECT_GE(all.size(), 22u);
  g.run("tap " + g.px({o("closedoorButton").position().x, 1.4f}));
  EXPECT_EQ(play::tooSmallForAFinger(play::targets(g)), std::vector<std::string>{});
}

}  // namespace
