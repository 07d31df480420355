/*
 * Keeps a body's settings and motion in two places: the members, which exist from the start, and
 * the live Box2D body reached through rec_. Setters write the member first and then pass the
 * component to the physics system if it is registered, so a value set earlier waits in the member.
 * Getters for motion and position prefer the live body and fall back to the member or the object.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"

namespace eng {

Rigidbody2D::~Rigidbody2D() {
  if (sys_) sys_->remove(*this);
}

// Both velocities are refreshed together, so a setter that then overwrites one does not hand over
// a stale value for the other. Without a body the members stay as they are.
void Rigidbody2D::pull() {
  if (!rec_ || !rec_->body) return;
  b2Vec2 v = rec_->body->GetLinearVelocity();
  velocity_ = {v.x, v.y};
  // Box2D turns in radians: pi rad/s becomes 180 here.
  angularVelocity_ = rec_->body->GetAngularVelocity() / kDegToRad;
}

void Rigidbody2D::fields(Fields& f) {
  // Scene data and copies fill a body before it exists; its motion is mirrored here after
  // every step, so dumps and copies see the live values.
  f.enumOf("bodyType", type_, {{"dynamic", 0}, {"kinematic", 1}, {"static", 2}});
  f.field("gravityScale", gravityScale_);
  f.field("freezePositionX", freezeX_);
  f.field("freezePositionY", freezeY_);
  f.field("freezeRotation", freezeRot_);
  f.field("angularVelocity", angularVelocity_);
  f.field("mass", mass_);
  f.field("sweptMoves", sweptMoves_);
}

void Rigidbody2D::onEnable() { physicsOf(world()).add(*this); }
void Rigidbody2D::onDisable() {
  if (sys_) sys_->remove(*this);
}
void Rigidbody2D::onDestroy() {
  if (sys_) sys_->remove(*this);
}

void Rigidbody2D::setBodyType(BodyType t) {
  if (t == type_) return;
  type_ = t;
  if (sys_) sys_->applySettings(*this);
}

void Rigidbody2D::setGravityScale(float s) {
  if (s == gravityScale_) return;
  gravityScale_ = s;
  if (sys_) sys_->applySettings(*this);
}

// Replaces the whole set instead of adding to it: passing FreezeRotation alone releases X and Y,
// while FreezePosition (3 = 1 | 2) sets both.
void Rigidbody2D::setConstraints(Constraints c) {
  freezeX_ = hasAll(c, Constraints::FreezePositionX);
  freezeY_ = hasAll(c, Constraints::FreezePositionY);
  freezeRot_ = hasAll(c, Constraints::FreezeRotation);
  if (sys_) sys_->applySettings(*this);
}

Constraints Rigidbody2D::constraints() const {
  Constraints c = Constraints::None;
  if (freezeX_) c = c | Constraints::FreezePositionX;
  if (freezeY_) c = c | Constraints::FreezePositionY;
  if (freezeRot_) c = c | Constraints::FreezeRotation;
  return c;
}

void Rigidbody2D::setAngularVelocity(float degPerSec) {
  pull();  // the linear motion carries on
  angularVelocity_ = degPerSec;
  if (sys_) sys_->applyVelocity(*this);
}

float Rigidbody2D::angularVelocity() const {
  if (rec_ && rec_->body) return rec_->body->GetAngularVelocity() / kDegToRad;
  return angularVelocity_;
}

Vec2 Rigidbody2D::velocity() const {
  if (rec_ && rec_->body) {
    b2Vec2 v = rec_->body->GetLinearVelocity();
    return {v.x, v.y};
  }
  return velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
  pull();  // the turning carries on
  velocity_ = v;
  if (sys_) sys_->applyVelocity(*this);
}

float Rigidbody2D::mass() const {
  // Tested before the body, so a frozen body reports the mass stored in its record.
  if (rec_ && rec_->island) return rec_->frozenMass;
  // Box2D gives static and kinematic bodies a mass of 0, so those report the mass that was set.
  if (rec_ && rec_->body && type_ == BodyType::Dynamic) return rec_->body->GetMass();
  return mass_;
}

void Rigidbody2D::setMass(float m) {
  // A negative mass becomes 0, which means the mass comes from the shapes.
  mass_ = m < 0 ? 0 : m;
  if (sys_) sys_->applySettings(*this);
}

Vec2 Rigidbody2D::position() const {
  if (rec_ && rec_->body) {
    b2Vec2 p = rec_->body->GetPosition();
    return {p.x, p.y};
  }
  return gameObject().position().xy();
}

bool Rigidbody2D::simulated() const { return rec_ && rec_->body; }
bool Rigidbody2D::sleeping() const { return rec_ && rec_->body && (rec_->island || !rec_->body->IsAwake()); }

void Rigidbody2D::setSweptMoves(bool on) {
  // Must come before the flag changes; a repeated off sweeps nothing.
  if (sweptMoves_ && !on && sys_) sys_->sweepPendingMove(*this);
  sweptMoves_ = on;
}

float Rigidbody2D::liftClear(float maxRise) { return sys_ ? sys_->liftClear(*this, maxRise) : 0.f; }

}  // namespace eng
