#pragma once
// 2D colliders. A collider belongs to the nearest enabled Rigidbody2D on its object or above
// it in the hierarchy and moves with that body; a collider with no body above it is a static
// shape that follows its own object. Shapes are given in the object's local space and follow
// its world position, rotation and scale.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class PhysicsSystem;
class Rigidbody2D;
struct ColliderRecord;

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;
  // isTrigger, offset, friction, bounciness (and the shape's own fields in subclasses).
  void fields(Fields& f) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // A trigger reports overlaps (onTriggerEnter2D) and blocks nothing.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool on) { trigger_ = on, ++changes_; }
  Vec2 offset() const { return offset_; }  // in the object's local space
  float friction() const { return friction_; }
  void setFriction(float f) { friction_ = f, ++changes_; }
  float bounciness() const { return bounciness_; }
  // Collision filtering by bits: two colliders meet only when each one's mask has a bit of
  // the other's category (scene fields "category" and "mask"; by default everything meets).
  // Read when the collider is built.
  int category() const { return category_; }
  int mask() const { return mask_; }
  // A collider that does not push (scene field "pushes": false) still has its contacts begin
  // as collisions, but nothing it touches is moved by it, nor it by them: a figure's body that
  // a prop can touch without shoving her off her seat.
  bool pushes() const { return pushes_; }
  void setPushes(bool on) { pushes_ = on; }

  // The enabled body this collider belongs to, or nullptr.
  Rigidbody2D* attachedRigidbody() const;
  // The object a contact names for this collider: its body's object, or its own object
  // when it belongs to no body.
  GameObject& bodyObject() const;

  // The outline in the object's local space, offset included, before the object's transform.
  struct Outline {
    bool circle = false;
    std::vector<Vec2> points;  // boxes and polygons
    Vec2 center;               // circles
    float radius = 0;
  };
  virtual void outline(Outline& out) const = 0;
  // Rises with every change through a setter or the fields, so physics can tell cheaply that a
  // resting shape is as it was built. False for a collider whose shape fields are public.
  virtual bool countsChanges() const { return true; }
  uint64_t changes() const { return changes_; }

 protected:
  uint64_t changes_ = 0;
  bool trigger_ = false;
  Vec2 offset_;
  float friction_ = 0.4f;
  float bounciness_ = 0.f;
  int category_ = 1;
  int mask_ = 0xFFFF;
  bool pushes_ = true;

 private:
  friend class PhysicsSystem;
  uint64_t physId_;               // names the collider in ignored pairs and contact bookkeeping
  PhysicsSystem* sys_ = nullptr;  // set while registered
  ColliderRecord* rec_ = nullptr;
};

class BoxCollider2D : public Collider2D {
  LS_COMPONENT(BoxCollider2D)

 public:
  void fields(Fields& f) override;  // + size
  // World units at scale 1; (0, 0) uses the object's rect size.
  Vec2 size() const { return size_; }
  void setSize(Vec2 s) { size_ = s, ++changes_; }
  void outline(Outline& out) const override;

 private:
  Vec2 size_;
};

class CircleCollider2D : public Collider2D {
  LS_COMPONENT(CircleCollider2D)

 public:
  void fields(Fields& f) override;  // + radius
  // World units at scale 1; 0 uses half the smaller side of the object's rect.
  float radius() const { return radius_; }
  void setRadius(float r) { radius_ = r, ++changes_; }
  void outline(Outline& out) const override;

 private:
  float radius_ = 0.f;
};

class PolygonCollider2D : public Collider2D {
  LS_COMPONENT(PolygonCollider2D)

 public:
  void fields(Fields& f) override;  // + points: x0, y0, x1, y1, ...
  // A simple polygon (convex or not) in local space; empty uses the object's rect.
  const std::vector<float>& points() const { return points_; }
  void setPoints(std::vector<float> p) { points_ = std::move(p), ++changes_; }
  void outline(Outline& out) const override;

 private:
  std::vector<float> points_;
  mutable bool warned_ = false;
};

// A trough of one or more hollows side by side, for something dropped to settle in: each
// hollow has a flat floor `floor` wide at the offset's height, and walls rising at `slope`
// degrees to the rims between hollows and at both ends; beneath the floors it is `thickness`
// deep. `width` is the whole span across. Whatever lands on a wall slides down into a hollow
// instead of resting on the edge, and a steep wall stops it there rather than letting it slide
// on. Built as a polygon in the object's local space.
class TroughCollider2D : public Collider2D {
  LS_COMPONENT(TroughCollider2D)

 public:
  void fields(Fields& f) override;  // + width, hollows, floor, slope, thickness
  float width = 2.f;
  int hollows = 1;
  float floor = 0.2f;
  float slope = 60.f;
  float thickness = 0.3f;
  void outline(Outline& out) const override;
  bool countsChanges() const override { return false; }
};

// The first collider of an object, enabled or not; throws Missing when it has none.
Collider2D& firstCollider(GameObject& obj);
// Contacts between these two colliders are ignored from now on (or again allowed); a contact
// they have now ends.
void ignoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);

}  // namespace eng
