/*
 * Puts a child back from what the prefs hold under her name. The stored place is tried first; when
 * it is incomplete, or the code is not one it handles, the posture code alone picks parent and
 * figure. A code neither step handles leaves her as the scene has her.
 */
#include "game/actors/SaveParent.h"

#include "engine/core/World.h"
#include "game/actors/Character.h"
#include "game/actors/Playground.h"
#include "game/actors/Posture.h"

namespace game {

void SaveParent::fields(eng::Fields& f) { f.field("parent", parent); }

void SaveParent::start() {
  eng::GameObject& kid = gameObject();
  int code = world().prefs().getInt(kid.name);
  // Must end here: the switch below would move her under `parent` again and undo the restored
  // place.
  if (restorePlace(code)) return;
  switch (code) {
    case Character::PickedUp:
      kid.setParent(&parent.deref(), true);
      break;
    case Character::StoodUp:
      kid.setParent(&parent.deref(), true);
      posture::standing(kid);
      break;
    case Character::Seated:
      kid.setParent(&parent.deref(), true);
      posture::seated(kid);
      posture::seatScale(kid, 0.7f);
      break;
    case Character::OnBench:
      kid.setParent(&parent.deref(), true);
      posture::seated(kid);
      break;
    default:
      break;
  }
}

bool SaveParent::restorePlace(int code) {
  eng::GameObject& kid = gameObject();
  const eng::Prefs& prefs = world().prefs();
  const std::string xKey = Character::placeKey(kid.name, "x"), yKey = Character::placeKey(kid.name, "y");
  int figure = prefs.getInt(Character::placeKey(kid.name, "figure"), Character::kNoPlace);
  // A figure of 0 means standing; a positive one is the seated figure's scale in hundredths, so 70
  // gives 0.7.
  if (figure < 0 || !prefs.hasKey(xKey) || !prefs.hasKey(yKey)) return false;
  switch (code) {
    case Character::PickedUp:
    case Character::StoodUp:
    case Character::Seated:
    case Character::OnBench:
      break;
    case Character::OnPlane:
      if (kid.get<Playground>()) return false;
      break;
    default:
      return false;
  }
  // Places are stored as whole hundredths: 125 is read back as 1.25.
  eng::Vec3 at{static_cast<float>(prefs.getInt(xKey)) / 100.f, static_cast<float>(prefs.getInt(yKey)) / 100.f,
               kid.position().z};
  // Seated on a seat she hangs from, she goes back into it, to move and be drawn with it.
  eng::GameObject* seat = figure > 0 ? posture::seatAt(world(), at.xy(), 0.3f, true) : nullptr;
  eng::GameObject& room = kid.req<Character>().parentObj.deref();
  kid.localScale = {1, 1, 1};  // out of the panel she is full size
  kid.setParent(seat ? seat : &room, true);
  // Set after the parent change, so the stored point has the last word on where she is.
  kid.setPosition(at);
  if (figure > 0) {
    posture::seated(kid);
    posture::seatScale(kid, static_cast<float>(figure) / 100.f);
  } else {
    posture::standing(kid);
  }
  return true;
}

}  // namespace game
