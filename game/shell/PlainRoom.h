#pragma once
// Stands in for a room whose own controller is still to come, so that its scene can already
// be visited: the room start sequence, the character panel, and ReplaceScene for the way back.
// Each room's own controller replaces it in that room's scene.
#include "game/shell/RoomController.h"

namespace game {

class PlainRoom : public RoomController {
  LS_COMPONENT(PlainRoom)
 public:
  PlainRoom() : RoomController(StartOrder::CostumeThenTouch) {}

 private:
  Branches branches() override { return {{"characterButton", panel()}}; }
};

}  // namespace game
