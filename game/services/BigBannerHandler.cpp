/*
 * Turns its object's enabling and disabling into banner calls, made through the class-wide slots
 * rather than scene references.
 */
#include "game/services/BigBannerHandler.h"

#include "game/services/AdManager.h"
#include "game/services/BigBanner.h"

namespace game {

void BigBannerHandler::onEnable() {
  BigBanner::instance->bannerBigBannerShow();
  AdManager::instance->bannerHide();
}

void BigBannerHandler::onDisable() { BigBanner::instance->bannerBigBannerHide(); }

}  // namespace game
