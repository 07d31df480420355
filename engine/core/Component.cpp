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
  if (!object_ || !object_->activeInHierarchy() || object_->world().activationSuspended_) return;
  if (on && !live_) {
    if (!awoken_) {
      awoken_ = true;
      World::guard("awake", [&] { awake(); });
    }
    live_ = true;
    World::guard("onEnable", [&] { onEnable(); });
    if (!started_) object_->world().markStartPending(*this);
  } else if (!on && live_) {
    live_ = false;
    World::guard("onDisable", [&] { onDisable(); });
  }
}

void Component::startTask(Task task) {
  if (!object_) return;
  object_->world().scheduleTask(*this, std::move(task));
}

void Component::stopAllTasks() {
  if (object_) object_->world().stopTasks(*this);
}

}  // namespace eng
