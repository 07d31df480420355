/*
 * Carries out the start steps, scene changes and toggles that room controllers share. Nothing here
 * keeps state: objects and flags come in by reference from the caller, and each toggle takes its
 * direction from the flag, not from what the objects show. Costumes are read from the registered
 * CostumeController.
 */
#include "game/shell/Room.h"

#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/actors/CostumeController.h"
#include "game/audio/SoundManager.h"
#include "game/services/AdManager.h"
#include "game/shell/LoadingScene.h"

namespace game::room {

void setResolution() { eng::world().screen().setResolution(1440, 720, true); }
void multiTouchOff() { eng::world().screen().multiTouch = false; }
// Throws when no ad manager has registered; as the last start step, it does so after the others
// have taken effect.
void showBanner() { AdManager::instance->bannerShow(); }

// Each character that wears a costume gets its first two layers switched on, both with the sprite
// at costumeOf(k), so its array needs at least two entries. Characters count from 1 and arrays
// from 0: character 3 uses arrays[2]. A character without a costume is left as it was.
void updateCostume(Costumes& c1, Costumes& c2, Costumes& c3, Costumes& c4) {
  Costumes* arrays[] = {&c1, &c2, &c3, &c4};
  for (int k = 1; k <= 4; ++k) {
    if (!CostumeController::instance) eng::missing("no costume state");
    if (!CostumeController::instance->wears(k)) continue;
    Costumes& slots = *arrays[k - 1];
    eng::at(slots, 0)->req<eng::Image>().setEnabled(true);
    eng::at(slots, 1)->req<eng::Image>().setEnabled(true);
    // The state is read afresh for each slot.
    for (int slot = 0; slot < 2; ++slot) {
      auto& state = *CostumeController::instance;
      eng::at(slots, slot)->req<eng::Image>().setSprite(eng::at(state.costumeSprite, state.costumeOf(k)));
    }
  }
}

std::string controlName() { return eng::EventSystem::selectedControlName(); }

void loadScene(const std::string& name) { eng::world().loadScene(name); }

void replaceScene(eng::CompRef<LoadingScene>& loading, const std::string& name) {
  SoundManager::instance().PlayhomeSound();
  // Set before the overlay is activated, because activation starts the sequence that loads this
  // scene.
  loading->sceneToLoad = name;
  loading->gameObject().setActive(true);
}

void togglePictureDoor(Obj& door, bool& open, int children, DoorSound sound) {
  auto& sm = SoundManager::instance();
  if (!open) {
    sound == DoorSound::Door ? sm.PlayOpenDoorSound() : sm.PlayCupboardOpenSound();
    // Only the picture is switched off; the door object stays active, since its children must show
    // while it is open.
    door->req<eng::Image>().setEnabled(false);
    for (int i = 0; i < children; ++i) door->child(i).setActive(true);
    open = true;
  } else {
    sound == DoorSound::Door ? sm.PlayCloseDoorSound() : sm.PlayCupboardCloseSound();
    door->req<eng::Image>().setEnabled(true);
    for (int i = 0; i < children; ++i) door->child(i).setActive(false);
    open = false;
  }
}

// The closed picture is only tinted and stays enabled; it is the control that is switched on and
// off.
void toggleFadeDoor(Obj& closedPicture, Obj& control, bool& open) {
  auto& sm = SoundManager::instance();
  if (open) {
    sm.PlayCloseDoorSound();
    closedPicture->req<eng::Image>().setColor(kOpaque);
    control->setActive(false);
    open = false;
  } else {
    sm.PlayOpenDoorSound();
    closedPicture->req<eng::Image>().setColor(kFaint);
    control->setActive(true);
    open = true;
  }
}

void toggleGrid(Obj& grid, bool& gridOpen) {
  SoundManager::instance().PlaygridSound();
  grid->req<eng::Animation>().play(gridOpen ? "gridClose" : "gridOpen");
  // Flipped when the clip starts, not when it ends, so a click during "gridOpen" already asks for
  // "gridClose".
  gridOpen = !gridOpen;
}

void toggleLight(Obj& light, bool& on, int children) {
  SoundManager::instance().PlaylightSwitchSound();
  if (on) {
    light->req<eng::Image>().setColor(kFaint);
    for (int i = 0; i < children; ++i) light->child(i).setActive(false);
    on = false;
  } else {
    light->req<eng::Image>().setColor(kOpaque);
    for (int i = 0; i < children; ++i) light->child(i).setActive(true);
    on = true;
  }
}

// The flag must match the scene at the start: with `on` false and child 0 already visible, the
// first click changes nothing on screen and only sets the flag.
void toggleChild(Obj& obj, bool& on, bool withSound) {
  if (withSound) SoundManager::instance().PlaylightSwitchSound();
  obj->child(0).setActive(!on);
  on = !on;
}

void costumeFields(eng::Fields& f, Costumes& c1, Costumes& c2, Costumes& c3, Costumes& c4) {
  f.field("character1_costume", c1);
  f.field("character2_costume", c2);
  f.field("character3_costume", c3);
  f.field("character4_costume", c4);
}

}  // namespace game::room
