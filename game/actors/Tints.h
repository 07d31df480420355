#pragma once
// The two tints pictures switch between: fully shown, and faint (all but invisible, yet still
// taking taps). Doors, lights and the props' copies use them.
#include "engine/core/Math.h"

namespace game {

inline const eng::Color kOpaque{1, 1, 1, 1};
inline const eng::Color kFaint{1, 1, 1, 5.f / 255.f};

}  // namespace game
