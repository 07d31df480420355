#include "game/anim/PendulumScript.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

void PendulumScript::fields(eng::Fields& f) {
  f.field("moveSpeed", moveSpeed);
  f.field("leftangle", leftangle);
  f.field("rightangle", rightangle);
}

void PendulumScript::privateState(eng::Fields& f) { f.field("movingClockwise", movingClockwise); }

void PendulumScript::start() {
  rb = &gameObject().req<eng::Rigidbody2D>();
  movingClockwise = true;
}

void PendulumScript::update() { Move(); }

// Written every frame, so whatever the physics did to the turn since is overridden.
void PendulumScript::Move() {
  changeMoveDir();
  rb->setAngularVelocity(movingClockwise ? moveSpeed : -moveSpeed);
}

// Both tests run, in this order: with the limits reversed the second wins.
void PendulumScript::changeMoveDir() {
  if (gameObject().rotation().z > rightangle) movingClockwise = false;
  if (gameObject().rotation().z < leftangle) movingClockwise = true;
}

}  // namespace game
