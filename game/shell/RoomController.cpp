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

void RoomController::onfuncbtn() {
  // Every branch whose name matches runs, in the table's order; a failing step ends the click.
  for (const Branch& b : branches())
    if (room::clicked(b.control)) b.run();
}

void RoomController::ReplaceScene(const std::string& name) {
  room::replaceScene(loading, name);
  // A way in sits on its door: should the room behind it not load, that door closes again,
  // through the room's own branch for it, so its flag and its picture agree.
  std::string door;
  if (eng::EventSystem* es = eng::EventSystem::current())
    if (eng::GameObject* control = es->selectedObject())
      if (eng::GameObject* parent = control->parent()) door = parent->name;
  eng::Ref<eng::GameObject> self = gameObject();
  loading->onLoadFailed = [this, self, door] {
    if (!self.get() || door.empty()) return;
    for (const Branch& b : branches())
      if (door == b.control) b.run();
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
