#pragma once
// The classroom: the door (its closed picture fades, the way out shows only while it is open),
// the ceiling light, the lamp, the board close-up where a finger draws (DrawLine on `draw`),
// and the way back to the upper corridor, taken at once.
#include "game/shell/RoomController.h"

namespace game {

class classroom : public RoomController {
  LS_COMPONENT(classroom)
 public:
  classroom() : RoomController(StartOrder::TouchThenCostume) {}

  eng::Ref<eng::GameObject> Light, doorClose, outdoorbtn, lamp, board, board_classroom, draw;

 private:
  bool lightOn = false, doorOpen = true, lamplight = false;

  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override;
  Branches branches() override;
  // The classroom view: the parent's parent of `board_classroom`.
  eng::GameObject& classroomView();
};

}  // namespace game
