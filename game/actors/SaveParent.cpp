#include "game/actors/SaveParent.h"

#include "engine/core/World.h"
#include "game/actors/Character.h"
#include "game/actors/Posture.h"

namespace game {

void SaveParent::fields(eng::Fields& f) { f.field("parent", parent); }

void SaveParent::start() {
  eng::GameObject& kid = gameObject();
  switch (world().prefs().getInt(kid.name)) {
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

}  // namespace game
