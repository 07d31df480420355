#pragma once
// The toy-box check: whether a draggable prop is still a toy where it lies now — inside the
// canvas, drawn at a size a child sees, not behind an opaque picture nor under a banner, and
// where a finger can pick it up again (the touch check's measure of a clear square).
#include <string>
#include <vector>

#include "play.h"

namespace toybox {

// The props showing in the loaded scenes (every object with the prop behaviour), in hierarchy
// order, so the same index finds the same prop after a fresh load.
std::vector<eng::GameObject*> props(play::Game& g);

// What is wrong with `prop` as a toy: "" when nothing. With `fingerSized`, it must offer a
// whole fingertip clear of everything but the other toys; otherwise a press anywhere on it
// will do.
std::string check(play::Game& g, const eng::GameObject& prop, bool fingerSized);

// True while the prop shows at all (a rule may hide it for a while: an instrument played).
bool showing(const eng::GameObject& prop);

}  // namespace toybox
