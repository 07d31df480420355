#pragma once
// The school's behaviours, registered with the engine by the name scene data uses, and the
// scenes the game plays, each declared once.
#include "game/shell/ScenePlay.h"

namespace eng {
class World;
struct SceneRules;
}  // namespace eng

namespace game {

void registerGame(eng::World& world);
// The scene names the game's code loads, and the operations whose argument names a scene,
// which the scene check holds against the catalogue.
eng::SceneRules sceneRules();
}  // namespace game
