/*
 * Defines the one microphone flag, held per world rather than per controller.
 */
#include "game/actors/OfficeState.h"

namespace game {

eng::WorldSlot<bool> OfficeState::isMic;

}  // namespace game
