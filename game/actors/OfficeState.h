#pragma once
// The office's first microphone, armed by a child stepping onto the stage (the trigger inside
// every character) and spent by one voice from the office. Actors reach it here and never
// through the room's own header:
//   OfficeState::isMic = true;   a child has reached the stage
// The office controller derives from it, so the room reads the same slot as officeroom::isMic.
// It belongs to the world, so it outlives scene loads and starts false with each new game.
#include "engine/core/Slots.h"

namespace game {

class OfficeState {
 public:
  static eng::WorldSlot<bool> isMic;

 protected:
  OfficeState() = default;
  ~OfficeState() = default;
};

}  // namespace game
