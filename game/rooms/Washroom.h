#pragma once
// The washroom: four cubicles whose doors stand open at every visit, the ceiling light with
// its two glows, the basin's tap and the water purifier (both silent), and the way back to
// the ground-floor corridor. Its props (tissues, the tissue roll, the toilet brush) act on
// their own.
#include "game/shell/RoomController.h"

namespace game {

class Washroom : public RoomController {
  LS_COMPONENT(Washroom)
 public:
  Washroom() : RoomController(StartOrder::TouchThenCostume) {}

  eng::Ref<eng::GameObject> washroomdoor1, washroomdoor2, washroomdoor3, washroomdoor4;
  eng::Ref<eng::GameObject> Light, tap, purifier;

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;

  bool washroomdooropen1 = true, washroomdooropen2 = true, washroomdooropen3 = true, washroomdooropen4 = true;
  bool lightOn = false, tapOn = false, purifierOn = false;
};

}  // namespace game
