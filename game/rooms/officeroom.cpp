/*
 * Ties each control name in the office to an action. The lamps and the computer act on scene
 * objects bound in roomFields(), the drum and the second microphone only play a sound, and the
 * first microphone goes through mic(), which uses up the isMic flag.
 */
#include "game/rooms/officeroom.h"

#include "engine/media/Animation.h"
#include "game/audio/SoundManager.h"

namespace game {

void officeroom::roomFields(eng::Fields& f) {
  f.field("lamplight", lamplight);
  f.field("lamplight1", lamplight1);
  f.field("computer", computer);
}

void officeroom::roomState(eng::Fields& f) {
  f.field("lamplightOn", lamplightOn);
  f.field("lamplightOn1", lamplightOn1);
  f.field("isMic", isMic.get());
}

// Each lamp toggles its own object and flag. The lambdas capture this, so the table must not
// outlive the room.
RoomController::Branches officeroom::branches() {
  return {
      {"characterButton", panel()},
      {"computerImage", [this] { computer->req<eng::Animation>().play("computer"); }},
      {"lampButton", childToggle(lamplight, lamplightOn, room::kWithSound)},
      {"lampButton (1)", childToggle(lamplight1, lamplightOn1, room::kWithSound)},
      {"drum", play(&SoundManager::PlayDrumBeatSound)},
      {"mic", [this] { mic(); }},
      {"mic1", play(&SoundManager::PlayMic1Sound)},
  };
}

// One voice per arming; silent until a child reaches the stage again.
void officeroom::mic() {
  if (!isMic) return;
  SoundManager::instance().PlayMicSound();
  isMic = false;
}

}  // namespace game
