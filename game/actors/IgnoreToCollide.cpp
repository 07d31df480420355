/*
 * On contact with a layer 6 object, turns off collision between its first collider and this
 * object's.
 */
#include "game/actors/IgnoreToCollide.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace game {

void IgnoreToCollide::onCollisionEnter2D(const eng::Collision2D& c) {
  if (c.other->layer == 6) eng::ignoreCollision(eng::firstCollider(*c.other), eng::firstCollider(gameObject()));
}

}  // namespace game
