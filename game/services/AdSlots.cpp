/*
 * Defines two static slots, each holding a reference to a component.
 */
#include "game/services/AdSlots.h"

namespace game {
eng::WorldSlot<eng::Ref<AdManager>> AdManager::instance;
eng::WorldSlot<eng::Ref<AdCaller>> AdCaller::instance;
}  // namespace game
