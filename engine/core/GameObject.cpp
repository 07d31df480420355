/*
 * Keeps the scene tree: places objects in world space, moves them between parents and tells
 * components when their effective active state changes. World values are not stored but worked out
 * by walking up the parents on each call, so moving a parent moves its children at once. A parent,
 * or the scene for a root, owns the object, and childPtrs_ repeats children_ as plain pointers in
 * the same order. A change of parent or active flag compares activeInHierarchy() before and after,
 * and runs propagateActive() only on a difference.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace eng {

namespace {
Vec2 rotate(Vec2 v, float deg) {
  float r = deg * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// A scale of almost zero leaves the number undivided, so a flattened parent does not cause a
// division by zero.
float safeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; }
}  // namespace

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), life_(std::make_shared<char>(0)) {}

GameObject::~GameObject() {
  // Children first, so their tokens expire before ours.
  children_.clear();
  components_.clear();
}

// Scales, rotates, then shifts. With position (10, 0), scale 2 and rotation 90, local (1, 0)
// becomes (2, 0), then (0, 2), then (10, 2). z takes only the shift.
Vec3 GameObject::toWorld(Vec3 local) const {
  Vec3 p = position();
  Vec2 s = lossyScale();
  Vec2 v = rotate({local.x * s.x, local.y * s.y}, rotationZ());
  return {p.x + v.x, p.y + v.y, p.z + local.z};
}

// Undoes toWorld() step by step in reverse order. Change both together, or setPosition() followed
// by position() would give another point.
Vec3 GameObject::toLocal(Vec3 world) const {
  Vec3 p = position();
  Vec2 s = lossyScale();
  Vec2 v = rotate({world.x - p.x, world.y - p.y}, -rotationZ());
  return {safeDiv(v.x, s.x), safeDiv(v.y, s.y), world.z - p.z};
}

Vec3 GameObject::position() const { return parent_ ? parent_->toWorld(localPosition) : localPosition; }

void GameObject::setPosition(Vec3 world) { localPosition = parent_ ? parent_->toLocal(world) : world; }

float GameObject::rotationZ() const { return localEuler.z + (parent_ ? parent_->rotationZ() : 0.f); }

void GameObject::setRotationZ(float worldDeg) { localEuler.z = worldDeg - (parent_ ? parent_->rotationZ() : 0.f); }

Vec2 GameObject::lossyScale() const {
  Vec2 s{localScale.x, localScale.y};
  if (parent_) {
    Vec2 ps = parent_->lossyScale();
    s = {s.x * ps.x, s.y * ps.y};
  }
  return s;
}

namespace {
// A root is anchored in the canvas, which is 1440 / 72 = 20 by 720 / 72 = 10 units: anchor (1,
// 0.5) gives an offset of (10, 0).
Vec2 anchorOffset(const GameObject& o) {
  Vec2 parentSize = o.parent() ? o.parent()->size : Vec2{kCanvasW / kPixelsPerUnit, kCanvasH / kPixelsPerUnit};
  return {(o.anchor.x - 0.5f) * parentSize.x, (o.anchor.y - 0.5f) * parentSize.y};
}
}  // namespace

Vec2 GameObject::anchoredPosition() const {
  Vec2 off = anchorOffset(*this);
  return {localPosition.x - off.x, localPosition.y - off.y};
}

void GameObject::setAnchoredPosition(Vec2 p) {
  Vec2 off = anchorOffset(*this);
  localPosition.x = p.x + off.x;
  localPosition.y = p.y + off.y;
}

GameObject& GameObject::child(long i) const {
  if (GameObject* c = childOrNull(i)) return *c;
  missing("\"" + name + "\" has no child " + std::to_string(i));
}

GameObject* GameObject::childOrNull(long i) const {
  if (i < 0 || static_cast<size_t>(i) >= childPtrs_.size()) return nullptr;
  return childPtrs_[static_cast<size_t>(i)];
}

// Must follow each insertion, removal or reordering in children_, because child() and children()
// read only the copy.
void GameObject::rebuildChildPtrs() {
  childPtrs_.clear();
  for (auto& c : children_) childPtrs_.push_back(c.get());
}

// The caller has already taken c from its old owner. The whole subtree gets this scene, since
// activeInHierarchy() and siblingIndex() depend on scene_.
void GameObject::attachChild(std::unique_ptr<GameObject> c, long index) {
  c->parent_ = this;
  std::vector<GameObject*> stack{c.get()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_ = scene_;
    for (auto* k : o->childPtrs_) stack.push_back(k);
  }
  // A negative index, or one beyond the end, appends.
  if (index < 0 || static_cast<size_t>(index) > children_.size())
    children_.push_back(std::move(c));
  else
    children_.insert(children_.begin() + index, std::move(c));
  rebuildChildPtrs();
}

std::unique_ptr<GameObject> GameObject::detachChild(GameObject* c) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == c; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<GameObject> out = std::move(*it);
  children_.erase(it);
  rebuildChildPtrs();
  // scene_ stays set, and setParent() relies on it to find the roots when there is no new parent.
  out->parent_ = nullptr;
  return out;
}

bool GameObject::isDescendantOf(const GameObject& other) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == &other) return true;
  return false;
}

GameObject& GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

long GameObject::siblingIndex() const {
  if (!parent_ && !scene_) return -1;
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<long>(i);
  return -1;
}

void GameObject::setAsLastSibling() {
  // With neither parent nor scene there are no siblings; the object's own children_ then serves as
  // a marker for that case and is left alone.
  auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  if (&list == &children_) return;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // Moves this one to the end and keeps the others in order: A in [A, B, C] gives [B, C, A].
  std::rotate(it, it + 1, list.end());
  if (parent_) parent_->rebuildChildPtrs();
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
  // A root given no parent passes this test and moves to the end of the roots.
  if (newParent == parent_ && newParent) return;
  if (newParent == this || (newParent && newParent->isDescendantOf(*this)))
    missing("cannot make \"" + name + "\" a child of itself or of its own child");
  // Read before detaching, as all four walk up the old parent chain.
  Vec3 wp = position();
  float wr = rotationZ();
  Vec2 ws = lossyScale();
  bool wasActive = activeInHierarchy();
  // Take ownership out of the current place.
  std::unique_ptr<GameObject> self;
  if (parent_) {
    self = parent_->detachChild(this);
  } else if (scene_) {
    auto& roots = scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == this; });
    if (it == roots.end()) return;
    self = std::move(*it);
    roots.erase(it);
  }
  if (!self) return;
  if (newParent) {
    newParent->attachChild(std::move(self));
  } else {
    Scene* sc = scene_;
    parent_ = nullptr;
    sc->roots_.push_back(std::move(self));
  }
  if (keepWorld) {
    localPosition = parent_ ? parent_->toLocal(wp) : wp;
    localEuler.z = wr - (parent_ ? parent_->rotationZ() : 0.f);
    Vec2 ps = parent_ ? parent_->lossyScale() : Vec2{1, 1};
    localScale.x = safeDiv(ws.x, ps.x);
    localScale.y = safeDiv(ws.y, ps.y);
  }
  // The object's own flag has not changed, but moving under an inactive parent, or out of one,
  // still switches the subtree.
  if (activeInHierarchy() != wasActive) propagateActive(wasActive);
}

void GameObject::setActive(bool on) {
  if (active_ == on) return;
  bool was = activeInHierarchy();
  active_ = on;
  if (activeInHierarchy() != was) propagateActive(was);
}

// Calls the lifecycle hooks of every object below (and including) this one whose effective
// active state changed.
void GameObject::propagateActive(bool wasActive) {
  if (world_->activationSuspended()) return;
  bool now = activeInHierarchy();
  if (now == wasActive) return;
  // A hook may destroy this object, so self is checked before each component and again before the
  // children.
  Ref<GameObject> self(this);
  // Snapshot: hooks may add or remove components and children.
  std::vector<Ref<Component>> comps;
  for (auto& c : components_) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    if (!c || !self) continue;
    if (now)
      c->goLive();
    else
      c->goDormant(true);
  }
  if (!self) return;
  std::vector<Ref<GameObject>> kids(childPtrs_.begin(), childPtrs_.end());
  // A child whose own flag is off was inactive and stays so, and one that a hook moved elsewhere
  // no longer depends on this object.
  for (auto& k : kids)
    if (GameObject* g = k.get(); g && g->active_ && g->parent_ == this) g->propagateActive(wasActive);
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  // The component is already stored and knows its object when it goes live. On an inactive object
  // it waits for propagateActive().
  if (activeInHierarchy() && !world_->activationSuspended()) ref.goLive();
  return ref;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  // An object outside a scene counts as inactive, even with each flag on its path set.
  return scene_ != nullptr;
}

}  // namespace eng
