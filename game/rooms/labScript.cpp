/*
 * Ties the laboratory's controls to RoomController actions, each switchable object with its own
 * flag. The experiments have no branch here; the room only lists their two flags.
 */
#include "game/rooms/labScript.h"

namespace game {

void labScript::roomFields(eng::Fields& f) {
  f.field("Light", Light);
  f.field("tap", tap);
  f.field("doorClose", doorClose);
  f.field("outdoorbtn", outdoorbtn);
  f.field("burner", burner);
  // fire and seeding are flags inherited from LabState, not objects like the entries above.
  f.field("fire", fire);
  f.field("seeding", seeding);
}

void labScript::roomState(eng::Fields& f) {
  f.field("lightOn", lightOn);
  f.field("tapOn", tapOn);
  f.field("doorOpen", doorOpen);
  // Belongs to burner: burnerButton toggles the two together.
  f.field("bubble", bubble);
}

RoomController::Branches labScript::branches() {
  return {
      {"characterButton", panel()},
      {"closedoorButton", fadeDoor(doorClose, outdoorbtn, doorOpen)},
      {"lightButton", light(Light, lightOn, 1)},
      {"tapButton", childToggle(tap, tapOn, room::kSilent)},
      {"burnerButton", childToggle(burner, bubble, room::kSilent)},
      {"corridorButton", leave()},
  };
}

}  // namespace game
