#pragma once
// A room that needs no code of its own: its seats, props and doors act by themselves, the
// character panel opens and shuts on "characterButton", and "corridorButton" goes back (the
// home sound, then at once) to the scene its `wayBack` names. A new room made only of the
// templates places it as its controller and is played without a line of code.
#include <string>

#include "game/shell/RoomController.h"

namespace game {

class PlainRoom : public RoomController {
  LS_COMPONENT(PlainRoom)
 public:
  PlainRoom() : RoomController(StartOrder::CostumeThenTouch) {}

  std::string wayBack;

 private:
  void roomFields(eng::Fields& f) override { f.field("wayBack", wayBack); }
  Branches branches() override;
};

}  // namespace game
