#pragma once
// What the corridor shares with the wardrobe item and the props that live in its scene: the
// picked costume and the ice creams taken and not yet eaten. Actors reach it here and never
// through the room's own header:
//   CorridorState::current().costume        the wardrobe item records the picked costume
//   CorridorState::current().coneCount += 1  a prop counts a cone taken
// The corridor controller derives from it and registers itself as the second step of its
// start; the slot belongs to the world and reads as empty once the corridor is destroyed.
#include "engine/core/Ref.h"
#include "engine/core/Slots.h"

namespace eng {
class Component;
}

namespace game {

class CorridorState {
 public:
  int costume = 0;    // the wardrobe picker's index, 0 to 5
  int coneCount = 0;  // ice creams taken and not yet eaten, 0 to 5

  // The last corridor to start; throws eng::Missing when there is none, which ends the
  // caller's handler at that step.
  static CorridorState& current();

 protected:
  CorridorState() = default;
  ~CorridorState() = default;
  void registerCorridor(eng::Component& corridor);

 private:
  static eng::WorldSlot<eng::Ref<eng::Component>> corridor_;
};

}  // namespace game
