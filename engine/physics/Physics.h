#pragma once
// The engine's 2D physics: bodies, colliders, contacts. registerPhysics makes the component
// types known to scene data and adds the physics system to the world.
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

class World;

// Registers Rigidbody2D, BoxCollider2D, CircleCollider2D, PolygonCollider2D and
// TroughCollider2D and adds the PhysicsSystem; calling it again changes nothing.
void registerPhysics(World& world);

}  // namespace eng
