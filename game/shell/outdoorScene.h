#pragma once
// The school front: the front door opens and closes, the enter button (shown while it is
// open) leads into the corridor, and the back key returns to the menu.
#include "engine/core/Component.h"
#include "game/shell/Room.h"

namespace game {

class outdoorScene : public eng::Component {
  LS_COMPONENT(outdoorScene)
 public:
  eng::Ref<eng::GameObject> enterbtn;
  eng::Ref<eng::GameObject> door;
  eng::Ref<eng::GameObject> grid;
  room::Costumes character1_costume, character2_costume, character3_costume, character4_costume;

  void fields(eng::Fields& f) override;
  void start() override;
  void update() override { OnBackKeyPressed(); }
  void onfuncbtn();

 private:
  void OnBackKeyPressed();
  void UpdateCostume();
  bool doorOpen = false;
  bool gridOpen = false;
};

}  // namespace game
