#pragma once
// What every room controller shares: the start-sequence steps, the control name the button
// dispatch keys on, and the toggles the rooms repeat. Each toggle plays its sound first, then
// changes the objects, then flips its flag — so a step that fails leaves the flag as it was.
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "game/actors/Tints.h"

namespace eng {
class GameObject;
}

namespace game {

class LoadingScene;

namespace room {

using Obj = eng::Ref<eng::GameObject>;
using Costumes = std::vector<Obj>;

// Start-sequence steps.
void setResolution();  // 1440 x 720, full screen
void multiTouchOff();
void showBanner();  // AdManager.instance.bannerShow(), always the last step
// Dresses the four characters' costume layers from the costume state (costume arrays 1..4).
void updateCostume(Costumes& c1, Costumes& c2, Costumes& c3, Costumes& c4);

// The name of the control just clicked; "" when none is selected. Read afresh by each test.
std::string controlName();
inline bool clicked(const char* name) { return controlName() == name; }

// Loads a scene by name at the end of this frame (no overlay, no ad).
void loadScene(const std::string& name);
// Hands a scene name to the loading overlay and starts it.
void replaceScene(eng::CompRef<LoadingScene>& loading, const std::string& name);

enum class DoorSound { Door, Cupboard };
// Picture form: the door's image is the closed door; its first one or two children show
// while it is open.
void togglePictureDoor(Obj& door, bool& open, int children, DoorSound sound);
// Fade form: a closed-door picture that fades, and a control usable only while open.
void toggleFadeDoor(Obj& closedPicture, Obj& control, bool& open);
// Character panel: "gridOpen" or "gridClose" by the flag alone.
void toggleGrid(Obj& grid, bool& gridOpen);
// Light: faint and dark when off, opaque and lit when on.
void toggleLight(Obj& light, bool& on, int children);
// Child 0 shown or hidden, with the light-switch sound for lamps and lights.
inline constexpr bool kWithSound = true, kSilent = false;
void toggleChild(Obj& obj, bool& on, bool withSound);

// Declares the four costume arrays of a room controller.
void costumeFields(eng::Fields& f, Costumes& c1, Costumes& c2, Costumes& c3, Costumes& c4);

}  // namespace room
}  // namespace game
