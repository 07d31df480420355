#include "game/shell/RoomController.h"

#include "engine/ui/EventSystem.h"
#include "game/audio/SoundManager.h"
#include "game/shell/ScenePlay.h"

namespace game {

void RoomController::fields(eng::Fields& f) {
  if (overlay_ == Overlay::With) f.field("loading", loading);
  f.field("grid", grid);
  room::costumeFields(f, character1_costume, character2_costume, character3_costume, character4_costume);
  roomFields(f);
  f.op("onfuncbtn", [this] { onfuncbtn(); });
  if (overlay_ == Overlay::With) f.op("ReplaceScene", [this](const std::string& name) { ReplaceScene(name); });
}

void RoomController::privateState(eng::Fields& f) {
  f.field("gridOpen", gridOpen);
  roomState(f);
}

void RoomController::start() {
  room::setResolution();
  switch (order_) {
    case StartOrder::CostumeThenTouch:
      UpdateCostume();
      room::multiTouchOff();
      break;
    case StartOrder::TouchThenCostume:
      room::multiTouchOff();
      UpdateCostume();
      break;
    case StartOrder::RegisterThenCostume:
      registerInstance();
      UpdateCostume();
      room::multiTouchOff();
      break;
  }
  room::showBanner();
}

void RoomController::UpdateCostume() {
  room::updateCostume(character1_costume, character2_costume, character3_costume, character4_costume);
}

namespace {

// The door a door template built that holds `o` ("WORDCloseDoor", its doorway of the same name
// as child 0 and its way in "WORDButton" as child 1); null for anything else.
eng::GameObject* templateDoorOf(eng::GameObject* o) {
  static const std::string suffix = "CloseDoor";
  if (!o || o->name.size() <= suffix.size() ||
      o->name.compare(o->name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return nullptr;
  if (eng::GameObject* p = o->parent(); p && p->name == o->name) o = p;
  if (o->children().size() < 2 || o->child(0).name != o->name) return nullptr;
  std::string word = o->name.substr(0, o->name.size() - suffix.size());
  return o->child(1).name == word + "Button" ? o : nullptr;
}

eng::GameObject* selected() {
  eng::EventSystem* es = eng::EventSystem::current();
  return es ? es->selectedObject() : nullptr;
}

// Opens or closes a template's door; whether it is open is what its doorway shows.
void toggleTemplateDoor(eng::GameObject& door) {
  room::Obj ref(door);
  bool open = door.child(0).activeSelf();
  room::togglePictureDoor(ref, open, 2, room::DoorSound::Door);
}

}  // namespace

void RoomController::onfuncbtn() {
  // Every branch whose name matches runs, in the table's order; a failing step ends the click.
  bool ran = false;
  for (const Branch& b : branches())
    if (room::clicked(b.control)) {
      b.run();
      ran = true;
    }
  // A door placed with the door template that no branch names opens and closes by itself.
  if (!ran)
    if (eng::GameObject* door = templateDoorOf(selected())) toggleTemplateDoor(*door);
}

void RoomController::ReplaceScene(const std::string& name) {
  room::replaceScene(loading, name);
  // A way in sits on its door: should the room behind it not load, that door closes again,
  // through the room's own branch for it, so its flag and its picture agree (a template door
  // no branch names closes by itself).
  std::string door;
  eng::GameObject* control = selected();
  if (control)
    if (eng::GameObject* parent = control->parent()) door = parent->name;
  eng::Ref<eng::GameObject> self = gameObject();
  eng::Ref<eng::GameObject> plainDoor = control ? templateDoorOf(control->parent()) : nullptr;
  loading->onLoadFailed = [this, self, door, plainDoor] {
    if (!self.get() || door.empty()) return;
    bool ran = false;
    for (const Branch& b : branches())
      if (door == b.control) {
        b.run();
        ran = true;
      }
    if (!ran && plainDoor.get() && plainDoor->child(0).activeSelf()) toggleTemplateDoor(*plainDoor);
  };
}

RoomController::Action RoomController::panel() {
  return [this] { room::toggleGrid(grid, gridOpen); };
}

RoomController::Action RoomController::pictureDoor(Obj& door, bool& open, int children, room::DoorSound sound) {
  return [&door, &open, children, sound] { room::togglePictureDoor(door, open, children, sound); };
}

RoomController::Action RoomController::fadeDoor(Obj& closedPicture, Obj& control, bool& open) {
  return [&closedPicture, &control, &open] { room::toggleFadeDoor(closedPicture, control, open); };
}

RoomController::Action RoomController::light(Obj& lamp, bool& on, int children) {
  return [&lamp, &on, children] { room::toggleLight(lamp, on, children); };
}

RoomController::Action RoomController::childToggle(Obj& obj, bool& on, bool withSound) {
  return [&obj, &on, withSound] { room::toggleChild(obj, on, withSound); };
}

RoomController::Action RoomController::play(void (SoundManager::*effect)()) {
  return [effect] { (SoundManager::instance().*effect)(); };
}

RoomController::Action RoomController::leave() {
  return [this] {
    SoundManager::instance().PlayhomeSound();
    room::loadScene(codeExit(typeName(), room::controlName()));
  };
}

}  // namespace game
