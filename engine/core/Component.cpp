/*
 * Moves a component between live and dormant as its own flag and its object's activity change, and
 * hands its continuations to the object's world.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace eng {

Component::Component() : life_(std::make_shared<char>(0)) {}
Component::~Component() = default;

World& Component::world() const { return object_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!object_ || !object_->activeInHierarchy() || object_->world().activationSuspended()) return;
  if (on)
    goLive();
  else
    goDormant(false);  // a switched-off component keeps its continuations
}

// Awake once, then onEnable while it is enabled and its object active, then start is due.
void Component::goLive() {
  Ref<Component> self(this);
  if (!awoken_) {
    // Set before the call: if awake() switches the component off and on, the nested goLive() must
    // not run awake() again.
    awoken_ = true;
    World::guard("awake", [&] { awake(); });
  }
  // awake() may have destroyed or disabled the component, or a nested goLive() may already have
  // made it live.
  if (!self || !enabled_ || live_ || !object_->activeInHierarchy()) return;
  live_ = true;
  World::guard("onEnable", [&] { onEnable(); });
  if (self && !started_) object_->world().markStartPending(*this);
}

void Component::goDormant(bool stopTasks) {
  if (!live_) return;
  live_ = false;
  World::guard("onDisable", [&] { onDisable(); });
  // Comes after onDisable(), so continuations started in there end too.
  if (stopTasks) object_->world().stopTasks(*this);
}

void Component::startTask(Task task) {
  if (!object_) return;
  object_->world().scheduleTask(*this, std::move(task));
}

void Component::stopAllTasks() {
  if (object_) object_->world().stopTasks(*this);
}

}  // namespace eng
