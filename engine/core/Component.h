#pragma once
// The base of every component. Lifecycle, in the order the engine calls it:
//   awake()      creation step: once, when the object is first active in the hierarchy
//   onEnable()   each time the component becomes enabled and its object active
//   start()      once, before the component's first update
//   update()     each frame while enabled and active (see World::step for the frame order)
//   lateUpdate() each frame after continuations (animation, tweens, particles)
//   onDisable()  each time it stops being enabled or active
//   onDestroy()  when its object is destroyed
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"

namespace eng {

class GameObject;
class World;
class Collider2D;

struct PointerEvent {
  Vec2 screen;       // canvas pixels, origin top-left
  Vec2 pressScreen;  // where the press began
  int pointerId = 0;
};

struct Collision2D {
  GameObject* other = nullptr;  // the object owning the other party's body (or its collider)
  Collider2D* otherCollider = nullptr;
  Collider2D* ownCollider = nullptr;
  // How fast the two met along the contact's normal, world units a second (for a body moved
  // by hand, at least the speed of its move): a body settling onto another meets it at almost
  // nothing, a landing or a knock well above it.
  float impactSpeed = 0;
};

#define LS_COMPONENT(T)                    \
 public:                                   \
  static constexpr const char* kType = #T; \
  const char* typeName() const override { return kType; }

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const char* typeName() const = 0;
  // Declares the public fields, once and without side effects: scene data fills them, copies
  // copy them and dumps show them.
  virtual void fields(Fields&) {}
  // Declares private state in the same way (a room's flags): dumps show it; scene data and
  // copies never touch it.
  virtual void privateState(Fields&) {}

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Pointer drags reach components that say they take them.
  virtual bool handlesDrag() const { return false; }
  virtual void onBeginDrag(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onEndDrag(const PointerEvent&) {}
  virtual void onCollisionEnter2D(const Collision2D&) {}
  virtual void onTriggerEnter2D(Collider2D& other) {}

  GameObject& gameObject() const { return *object_; }
  World& world() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool alive() const { return static_cast<bool>(life_); }
  const LifeToken& lifeToken() const { return life_; }

  // Continuations belong to their component: they end when it is destroyed or its object
  // is deactivated.
  void startTask(Task task);
  void stopAllTasks();

 private:
  friend class GameObject;
  friend class World;
  friend struct SceneBuildAccess;
  void goLive();
  void goDormant(bool stopTasks);
  GameObject* object_ = nullptr;
  LifeToken life_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // onEnable called and onDisable not yet
};

}  // namespace eng
