#include "game/services/AdSlots.h"

namespace game {
eng::Ref<AdManager> AdManager::instance;
eng::Ref<AdCaller> AdCaller::instance;
}  // namespace game
