#pragma once
// Stands in for a room whose own controller is still to come, so that its scene can already
// be visited: the room start sequence, the character panel, and ReplaceScene for the way back.
// Each room's own controller replaces it in that room's scene.
#include <string>

#include "engine/core/Component.h"
#include "game/shell/LoadingScene.h"
#include "game/shell/Room.h"

namespace game {

class PlainRoom : public eng::Component {
  LS_COMPONENT(PlainRoom)
 public:
  eng::CompRef<LoadingScene> loading;
  eng::Ref<eng::GameObject> grid;
  room::Costumes character1_costume, character2_costume, character3_costume, character4_costume;

  void fields(eng::Fields& f) override;
  void start() override;
  void ReplaceScene(const std::string& name) { room::replaceScene(loading, name); }
  void onfuncbtn();

 private:
  bool gridOpen = false;
};

}  // namespace game
