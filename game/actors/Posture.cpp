#include "game/actors/Posture.h"

#include "engine/core/GameObject.h"

namespace game::posture {

void standing(eng::GameObject& kid) {
  kid.child(0).setActive(true);
  kid.child(1).setActive(false);
}

void seated(eng::GameObject& kid) {
  kid.child(0).setActive(false);
  kid.child(1).setActive(true);
}

void seatScale(eng::GameObject& kid, float s) { kid.child(1).localScale = {s, s, s}; }

}  // namespace game::posture
