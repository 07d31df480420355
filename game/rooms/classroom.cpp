/*
 * Ties the classroom's controls to actions, mostly ready-made ones from RoomController. The board
 * is the exception: its two actions swap the classroom view for the close-up and back, switching
 * the drawing object together with the close-up.
 */
#include "game/rooms/classroom.h"

#include "engine/core/GameObject.h"

namespace game {

void classroom::roomFields(eng::Fields& f) {
  f.field("Light", Light);
  f.field("doorClose", doorClose);
  f.field("outdoorbtn", outdoorbtn);
  f.field("lamp", lamp);
  f.field("board", board);
  f.field("board_classroom", board_classroom);
  f.field("draw", draw);
}

void classroom::roomState(eng::Fields& f) {
  f.field("lightOn", lightOn);
  f.field("doorOpen", doorOpen);
  f.field("lamplight", lamplight);
}

eng::GameObject& classroom::classroomView() {
  eng::GameObject* p = board_classroom->parent();
  // Both levels are checked before use, the nearer one first, so a board_classroom placed too high
  // in the hierarchy is reported by name instead of ending in a null dereference.
  if (!p || !p->parent()) eng::missing("\"" + board_classroom->name + "\" has no classroom view above it");
  return *p->parent();
}

RoomController::Branches classroom::branches() {
  return {{"characterButton", panel()},
          {"closedoorButton", fadeDoor(doorClose, outdoorbtn, doorOpen)},
          {"lightButton", light(Light, lightOn, 1)},
          {"lampButton", childToggle(lamp, lamplight, room::kWithSound)},
          // The close-up and back are silent; strokes stay where they were drawn.
          {"board",
           [this] {
             draw->setActive(true);
             board->setActive(true);
             classroomView().setActive(false);
           }},
          {"classButton",
           [this] {
             // Mirrors the board action: the same three objects, each set the other way.
             draw->setActive(false);
             board->setActive(false);
             classroomView().setActive(true);
           }},
          {"corridorButton", leave()}};
}

}  // namespace game
