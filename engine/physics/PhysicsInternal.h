#pragma once
// What the physics system keeps per body and per collider. Private to engine/physics: the
// only place besides the .cpp files that sees Box2D.
#include <box2d/box2d.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class GameObject;
class Rigidbody2D;
class Collider2D;
struct BodyRecord;
struct ColliderRecord;
struct FrozenIsland;

// In the order they were enabled; a record knows its own place, so leaving costs no search.
using BodyList = std::list<std::unique_ptr<BodyRecord>>;
using ColliderList = std::list<std::unique_ptr<ColliderRecord>>;

struct BodyRecord {
  Rigidbody2D* rb = nullptr;
  b2Body* body = nullptr;
  b2Joint* joint = nullptr;  // holds frozen position axes against the ground
  unsigned constraints = 0;  // as applied to the body
  b2Vec2 anchor{0, 0};       // where the frozen axes hold the body
  Vec2 objPos;               // the object's world pose as physics last saw or wrote it
  float objDeg = 0;
  b2Vec2 bodyPos{0, 0};  // the body's pose when physics last synced the object
  float bodyAngle = 0;
  float massApplied = -1;  // the mass setting last applied
  bool fixturesChanged = false;
  // The body's shape as continuous collision sees it: its thinnest side, and how far its
  // shapes reach from its centre of mass (from the fixtures, when they change).
  float thinnest = 0, reach = 0;
  bool awakeWhenPulled = true;  // whether the body was awake when its motion was last mirrored
  // Where a hand-moved body was before this sync's move, for sweeping the way between.
  bool moved = false;
  b2Vec2 movedFrom{0, 0};
  float movedFromAngle = 0;
  BodyList::iterator place;
  std::vector<ColliderRecord*> owned;  // the colliders whose owner this is
  float handSpeed = 0;                 // the speed of that move, until the step after it
  // The object's own position and turn when objPos and objDeg were last taken from it, kept
  // only for an object without a parent (whose world pose they are): the same fields again
  // mean nothing moved it, without working out its world pose.
  bool rootPose = false;
  Vec2 rawPos;
  float rawDeg = 0;
  // Taken out of the step with the rest of its island while they all sleep and nothing is
  // near (static in the simulation meanwhile): see PhysicsSystem::setFreezing.
  FrozenIsland* island = nullptr;
  float frozenMass = 0;
  size_t watch = 0;       // its place among the frozen bodies checked each sync
  long asleepSince = -1;  // the step it was first seen asleep (while freezing applies)
  long mark = -1;         // the last freeze attempt that took it in
};

// The static body that carries the colliders of an object that belongs to no body.
struct HolderRecord {
  GameObject* obj = nullptr;
  b2Body* body = nullptr;
  Vec2 objPos;
  float objDeg = 0;
  int users = 0;
  long checked = -1;  // sync round of the last move check
};

struct ColliderRecord {
  Collider2D* col = nullptr;
  uint64_t id = 0;
  b2Body* body = nullptr;  // the body carrying the fixtures
  HolderRecord* holder = nullptr;
  BodyRecord* owner = nullptr;
  std::vector<b2Fixture*> fixtures;
  // What the fixtures were built from, in the body's frame.
  bool built = false;
  bool circle = false, trigger = false;
  float radius = 0, friction = 0, bounce = 0;
  std::vector<b2Vec2> points;
  bool outside = false;  // too large or too far to simulate (reported once)
  ColliderList::iterator place;
  uint64_t enabledAs = 0;  // rises with each collider that joins: the list's order
  // A collider on its body's own object, without a parent, built from these: the same again
  // means the same shape in the body's frame, wherever the body is.
  bool reusable = false;
  uint64_t changes = 0;  // the collider's change count
  Vec2 rawScale, rawSize;
};

}  // namespace eng
