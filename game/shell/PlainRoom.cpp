/*
 * Supplies the click branches of a room without code of its own; wayBack is read when the click
 * runs, not when the table is built.
 */
#include "game/shell/PlainRoom.h"

#include "game/audio/SoundManager.h"

namespace game {

RoomController::Branches PlainRoom::branches() {
  return {{"characterButton", panel()}, {"corridorButton", [this] {
                                           SoundManager::instance().PlayhomeSound();
                                           room::loadScene(wayBack);
                                         }}};
}

}  // namespace game
