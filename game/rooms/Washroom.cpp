/*
 * Lists the washroom's objects and on/off flags and ties each control name to an action made by a
 * RoomController helper. The room has no action code of its own: each door, light or water action
 * gets an object and the flag that belongs to it.
 */
#include "game/rooms/Washroom.h"

namespace game {

void Washroom::roomFields(eng::Fields& f) {
  f.field("washroomdoor1", washroomdoor1);
  f.field("washroomdoor2", washroomdoor2);
  f.field("washroomdoor3", washroomdoor3);
  f.field("washroomdoor4", washroomdoor4);
  f.field("Light", Light);
  f.field("tap", tap);
  f.field("purifier", purifier);
}

void Washroom::roomState(eng::Fields& f) {
  f.field("washroomdooropen1", washroomdooropen1);
  f.field("washroomdooropen2", washroomdooropen2);
  f.field("washroomdooropen3", washroomdooropen3);
  f.field("washroomdooropen4", washroomdooropen4);
  f.field("lightOn", lightOn);
  f.field("tapOn", tapOn);
  f.field("purifierOn", purifierOn);
}

RoomController::Branches Washroom::branches() {
  // The helpers receive the members themselves, so object and flag must be paired correctly here;
  // two doors given the same flag would share one open state.
  return {
      {"characterButton", panel()},
      {"washroomCloseDoor1", pictureDoor(washroomdoor1, washroomdooropen1, 1)},
      {"washroomCloseDoor2", pictureDoor(washroomdoor2, washroomdooropen2, 1)},
      {"washroomCloseDoor3", pictureDoor(washroomdoor3, washroomdooropen3, 1)},
      {"washroomCloseDoor4", pictureDoor(washroomdoor4, washroomdooropen4, 1)},
      {"lightButton", light(Light, lightOn, 2)},
      {"tapButton", childToggle(tap, tapOn, room::kSilent)},
      {"purifierButton", childToggle(purifier, purifierOn, room::kSilent)},
      {"corridorButton", leave()},
  };
}

}  // namespace game
