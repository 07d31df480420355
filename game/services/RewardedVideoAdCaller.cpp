/*
 * Keeps a button locked until a rewarded ad has been watched. onEnable settles the button from the
 * stored reward and the ads setting; a click notes the badge in callBackTavik and asks AdManager
 * for an ad, and VideoWatches grants the reward.
 */
#include "game/services/RewardedVideoAdCaller.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/Device.h"
#include "engine/ui/Button.h"
#include "game/services/AdManager.h"

namespace game {

eng::WorldSlot<eng::Ref<eng::GameObject>> RewardedVideoAdCaller::callBackTavik;

void RewardedVideoAdCaller::fields(eng::Fields& f) {
  f.field("makeUp", makeUp);
  f.op("WatchRewardedVideo", [this] { WatchRewardedVideo(); });
  f.op("VideoWatches", [this] { VideoWatches(); });
}

eng::Button& RewardedVideoAdCaller::parentButton() {
  eng::GameObject* parent = gameObject().parent();
  if (!parent) eng::missing("badge \"" + gameObject().name + "\" has no parent");
  return parent->req<eng::Button>();
}

void RewardedVideoAdCaller::onEnable() {
  if (world().prefs().getInt(gameObject().name) != 0) {
    VideoWatches();  // earned before: unlock again, without an ad
    return;
  }
  if (adsRemoved()) {
    // Without ads the toy is a plain one; nothing is stored, so it follows the setting.
    gameObject().setActive(false);
    parentButton().setEnabled(true);
    return;
  }
  if (eng::GameObject* parent = gameObject().parent())
    if (auto* button = parent->get<eng::Button>()) button->setEnabled(false);
}

void RewardedVideoAdCaller::WatchRewardedVideo() {
  if (!eng::device(world()).internetReachable()) return;
  // Noted before the ad is asked for, so the badge is already known when the reward comes.
  callBackTavik = &gameObject();
  AdManager::instance->ShowRewardAd();
}

void RewardedVideoAdCaller::VideoWatches() {
  eng::log::info("Video watched");
  // Stored first: parentButton() throws for a badge without a parent, and the reward is then
  // already kept. Badges of the same name share one reward.
  world().prefs().setInt(gameObject().name, 1);
  gameObject().setActive(false);
  parentButton().setEnabled(true);
}

}  // namespace game
