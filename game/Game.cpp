#include "game/Game.h"

#include "engine/core/World.h"

namespace game {

void registerGame(eng::World& world) {
  auto& r = world.registry();
  (void)r;
}

}  // namespace game
