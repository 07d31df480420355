/*
 * Describes collision shapes to the physics system. A collider is added to its world's system when
 * enabled and removed when disabled or destroyed, and the body it belongs to is found by walking
 * up the object tree. Each shape's outline refills the given Outline, either as a circle with
 * centre and radius or as a list of corner points, in the object's own units with the offset
 * applied. Box, circle and polygon fall back to the object's size when their own is unset.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

namespace {
// Atomic, so colliders constructed on different threads still get distinct ids; the first is 1.
std::atomic<uint64_t> nextColliderId{0};

// Appends the corners counter-clockwise from the lower left.
void rectCorners(Vec2 size, Vec2 offset, std::vector<Vec2>& out) {
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  out.push_back({offset.x - hx, offset.y - hy});
  out.push_back({offset.x + hx, offset.y - hy});
  out.push_back({offset.x + hx, offset.y + hy});
  out.push_back({offset.x - hx, offset.y + hy});
}
}  // namespace

Collider2D::Collider2D() : physId_(++nextColliderId) {}

Collider2D::~Collider2D() {
  // Removal is tried on disable, on destroy and here, so whichever way the collider ends, a system
  // it still points to is told.
  if (sys_) sys_->remove(*this);
}

void Collider2D::fields(Fields& f) {
  ++changes_;  // read or written: either way the shape is looked at afresh
  f.field("isTrigger", trigger_);
  f.field("offset", offset_);
  f.field("friction", friction_);
  f.field("bounciness", bounciness_);
  f.field("category", category_);
  f.field("mask", mask_);
  f.field("pushes", pushes_);
}

void Collider2D::onEnable() { physicsOf(world()).add(*this); }
void Collider2D::onDisable() {
  if (sys_) sys_->remove(*this);
}
void Collider2D::onDestroy() {
  if (sys_) sys_->remove(*this);
}

// The nearest usable body wins, starting with the collider's own object. A disabled one is passed
// over and the search goes on to the parents.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  for (GameObject* o = &gameObject(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->alive() && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

GameObject& Collider2D::bodyObject() const {
  Rigidbody2D* rb = attachedRigidbody();
  return rb ? rb->gameObject() : gameObject();
}

void BoxCollider2D::fields(Fields& f) {
  Collider2D::fields(f);
  f.field("size", size_);
  // [0, 0] takes the object's size; a negative side is broken data.
  f.limit("size", std::min(size_.x, size_.y), 0, 1e6);
}

void BoxCollider2D::outline(Outline& out) const {
  out.circle = false;
  out.points.clear();
  // Only exactly [0, 0] falls back; a size of [0, 2] is used as given.
  rectCorners(size_ == Vec2{0, 0} ? gameObject().size : size_, offset_, out.points);
}

void CircleCollider2D::fields(Fields& f) {
  Collider2D::fields(f);
  f.field("radius", radius_);
  f.limit("radius", radius_, 0, 1e6);  // 0 takes it from the object's size
}

void CircleCollider2D::outline(Outline& out) const {
  out.circle = true;
  out.points.clear();
  out.center = offset_;
  Vec2 s = gameObject().size;
  // The fallback circle fits inside the object: a 2 by 3 object gives radius 1.
  out.radius = radius_ > 0 ? radius_ : std::min(s.x, s.y) * 0.5f;
}

void PolygonCollider2D::fields(Fields& f) {
  Collider2D::fields(f);
  f.field("points", points_);
}

void PolygonCollider2D::outline(Outline& out) const {
  out.circle = false;
  out.points.clear();
  if (points_.empty()) {
    rectCorners(gameObject().size, offset_, out.points);
    return;
  }
  // warned_ limits the message to once per collider, however often the outline is asked for.
  if (points_.size() % 2 && !warned_) {
    warned_ = true;
    log::error("PolygonCollider2D on \"" + gameObject().name + "\": \"points\" holds " +
               std::to_string(points_.size()) + " numbers, not x, y pairs; the last one is ignored");
  }
  // The bound skips an unpaired last number: 7 numbers give 3 points.
  for (size_t i = 0; i + 1 < points_.size(); i += 2)
    out.points.push_back({points_[i] + offset_.x, points_[i + 1] + offset_.y});
}

void TroughCollider2D::fields(Fields& f) {
  Collider2D::fields(f);
  f.field("width", width);
  f.field("hollows", hollows);
  f.field("floor", floor);
  f.field("slope", slope);
  f.field("thickness", thickness);
}

void TroughCollider2D::outline(Outline& out) const {
  out.circle = false;
  out.points.clear();
  int n = std::max(1, hollows);
  // Worked example: width 4, 2 hollows, floor 1 and slope 45 give cell 2, flat 1 and rise 0.5. The
  // top runs (-2, 0.5), (-1.5, 0), (-0.5, 0), (0, 0.5), (0.5, 0), (1.5, 0), (2, 0.5) before the
  // offset.
  float cell = width / static_cast<float>(n);
  float flat = std::clamp(floor, 0.f, cell);
  // Capping the slope at 85 degrees keeps the tangent, and so the rim height, finite.
  float rise = 0.5f * (cell - flat) * std::tan(std::clamp(slope, 0.f, 85.f) * kDegToRad);
  float left = -0.5f * width;
  Vec2 o = offset_;
  // Along the top from left to right (rim, floor, floor, rim, ...), then back under the floors.
  for (int i = 0; i < n; ++i) {
    float x = left + cell * static_cast<float>(i);
    // Only the first hollow adds its left rim; later ones share the right rim of the one before,
    // which avoids duplicate points.
    if (i == 0) out.points.push_back({o.x + x, o.y + rise});
    out.points.push_back({o.x + x + 0.5f * (cell - flat), o.y});
    out.points.push_back({o.x + x + 0.5f * (cell + flat), o.y});
    out.points.push_back({o.x + x + cell, o.y + rise});
  }
  // Right end first, so the outline closes without crossing itself.
  out.points.push_back({o.x - left, o.y - thickness});
  out.points.push_back({o.x + left, o.y - thickness});
}

Collider2D& firstCollider(GameObject& obj) {
  if (Collider2D* c = obj.get<Collider2D>()) return *c;
  missing("no 2D collider on \"" + obj.name + "\"");
}

void ignoreCollision(Collider2D& a, Collider2D& b, bool ignore) { physicsOf(a.world()).setIgnored(a, b, ignore); }

}  // namespace eng
