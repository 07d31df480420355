// The swing's pendulum: the order of its two limit tests on the quaternion's z, the start in
// the positive direction, and the angular velocity written again every frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/physics/Physics.h"
#include "game/Game.h"
#include "game_world.h"
#include "game/anim/PendulumScript.h"

namespace {

using game::PendulumScript;

struct Pendulum : GameWorld {
  Pendulum() : GameWorld("Swing") {}
  // A kinematic swing turned to `deg`, with its limits, started.
  PendulumScript& swing(float deg, float left, float right, float speed = 90) {
    eng::GameObject& o = w->create("swing");
    o.setActive(false);
    o.localEuler.z = deg;
    o.add<eng::Rigidbody2D>().setBodyType(eng::BodyType::Kinematic);
    auto& p = o.add<PendulumScript>();
    p.moveSpeed = speed;
    p.leftangle = left;
    p.rightangle = right;
    o.setActive(true);
    w->runFrames(1);
    return p;
  }
  static float z(const PendulumScript& p) { return p.gameObject().rotation().z; }
  static float spin(const PendulumScript& p) { return p.gameObject().req<eng::Rigidbody2D>().angularVelocity(); }
};

const float kLimit = std::sin(15 * eng::kDegToRad);  // stands for 30 degrees either way

TEST_F(Pendulum, StartedBelowTheLeftLimitItTurnsPositiveUntilItPassesTheRight) {
  PendulumScript& p = swing(-70, -kLimit, kLimit);
  ASSERT_LT(z(p), -kLimit);
  int frames = 0;
  while (z(p) <= kLimit && frames++ < 600) {
    EXPECT_TRUE(p.turningPositive());
    EXPECT_FLOAT_EQ(spin(p), 90);
    w->runFrames(1);
  }
  ASSERT_GT(z(p), kLimit) << "it reached the right limit";
  // Within a frame of passing it, it turns back.
  w->runFrames(1);
  EXPECT_FALSE(p.turningPositive());
  EXPECT_FLOAT_EQ(spin(p), -90);
  // And back again past the left one, for as long as it runs.
  float lo = 1;
  for (int f = 0; f < 240; ++f, w->runFrames(1)) lo = std::min(lo, z(p));
  EXPECT_NEAR(lo, -kLimit, 0.03f);
}

TEST_F(Pendulum, TheTwoTestsRunInOrderSoWithReversedLimitsTheSecondWins) {
  struct Case {
    float deg;          // where the swing stands (it cannot move: speed 0)
    float left, right;  // limits on z
    bool positive;      // the direction after a frame
  };
  const Case cases[] = {
      {0, 0.3f, -0.3f, true},      // both tests hold: the second wins
      {80, 0.3f, -0.3f, false},    // only the first holds (z above both)
      {-80, 0.3f, -0.3f, true},    // only the second holds
      {0, -kLimit, kLimit, true},  // between the limits: the start direction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.deg) + " degrees, limits " + std::to_string(c.left) + " and " +
                 std::to_string(c.right));
    PendulumScript& p = swing(c.deg, c.left, c.right, 0);
    w->runFrames(2);
    EXPECT_EQ(p.turningPositive(), c.positive);
    w->destroy(p.gameObject());
    w->runFrames(1);
  }
  // Exactly on a limit: nothing changes, whichever way it was turning.
  PendulumScript& p = swing(20, -kLimit, kLimit, 0);
  p.rightangle = z(p);
  w->runFrames(2);
  EXPECT_TRUE(p.turningPositive());
  p.gameObject().localEuler.z = 80;
  w->runFrames(1);
  ASSERT_FALSE(p.turningPositive());
  p.leftangle = z(p);
  p.rightangle = 1;
  w->runFrames(2);
  EXPECT_FALSE(p.turningPositive());
}

TEST_F(Pendulum, TheAngularVelocityIsWrittenAgainEveryFrame) {
  PendulumScript& p = swing(0, -kLimit, kLimit, 40);
  auto& body = p.gameObject().req<eng::Rigidbody2D>();
  body.setAngularVelocity(-500);
  w->runFrames(1);
  EXPECT_FLOAT_EQ(body.angularVelocity(), 40);
  // Turning the object by hand past a limit turns the swing back at once.
  p.gameObject().localEuler.z = 50;
  w->runFrames(1);
  EXPECT_FALSE(p.turningPositive());
  EXPECT_FLOAT_EQ(body.angularVelocity(), -40);
}

}  // namespace
