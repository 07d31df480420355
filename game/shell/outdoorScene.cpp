/*
 * Supplies the room's dispatch table and polls the back key; toggleDoor keeps doorOpen, the door's
 * animation and the enter button in step.
 */
#include "game/shell/outdoorScene.h"

#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "game/audio/SoundManager.h"
#include "game/shell/ScenePlay.h"

namespace game {

void outdoorScene::roomFields(eng::Fields& f) {
  f.field("enterbtn", enterbtn);
  f.field("door", door);
}

void outdoorScene::OnBackKeyPressed() {
  // The empty control stands for the back key, so the destination comes from this controller's
  // declaration in game/Game.cpp.
  if (world().input().backPressed) room::loadScene(codeExit(kType, ""));
}

RoomController::Branches outdoorScene::branches() {
  return {
      {"enterButton", leave()},
      {"Button", [this] { toggleDoor(); }},
      {"characterButton", panel()},
  };
}

// The front door, animated form.
void outdoorScene::toggleDoor() {
  if (doorOpen) {
    SoundManager::instance().PlayCloseDoorSound();
    door->req<eng::Animation>().play("closedoor");
    enterbtn->setActive(false);
    // Set last: an empty `door` throws above, leaving the flag unchanged, so the next tap retries
    // closing.
    doorOpen = false;
  } else {
    SoundManager::instance().PlayOpenDoorSound();
    door->req<eng::Animation>().play("opendoor");
    enterbtn->setActive(true);
    doorOpen = true;
  }
}

}  // namespace game
