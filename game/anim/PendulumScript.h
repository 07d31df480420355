#pragma once
// Keeps its object swinging to and fro by itself: each frame the direction is tested against
// two limits and the body's angular velocity is written again. The limits are compared with
// the z component of the object's rotation quaternion (sin of half the angle), not with an
// angle: a limit L stands for 2 asin(L). Nothing wraps rotations beyond +-180 degrees.
#include "engine/core/Component.h"

namespace eng {
class Rigidbody2D;
}

namespace game {

class PendulumScript : public eng::Component {
  LS_COMPONENT(PendulumScript)
 public:
  float moveSpeed = 0;   // degrees per second
  float leftangle = 0;   // lower limit of the quaternion's z
  float rightangle = 0;  // upper limit, same unit

  void fields(eng::Fields& f) override;
  void privateState(eng::Fields& f) override;
  void start() override;
  void update() override;

  void Move();
  void changeMoveDir();
  bool turningPositive() const { return movingClockwise; }

 private:
  eng::Ref<eng::Rigidbody2D> rb;
  bool movingClockwise = false;  // true turns the positive way (counter-clockwise on screen)
};

}  // namespace game
