#pragma once
// A class-wide registration that outlives the object that made it. The ad manager and the
// large-banner owner live in one scene, yet callers in every later scene keep reaching them
// through their `instance` slot: what their operations need (their settings, and the ads in
// class-wide fields) sits in a shared core that the slot, the component and the ad callbacks
// hold together. The object is watched weakly, so a later component can tell whether the
// registered one still has a live object.
//
//   static eng::WorldSlot<Kept<Core>> instance;
//   if (!claim(instance, core_, *this)) return;   // creation step
//   AdManager::instance->bannerShow();            // throws eng::Missing when none registered
#include <memory>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Slots.h"

namespace game {

template <class Core>
class Kept {
 public:
  Kept() = default;
  Kept(std::shared_ptr<Core> core, eng::GameObject& object) : core_(std::move(core)), object_(object) {}

  Core* operator->() const { return &deref(); }
  Core& operator*() const { return deref(); }
  Core& deref() const {
    if (!core_) eng::missing(std::string("no ") + Core::kWhat + " has registered");
    return *core_;
  }
  explicit operator bool() const { return core_ != nullptr; }
  // The registering component's object, while it has not been destroyed.
  eng::GameObject* object() const { return object_.get(); }
  bool objectAlive() const { return static_cast<bool>(object_); }
  void reset() {
    core_.reset();
    object_.reset();
  }

 private:
  std::shared_ptr<Core> core_;
  eng::Ref<eng::GameObject> object_;
};

// A duplicate's way out: switched off at once, its object destroyed at the frame's end.
void stepAside(eng::Component& duplicate);

// The creation step of a registered component: while the registered one's object is alive a
// newcomer steps aside and gets false; otherwise the newcomer registers its core.
template <class Core>
bool claim(const eng::WorldSlot<Kept<Core>>& slot, const std::shared_ptr<Core>& core, eng::Component& self) {
  Kept<Core>& held = slot.get();
  if (held.objectAlive() && held.object() != &self.gameObject()) {
    stepAside(self);
    return false;
  }
  held = Kept<Core>(core, self.gameObject());
  return true;
}

}  // namespace game
