#pragma once
// The game's one way into the ads SDK: start-up, the small banner every room shows, and the
// interstitial and rewarded ads kept in class-wide fields.
//
// The manager's object goes with its scene, yet rooms loaded later keep calling
// AdManager::instance->bannerShow() and the rest. So the manager keeps its settings and its
// operations in a Core that the class-wide slot, the component and the ad callbacks share:
// the core lives on after the object, and the slot watches the object weakly, so a second
// manager steps aside only while the registered one's object is alive.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/services/Ads.h"
#include "game/services/Kept.h"

namespace game {

// The preference that suppresses the banners and the interstitial; the game never writes it.
inline constexpr const char* kRemoveAdsKey = "RemoveAds";
bool adsRemoved();  // "RemoveAds" is non-zero

class AdManager : public eng::Component {
  LS_COMPONENT(AdManager)
 public:
  class Core;

  // Class-wide: shared by every manager and outliving each of them.
  static eng::WorldSlot<std::optional<bool>> _isInitialized;  // set by start-up; nothing reads it
  static eng::WorldSlot<std::shared_ptr<eng::ads::BannerView>> bannerView;
  static eng::WorldSlot<std::shared_ptr<eng::ads::InterstitialAd>> interstitial;
  static eng::WorldSlot<std::shared_ptr<eng::ads::RewardedAd>> rewardedAd;
  static eng::WorldSlot<Kept<Core>> instance;

  AdManager();
  void fields(eng::Fields& f) override;
  void awake() override;  // the creation step
  void start() override;  // SDK start-up
  Core& core() { return *core_; }

 private:
  static eng::WorldSlot<eng::ads::AdRequest> requestReward;
  std::shared_ptr<Core> core_;
  bool registered_ = false;
};

class AdManager::Core : public std::enable_shared_from_this<AdManager::Core> {
 public:
  static constexpr const char* kWhat = "ad manager";

  // Settings from scene data; the unit ids default to the network's test units.
  std::string bannerID = eng::ads::kTestBannerUnitId;
  std::string interstitialID = eng::ads::kTestInterstitialUnitId;
  std::string rewardID = eng::ads::kTestRewardedUnitId;
  eng::Vec2 adSize{320, 50};  // no operation reads it: the banner's size is computed
  eng::ads::AdPosition adPosition = eng::ads::AdPosition::Bottom;

  // All return at once; results arrive later as ad events on the main thread.
  void bannerShow();  // creates the banner the first time (unless "RemoveAds"), then shows it
  void bannerHide();
  void RequestBanner();
  void RequestInterstitial();
  void ShowInterstialAd();
  void RequesRewardAd();
  void ShowRewardAd();

 private:
  friend class AdManager;
  void onInitialized(const eng::ads::InitializationStatus* status);
  void ListenToAdEvents();
  void onInterstitialLoaded(std::shared_ptr<eng::ads::InterstitialAd> ad, const eng::ads::LoadAdError* error);
  void onRewardedLoaded(std::shared_ptr<eng::ads::RewardedAd> ad, const eng::ads::LoadAdError* error);
  void RegisterEventHandlers(eng::ads::InterstitialAd& ad);
  void RegisterReloadHandler(eng::ads::InterstitialAd& ad);
  void RegisterEventHandlers(eng::ads::RewardedAd& ad);
  void RegisterReloadHandler(eng::ads::RewardedAd& ad);
  static void onReward(const eng::ads::Reward& reward);

  eng::ads::AdRequest interstitialrequest;
};

}  // namespace game
