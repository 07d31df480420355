#pragma once
// Owns the 2D simulation. Each frame it runs as many fixed steps of World::fixedDeltaTime as
// the game clock has made due, so the simulation does not depend on the frame rate. Around
// each step:
//   before: bodies and colliders created, re-attached or reshaped as the hierarchy says; bodies
//           whose objects were moved from outside (by hand, re-parenting, animation) are
//           teleported there, and those with swept moves have the way there swept for
//           contacts that began and ended on it
//   after:  moving bodies write their position and rotation back to their objects (z kept),
//           then contact-begin and trigger-enter callbacks are delivered
#include <cstddef>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace eng {

class Rigidbody2D;
class Collider2D;

class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;

  // Called once a frame with the frame's time; steps as many fixed steps as are due.
  void fixedStep(float dt) override;
  void onSceneUnloading() override;

  // One fixed step now, callbacks included (tests, benchmarks).
  void stepOnce();
  long stepCount() const;
  // World units per second squared; (0, -9.81) by default, y up.
  Vec2 gravity() const;
  void setGravity(Vec2 g);

  // A big world's piles cost nothing while they sleep: once the simulation holds at least
  // `fromBodies` bodies, an island of dynamic bodies asleep for `afterSeconds` with nothing
  // awake beside it leaves the step until anything comes near or game code touches one of
  // them; then it is back as it was, asleep. On by default from 1000 bodies, after 2 s.
  void setFreezing(size_t fromBodies, float afterSeconds);
  size_t frozenBodyCount() const;

  void setIgnored(Collider2D& a, Collider2D& b, bool ignore);
  bool ignored(const Collider2D& a, const Collider2D& b) const;
  // Bodies in the simulation: one per simulated Rigidbody2D and one per object whose colliders
  // belong to no body.
  size_t bodyCount() const;

  // Used by the components.
  void add(Rigidbody2D& rb);
  void remove(Rigidbody2D& rb);
  void add(Collider2D& c);
  void remove(Collider2D& c);
  void applySettings(Rigidbody2D& rb);              // type, gravity, constraints, mass changed
  void applyVelocity(Rigidbody2D& rb);              // velocity or angular velocity set
  float liftClear(Rigidbody2D& rb, float maxRise);  // see Rigidbody2D::liftClear
  void sweepPendingMove(Rigidbody2D& rb);           // see Rigidbody2D::setSweptMoves

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The world's physics system, added (with the components registered) if it has none yet.
PhysicsSystem& physicsOf(World& world);

}  // namespace eng
