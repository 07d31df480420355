#pragma once
// The laboratory: the ceiling light, the tap, the hot plate's bubbling flask, the door to the
// upper corridor (it fades open), and the two experiments its props play: the lighter lights
// the burner and then the jars react on its stand; a seed goes into the pot and then the
// watering can makes the plant grow. `fire` and `seeding` come from LabState, which the props
// see; both are false at every visit.
#include "game/actors/LabState.h"
#include "game/shell/RoomController.h"

namespace game {

class labScript : public RoomController, public LabState {
  LS_COMPONENT(labScript)
 public:
  labScript() : RoomController(StartOrder::TouchThenCostume) {}

  eng::Ref<eng::GameObject> Light, tap, doorClose, outdoorbtn, burner;

  // The laboratory controller of the loaded scenes, found again once the one found last is
  // gone; nullptr outside the laboratory.
  static labScript* instance() { return dynamic_cast<labScript*>(find()); }

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;

  bool lightOn = false, tapOn = false, doorOpen = true, bubble = false;
};

}  // namespace game
