#pragma once
// A child's finger in world units, through the script's pointer commands (the input path a
// finger takes): press on a thing, move it through points, let go.
#include <initializer_list>
#include <string>

#include "engine/core/Input.h"
#include "play.h"

namespace play {

inline std::string pointer(const char* verb, eng::Vec2 world) {
  eng::Vec2 s = eng::worldToScreen(world);
  return std::string(verb) + " " + std::to_string(s.x) + " " + std::to_string(s.y);
}

// Presses on the object and moves through the given world points, ten steps a leg.
inline void hold(Game& g, eng::GameObject& what, std::initializer_list<eng::Vec2> via) {
  eng::Vec2 at = what.position().xy();
  g.run(pointer("press", at));
  for (eng::Vec2 to : via) {
    for (int i = 1; i <= 10; ++i) g.run(pointer("move", at + (to - at) * (i / 10.f)));
    at = to;
  }
}

// The same, then lets go.
inline void drag(Game& g, eng::GameObject& what, std::initializer_list<eng::Vec2> via) {
  hold(g, what, via);
  g.run("release");
}

}  // namespace play
