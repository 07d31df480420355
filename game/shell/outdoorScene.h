#pragma once
// The school front: the front door opens and closes, the enter button (shown while it is
// open) leads into the corridor, and the back key returns to the menu.
#include "game/shell/RoomController.h"

namespace game {

class outdoorScene : public RoomController {
  LS_COMPONENT(outdoorScene)
 public:
  outdoorScene() : RoomController(StartOrder::CostumeThenTouch, Overlay::Without) {}
  eng::Ref<eng::GameObject> enterbtn;
  eng::Ref<eng::GameObject> door;

  void update() override { OnBackKeyPressed(); }

 private:
  void roomFields(eng::Fields& f) override;
  void roomState(eng::Fields& f) override { f.field("doorOpen", doorOpen); }
  Branches branches() override;
  void OnBackKeyPressed();
  void toggleDoor();
  bool doorOpen = false;
};

}  // namespace game
