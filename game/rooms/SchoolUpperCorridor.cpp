/*
 * Ties the character panel and three door buttons to base class actions, each door with its own
 * open flag.
 */
#include "game/rooms/SchoolUpperCorridor.h"

namespace game {

RoomController::Branches SchoolUpperCorridor::branches() {
  return {{"characterButton", panel()},
          {"classroomCloseDoor", pictureDoor(classroomdoor, classroomdooropen, 2)},
          {"labCloseDoor", pictureDoor(labdoor, labdooropen, 2)},
          {"liberaryCloseDoor", pictureDoor(librarydoor, librarydooropen, 2)}};
}

}  // namespace game
