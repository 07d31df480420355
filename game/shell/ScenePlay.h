#pragma once
// The scenes the game plays, each declared once (the list is in game/Game.cpp, beside the
// registration): its catalogue name, its controller's component type and the ways out its
// code takes. Registration, the scene check's code exits, the rooms' ways out and the tests'
// tables all read it.
#include <string>
#include <vector>

namespace eng {
class Registry;
}

namespace game {

// A way out that a controller's code takes at once (no overlay): the control tapped ("" for
// the back key), the scene it loads, and the control that first shows it ("" when it shows
// by itself).
struct CodeExit {
  std::string control, scene, shownBy = {};
};

// A scene of the catalogue, the component type of its controller, and its code's ways out.
struct ScenePlay {
  std::string scene, controller;
  std::vector<CodeExit> codeExits;
  void (*add)(eng::Registry&) = nullptr;  // registers the controller
};

// Every scene the game plays, in catalogue order.
const std::vector<ScenePlay>& scenePlays();
// The scene `controller`'s code loads for `control`; "" when it declares none.
std::string codeExit(const std::string& controller, const std::string& control);

}  // namespace game
