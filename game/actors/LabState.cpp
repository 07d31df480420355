/*
 * Looks up the laboratory controller on demand and caches it for later calls.
 */
#include "game/actors/LabState.h"

#include "engine/core/World.h"

namespace game {

eng::WorldSlot<eng::Ref<eng::Component>> LabState::_instance;

LabState* LabState::find() {
  // LabState is not itself a component, so the cast goes across to the component side of the same
  // object.
  if (!_instance.get()) _instance = dynamic_cast<eng::Component*>(eng::world().findComponent<LabState>());
  return dynamic_cast<LabState*>(_instance.get().get());
}

LabState& LabState::current() {
  LabState* lab = find();
  if (!lab) eng::missing("no laboratory");
  return *lab;
}

}  // namespace game
