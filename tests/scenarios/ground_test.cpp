// The sports ground from its real scene file, played through the input path: the balls, the
// swing that swings by itself, the seats and rides, the slide, and the way back.
#include <algorithm>
#include <cmath>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "game/anim/PendulumScript.h"
#include "play.h"
#include "room_table.h"
#include "targets.h"
#include "seats.h"

namespace {

using play::Sounds;

const char* kKid = "CharacterObject/ground";
constexpr auto px = &play::Game::px;

// Into the ground with the first child out of the panel, standing on the floor, panel shut.
struct Ground : ::testing::Test {
  play::Game g{"groundScene"};
  void SetUp() override {
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
    out(kKid, {-5.5f, -2.5f});
    g.run({"tap characterButton", "wait 0.5"});
    g.take();
  }
  void out(const std::string& kid, eng::Vec2 to) {
    g.run("drag \"" + kid + "\" to " + px(to));
    g.run("wait 1.5");
  }
  eng::Rigidbody2D& body(const std::string& name) { return g.comp<eng::Rigidbody2D>(name); }
};

TEST_F(Ground, ABallBouncesOnTheFirstTapAndStopsDeadOnTheSecondForGood) {
  using eng::Constraints;
  eng::GameObject& ball = g.obj("ballImage");
  eng::Vec2 start = ball.position().xy();
  EXPECT_EQ(body("ballImage").gravityScale(), 0.f);
  g.run({"tap ballImage", "wait 0.4"});
  EXPECT_EQ(body("ballImage").gravityScale(), 2.f);
  EXPECT_LT(ball.position().y, start.y - 0.5f) << "it falls";
  EXPECT_EQ(g.sounds(), Sounds{});  // the toggle itself is silent; the picture squashes
  // Wherever it is when tapped again, it stays there.
  eng::Vec2 stopped = eng::worldToScreen(ball.position().xy());
  g.run("tap " + std::to_string(stopped.x) + " " + std::to_string(stopped.y));
  eng::Vec2 at = ball.position().xy();
  EXPECT_EQ(body("ballImage").gravityScale(), 0.f);
  EXPECT_EQ(body("ballImage").constraints(), Constraints::FreezeAll);
  g.run({"wait 1", "tap ballImage", "wait 1"});
  EXPECT_EQ(body("ballImage").gravityScale(), 2.f);
  EXPECT_NEAR(ball.position().x, at.x, 1e-3);
  EXPECT_NEAR(ball.position().y, at.y, 1e-3) << "a third tap does not free it";
  // The other two never moved.
  for (const char* other : {"ballImage (1)", "ballImage (2)"}) {
    EXPECT_EQ(body(other).gravityScale(), 0.f) << other;
    EXPECT_EQ(body(other).velocity().length(), 0.f) << other;
  }
}

TEST_F(Ground, EachBallAnswersToItsOwnNameAndFlag) {
  using namespace play::table;
  play::playRows(
      g, "groundScript",
      {
          {"", {}, {flag("bounce", false), flag("bounce1", false), flag("bounce2", false)}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}, {"wait 0.5"}},
          {"ballImage (1)", {"anim squash"}, {flag("bounce", false), flag("bounce1", true), flag("bounce2", false)}},
          {"ballImage (2)", {"anim squash"}, {flag("bounce", false), flag("bounce1", true), flag("bounce2", true)}},
      });
  EXPECT_EQ(body("ballImage").gravityScale(), 0.f);
  EXPECT_EQ(body("ballImage (1)").gravityScale(), 2.f);
}

// A ball is a prop tagged "ball": each landing on the floor, bounces too, plays its sound.
TEST_F(Ground, ABallSoundsEachTimeItLandsOnTheFloor) {
  eng::GameObject& ball = g.obj("ballImage (2)");
  g.run("tap \"ballImage (2)\"");
  int landings = 0;
  bool rising = false;
  for (int f = 0; f < 60 * 3; ++f) {
    g.run("frames 1");
    float v = body("ballImage (2)").velocity().y;
    if (!rising && v > 0.5f && ball.position().y < -2.0f) ++landings;  // it turned upwards low down
    rising = v > 0.5f ? true : v < -0.5f ? false : rising;
  }
  std::vector<std::string> sounds = g.sounds();
  EXPECT_GE(landings, 2) << "it bounces";
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ball"), landings);
  EXPECT_EQ(sounds.size(), static_cast<size_t>(landings)) << "nothing else sounds";
}

// Each ball tapped falls to the ground (none stays up on the slide), sounds as it lands and
// bounces, and then lies still and silent: resting balls used to hop and clatter for ever.
TEST_F(Ground, TappedBallsLandOnTheGroundAndComeToRestSilently) {
  const char* balls[] = {"ballImage", "ballImage (1)", "ballImage (2)"};
  for (const char* b : balls) g.run(std::string("tap \"") + b + "\"");
  g.run("wait 10");
  std::vector<std::string> landing = g.sounds();
  EXPECT_GE(std::count(landing.begin(), landing.end(), "ball"), 3) << "each lands with a sound";
  const float floorTop = g.obj("indoorfloorCollider").position().y + g.obj("indoorfloorCollider").size.y / 2;
  for (const char* b : balls) {
    SCOPED_TRACE(b);
    EXPECT_LT(g.obj(b).position().y, floorTop + 1.f) << "on the ground";
    EXPECT_LT(body(b).velocity().length(), 0.05f) << "at rest";
  }
  g.run("wait 20");
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Ground, AFrozenBallIsFreedByADragAndFallsWhereItIsLetGo) {
  g.run({"tap ballImage", "wait 0.2", "tap ballImage"});
  ASSERT_EQ(body("ballImage").constraints(), eng::Constraints::FreezeAll);
  g.run("drag ballImage to " + px({5.6f, 2.0f}));
  EXPECT_EQ(body("ballImage").constraints(), eng::Constraints::FreezeRotation);
  EXPECT_EQ(body("ballImage").gravityScale(), 2.f);
  g.run("wait 0.5");
  EXPECT_LT(g.obj("ballImage").position().y, 1.0f);
}

