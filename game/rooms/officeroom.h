#pragma once
// The office: two lamps, the computer, a drum, two microphones and the character panel. The
// first microphone speaks once for each time it has been armed by a child on the stage
// (`isMic`, which outlives the scene); the second speaks on every tap. The way out is a control
// bound to ReplaceScene; the dispatch itself never leaves the room.
#include "game/actors/OfficeState.h"
#include "game/shell/RoomController.h"

namespace game {

class officeroom : public RoomController, public OfficeState {
  LS_COMPONENT(officeroom)
 public:
  officeroom() : RoomController(StartOrder::CostumeThenTouch) {}

  eng::Ref<eng::GameObject> lamplight, lamplight1, computer;

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;
  void mic();

  bool lamplightOn = false, lamplightOn1 = false;
};

}  // namespace game
