#include "game/services/Kept.h"

#include "engine/core/World.h"

namespace game {

void stepAside(eng::Component& duplicate) {
  duplicate.gameObject().setActive(false);  // no start and no frames for it
  duplicate.world().destroy(duplicate.gameObject());
}

}  // namespace game
