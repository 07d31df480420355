#pragma once
// What the laboratory shares with its props: the burner lit by the lighter, and the seed in
// the pot. Actors reach it here and never through the room's own header:
//   LabState::current().fire = true;        the lighter has lit the burner
//   if (LabState::current().seeding) ...     the watering can makes the plant grow
// The laboratory controller derives from it. Its start does not register it: the first live
// one among the loaded objects is looked up when the one found last is gone, so a new visit
// starts with both flags false again.
#include "engine/core/Ref.h"
#include "engine/core/Slots.h"

namespace eng {
class Component;
}

namespace game {

class LabState {
 public:
  bool fire = false;
  bool seeding = false;

  // The laboratory of the loaded scenes; throws eng::Missing outside it, which ends the
  // caller's handler at that step.
  static LabState& current();

 protected:
  LabState() = default;
  virtual ~LabState() = default;
  // The laboratory's class-wide accessor: the cached controller, found again when it is
  // empty or destroyed; nullptr outside the laboratory.
  static LabState* find();

 private:
  static eng::WorldSlot<eng::Ref<eng::Component>> _instance;
};

}  // namespace game
