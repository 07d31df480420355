/*
 * Keeps the last registered component and casts it back to the shared state on request; an empty
 * slot or another component type ends in eng::missing.
 */
#include "game/actors/CorridorState.h"

#include "engine/core/Component.h"

namespace game {

eng::WorldSlot<eng::Ref<eng::Component>> CorridorState::corridor_;

CorridorState& CorridorState::current() {
  auto* state = dynamic_cast<CorridorState*>(corridor_.get().get());
  if (!state) eng::missing("no corridor");
  return *state;
}

void CorridorState::registerCorridor(eng::Component& corridor) { corridor_ = &corridor; }

}  // namespace game
