#pragma once
// A node of the scene hierarchy: name, tag, layer, active flag, transform (with a
// user-interface rect), ordered children and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class World;
class Scene;
class GameObject;
class Scene;
struct SceneBuildAccess;

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  std::string id;  // scene-data id (unique within its scene file), empty for copies' own ids

  // Transform, local to the parent. Rotation is Euler degrees; 2D drawing uses z.
  Vec3 localPosition;
  Vec3 localEuler;
  Vec3 localScale{1, 1, 1};
  // User-interface rect: size in world units, and the anchor in the parent's rect (0..1).
  Vec2 size{0, 0};
  Vec2 anchor{0.5f, 0.5f};

  Vec3 position() const;  // world
  void setPosition(Vec3 world);
  float rotationZ() const;  // world
  void setRotationZ(float worldDeg);
  Quat rotation() const { return Quat::fromZDegrees(rotationZ()); }
  Vec2 lossyScale() const;
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // Converts a world point into this object's local space and back.
  Vec3 toLocal(Vec3 world) const;
  Vec3 toWorld(Vec3 local) const;

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject& child(long i) const;  // throws Missing when there is no such child
  GameObject* childOrNull(long i) const;
  const std::vector<GameObject*>& children() const { return childPtrs_; }
  // Re-parents, keeping the world position, rotation and scale (as far as 2D allows).
  void setParent(GameObject* newParent, bool keepWorld = true);
  void setAsLastSibling();
  long siblingIndex() const;
  bool isDescendantOf(const GameObject& other) const;
  GameObject& root();
  Scene* scene() const { return scene_; }

  // Active state.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool on);

  // Components.
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
    return nullptr;
  }
  template <class T>
  T& req() const {
    if (T* t = get<T>()) return *t;
    missing("no " + std::string(T::kType) + " on \"" + name + "\"");
  }
  template <class T>
  T* getInParent() const {  // self or the nearest ancestor
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T& add() {
    auto p = std::make_unique<T>();
    T& ref = *p;
    addComponent(std::move(p));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool alive() const { return static_cast<bool>(life_); }
  bool destroyPending() const { return destroyPending_; }
  const LifeToken& lifeToken() const { return life_; }
  World& world() const { return *world_; }

 private:
  friend class World;
  friend class Scene;
  friend struct SceneBuildAccess;
  void attachChild(std::unique_ptr<GameObject> c, long index = -1);
  std::unique_ptr<GameObject> detachChild(GameObject* c);
  void rebuildChildPtrs();
  void propagateActive(bool wasActive);

  World* world_;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<GameObject*> childPtrs_;
  std::vector<std::unique_ptr<Component>> components_;
  LifeToken life_;
  bool active_ = true;
  bool destroyPending_ = false;
};

}  // namespace eng
