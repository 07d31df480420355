#include "game/shell/outdoorScene.h"

#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "game/audio/SoundManager.h"

namespace game {

void outdoorScene::fields(eng::Fields& f) {
  f.field("enterbtn", enterbtn);
  f.field("door", door);
  f.field("grid", grid);
  room::costumeFields(f, character1_costume, character2_costume, character3_costume, character4_costume);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
}

void outdoorScene::start() {
  room::setResolution();
  UpdateCostume();
  room::multiTouchOff();
  room::showBanner();
}

void outdoorScene::UpdateCostume() {
  room::updateCostume(character1_costume, character2_costume, character3_costume, character4_costume);
}

void outdoorScene::OnBackKeyPressed() {
  if (world().input().backPressed) room::loadScene("MainScene");
}

void outdoorScene::onfuncbtn() {
  using room::clicked;
  if (clicked("enterButton")) {
    SoundManager::instance().PlayhomeSound();
    room::loadScene("SchoolCorridorScene");
  }
  if (clicked("Button")) {
    // The front door, animated form.
    if (doorOpen) {
      SoundManager::instance().PlayCloseDoorSound();
      door->req<eng::Animation>().play("closedoor");
      enterbtn->setActive(false);
      doorOpen = false;
    } else {
      SoundManager::instance().PlayOpenDoorSound();
      door->req<eng::Animation>().play("opendoor");
      enterbtn->setActive(true);
      doorOpen = true;
    }
  }
  if (clicked("characterButton")) room::toggleGrid(grid, gridOpen);
}

}  // namespace game
