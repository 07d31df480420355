#include "game/shell/PlainRoom.h"

namespace game {

void PlainRoom::fields(eng::Fields& f) {
  f.field("loading", loading);
  f.field("grid", grid);
  room::costumeFields(f, character1_costume, character2_costume, character3_costume, character4_costume);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
  f.op("ReplaceScene", [this](const std::string& name) { ReplaceScene(name); });
}

void PlainRoom::start() {
  room::setResolution();
  room::updateCostume(character1_costume, character2_costume, character3_costume, character4_costume);
  room::multiTouchOff();
  room::showBanner();
}

void PlainRoom::onfuncbtn() {
  if (room::clicked("characterButton")) room::toggleGrid(grid, gridOpen);
}

}  // namespace game
