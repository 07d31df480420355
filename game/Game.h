#pragma once
// The school's behaviours, registered with the engine by the name scene data uses.
namespace eng {
class World;
}

namespace game {
void registerGame(eng::World& world);
}
