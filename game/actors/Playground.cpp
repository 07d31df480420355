#include "game/actors/Playground.h"

#include "engine/core/World.h"
#include "game/actors/Character.h"
#include "game/actors/Posture.h"

namespace game {

void Playground::fields(eng::Fields& f) {
  f.field("copter", copter);
  f.field("horse", horse);
}

void Playground::start() {
  switch (world().prefs().getInt(gameObject().name)) {
    case Character::OnPlane:
      ride(copter);
      break;
    case Character::OnHorse:
      ride(horse);
      break;
    default:
      break;
  }
}

// Kept where the scene put her, a rider would hang in the air beside her ride (or below the
// closed panel, out of reach): she is put on its seat, the seat object's own point.
void Playground::ride(eng::Ref<eng::GameObject>& seat) {
  eng::GameObject& kid = gameObject();
  posture::seatScale(kid, 0.7f);
  kid.setParent(&seat.deref(), true);
  kid.localPosition = {0, 0, kid.localPosition.z};
  posture::seated(kid);
}

}  // namespace game
