#pragma once
// The upper corridor: the doors to the classroom, the laboratory and the library, each opened
// and closed by a tap; the way into a room and the way down are controls that scene data binds
// to ReplaceScene, so no branch here leaves the room.
#include "game/shell/RoomController.h"

namespace game {

class SchoolUpperCorridor : public RoomController {
  LS_COMPONENT(SchoolUpperCorridor)
 public:
  SchoolUpperCorridor() : RoomController(StartOrder::CostumeThenTouch) {}

  eng::Ref<eng::GameObject> classroomdoor, labdoor, librarydoor;

 private:
  bool classroomdooropen = false, labdooropen = false, librarydooropen = false;

  void roomFields(eng::Fields& f) override {
    f.field("classroomdoor", classroomdoor);
    f.field("labdoor", labdoor);
    f.field("librarydoor", librarydoor);
  }
  void roomState(eng::Fields& f) override {
    f.field("classroomdooropen", classroomdooropen);
    f.field("labdooropen", labdooropen);
    f.field("librarydooropen", librarydooropen);
  }
  Branches branches() override;
};

}  // namespace game
