#pragma once
// The sports ground: three balls a tap sets bouncing and the next tap stops dead, the
// character panel, and the way back to the school front at once.
#include "game/shell/RoomController.h"

namespace game {

class groundScript : public RoomController {
  LS_COMPONENT(groundScript)
 public:
  groundScript() : RoomController(StartOrder::TouchThenCostume) {}

  eng::Ref<eng::GameObject> ball, ball1, ball2;

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;
  Action bounceToggle(Obj& b, bool& bouncing);

  bool bounce = false, bounce1 = false, bounce2 = false;
};

}  // namespace game