TEST_F(Ground, TheSwingSwingsToAndFroBetweenItsLimits) {
  auto& swing = g.comp<game::PendulumScript>("swing");
  eng::GameObject& o = g.obj("swing");
  float lo = 1, hi = -1;
  int turns = 0;
  bool was = swing.turningPositive();
  for (int f = 0; f < 60 * 6; ++f) {
    g.run("frames 1");
    float z = o.rotation().z;
    lo = std::min(lo, z), hi = std::max(hi, z);
    turns += swing.turningPositive() != was;
    was = swing.turningPositive();
    EXPECT_FLOAT_EQ(o.req<eng::Rigidbody2D>().angularVelocity(), was ? swing.moveSpeed : -swing.moveSpeed);
  }
  EXPECT_GE(turns, 3);
  EXPECT_NEAR(hi, swing.rightangle, 0.02f);
  EXPECT_NEAR(lo, swing.leftangle, 0.02f);
}

TEST_F(Ground, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  seats::checkDrops(g, kKid,
                    {{"benchCollider", "benchCollider"}, {"horseObject", "carouselHorse"}, {"planeObject", "plane"}},
                    {"slidelyer"});
}

TEST_F(Ground, OnTheSlideSheSitsAtTheTopAndASecondLaterSlidesDown) {
  eng::GameObject& kid = g.obj(kKid);
  eng::GameObject& slide = g.obj("slidelyer");
  g.run("drag \"" + std::string(kKid) + "\" to " + px({-1.6f, 1.2f}));
  int waited = 0;
  while (g.pref(kKid) != 3 && waited++ < 60) g.run("frames 1");
  ASSERT_EQ(g.pref(kKid), 3);
  EXPECT_TRUE(kid.child(1).activeSelf());
  EXPECT_FLOAT_EQ(kid.child(1).localScale.x, 0.6f);
  float top = kid.position().y;
  EXPECT_GT(top, 0.0f) << "at the top";
  g.run("wait 0.9");
  EXPECT_TRUE(slide.req<eng::BoxCollider2D>().enabled());
  g.run("wait 0.2");
  EXPECT_FALSE(slide.req<eng::BoxCollider2D>().enabled());
  g.run("wait 2.5");
  EXPECT_LT(kid.position().y, -3.0f) << "down at the bottom";
  EXPECT_GT(kid.position().x, 1.2f) << "past the end of the chute";
  EXPECT_EQ(g.pref(kKid), 3);
  // The top stays open: the next child let go there slides down at once.
  g.run("drag \"CharacterObject (1)/ground\" to " + px({-1.6f, 1.2f}));
  EXPECT_FALSE(slide.req<eng::BoxCollider2D>().enabled());
}

// One after another down the slide: each ends at its foot beside the ones before, every face seen.
TEST_F(Ground, ChildrenDownTheSlideOneAfterAnotherEndApartAtItsFoot) {
  const std::vector<std::string> kids = {kKid, "CharacterObject (1)/ground", "CharacterObject (2)/ground"};
  // Out of the panel first, under the swing: a child at the slide's foot stands in front of the
  // open panel.
  g.run({"tap characterButton", "wait 0.5"});
  out(kids[1], {-4.2f, -2.5f});
  out(kids[2], {-3.2f, -2.5f});
  g.run({"tap characterButton", "wait 0.5"});
  for (size_t i = 0; i < kids.size(); ++i) {
    SCOPED_TRACE(kids[i]);
    g.run("drag \"" + kids[i] + "\" to " + px({-1.6f, 1.2f}));
    g.run("wait 4");
    eng::GameObject& k = g.obj(kids[i]);
    ASSERT_LT(k.position().y, -3.0f) << "down at the bottom";
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(seats::facesOverlap(k, g.obj(kids[j])))
          << "at x " << k.position().x << ", " << kids[j] << " at x " << g.obj(kids[j]).position().x;
  }
}

TEST_F(Ground, TheWayBackLeadsToTheSchoolFrontAtOnce) {
  g.run({"tap outdoorButton", "frames 1"});
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_EQ(g.scene(), "outdoorScene");
}

// Every control and every thing a child can drag is at least 80 x 80 canvas pixels.
TEST_F(Ground, EveryTargetIsBigEnoughForAFinger) {
  g.run({"tap characterButton", "wait 0.5"});  // the children in the panel too
  std::vector<play::Target> all = play::targets(g);
  EXPECT_EQ(play::controls(all), 5);  // three balls, the way back, panel button
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
}

}  // namespace
