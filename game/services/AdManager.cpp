/*
 * Runs the ads through a Core that the component only configures and forwards to. awake() claims
 * the class-wide slot, start() sets up the SDK, and its completion callback requests the first
 * full-screen ads. Each loaded ad goes into a class-wide slot with handlers that request its
 * replacement once it closes or fails to open, so one ad of each kind is kept in turn. A failed
 * load is logged and leaves the slot empty until the next request.
 */
#include "game/services/AdManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/services/AdEventLog.h"
#include "game/services/RewardedVideoAdCaller.h"

namespace game {
using namespace eng::ads;
namespace log = eng::log;

eng::WorldSlot<std::optional<bool>> AdManager::_isInitialized;
eng::WorldSlot<std::shared_ptr<BannerView>> AdManager::bannerView;
eng::WorldSlot<std::shared_ptr<InterstitialAd>> AdManager::interstitial;
eng::WorldSlot<std::shared_ptr<RewardedAd>> AdManager::rewardedAd;
eng::WorldSlot<Kept<AdManager::Core>> AdManager::instance;
eng::WorldSlot<AdRequest> AdManager::requestReward;

// A preference that was never stored reads as 0, so ads count as present by default.
bool adsRemoved() { return eng::world().prefs().getInt(kRemoveAdsKey, 0) != 0; }

namespace {
std::string responseText(const FullScreenAd& ad) {
  auto info = ad.responseInfo();
  return info ? info->toString() : std::string();
}
}  // namespace

// ---- The component --------------------------------------------------------------------------

AdManager::AdManager() : core_(std::make_shared<Core>()) {}

// Settings are bound straight to the core's members, so scene data lands in the object that
// outlives this component.
void AdManager::fields(eng::Fields& f) {
  f.field("bannerID", core_->bannerID);
  f.field("interstitialID", core_->interstitialID);
  f.field("rewardID", core_->rewardID);
  f.field("adSize", core_->adSize);
  f.enumOf("adPosition", core_->adPosition,
           {{"top", 0},
            {"bottom", 1},
            {"topLeft", 2},
            {"topRight", 3},
            {"bottomLeft", 4},
            {"bottomRight", 5},
            {"center", 6}});
  f.op("bannerShow", [this] { core_->bannerShow(); });
  f.op("bannerHide", [this] { core_->bannerHide(); });
  f.op("RequestBanner", [this] { core_->RequestBanner(); });
  f.op("RequestInterstitial", [this] { core_->RequestInterstitial(); });
  f.op("ShowInterstialAd", [this] { core_->ShowInterstialAd(); });
  f.op("RequesRewardAd", [this] { core_->RequesRewardAd(); });
  f.op("ShowRewardAd", [this] { core_->ShowRewardAd(); });
}

void AdManager::awake() { registered_ = claim(instance, core_, *this); }

void AdManager::start() {
  // A manager that did not get the slot in awake() leaves the SDK alone, so it neither configures
  // nor initializes it.
  if (!registered_) return;
  SimAds::setAppPauseOnBackground(true);
  // From here on every callback below arrives on the main thread, so nothing needs a lock.
  SimAds::setRaiseAdEventsOnMainThread(true);
  // Set before initialize(), because onInitialized() requests ads at once and those requests must
  // already carry the child-directed tag.
  RequestConfiguration config;
  config.tagForChildDirectedTreatment = true;
  SimAds::setRequestConfiguration(config);
  // The callback holds the core rather than this, so it can still run after the scene and its
  // component have gone.
  SimAds::initialize([core = core_](const InitializationStatus* status) { core->onInitialized(status); });
}

// ---- Start-up and the banner ----------------------------------------------------------------

void AdManager::Core::onInitialized(const InitializationStatus* status) {
  // A null status means start-up failed: the flag goes back to empty, not false, and no ad is
  // requested.
  if (!status) {
    log::error("Ads SDK initialization failed.");
    _isInitialized.reset();
    return;
  }
  log::info("Ads SDK initialization complete.");
  _isInitialized = true;
  RequesRewardAd();
  // The preference holds back the interstitial only; the rewarded ad above is requested either
  // way.
  if (!adsRemoved()) RequestInterstitial();
}

// Works as a pair with RequestBanner(), which fills the slot and then calls back here. That second
// call finds the view and shows it, so the two do not recurse further.
void AdManager::Core::bannerShow() {
  if (bannerView.get()) {
    bannerView->show();  // "RemoveAds" is not asked again for a banner that exists
    return;
  }
  if (!adsRemoved()) RequestBanner();
}

void AdManager::Core::bannerHide() {
  if (bannerView.get()) bannerView->hide();
}

void AdManager::Core::RequestBanner() {
  // The old view is destroyed before the slot is overwritten, as the assignment below drops this
  // slot's hold on it.
  if (bannerView.get()) bannerView->destroy();
  AdSize size = AdSize::landscapeAnchoredAdaptive(AdSize::Banner.width());
  bannerView = std::make_shared<BannerView>(bannerID, size, adPosition);
  // Handlers go on before loadAd(), so the load's own result is logged too.
  ListenToAdEvents();
  bannerView->loadAd(AdRequest{});
  bannerShow();
}

void AdManager::Core::ListenToAdEvents() { logBannerEvents(*bannerView.get()); }

// ---- Interstitial ---------------------------------------------------------------------------

void AdManager::Core::RequestInterstitial() {
  // The reference is to the slot itself, so reset() empties it. Until the new load succeeds,
  // ShowInterstialAd() finds nothing to show.
  if (auto& ad = interstitial.get()) {
    ad->destroy();
    ad.reset();
  }
  interstitialrequest = AdRequest{};
  InterstitialAd::load(interstitialID, interstitialrequest,
                       [self = shared_from_this()](std::shared_ptr<InterstitialAd> ad, const LoadAdError* error) {
                         self->onInterstitialLoaded(std::move(ad), error);
                       });
}

void AdManager::Core::onInterstitialLoaded(std::shared_ptr<InterstitialAd> ad, const LoadAdError* error) {
  // Either sign counts as failure. The error can be null when only the ad is missing, hence the
  // check before its text is read.
  if (!ad || error) {
    log::error("interstitial ad failed to load an ad with error : " + (error ? error->toString() : std::string()));
    return;
  }
  log::info("Interstitial ad loaded with response : " + responseText(*ad));
  // Copied, not moved, since the registrations below still use ad.
  interstitial = ad;
  // Attached first, so for the same event they run before the reload handlers.
  RegisterEventHandlers(*ad);
  RegisterReloadHandler(*ad);
}

void AdManager::Core::RegisterEventHandlers(InterstitialAd& ad) { logFullScreenEvents(ad, "Interstitial"); }

// Closing and failing to open both use the ad up, so both lead to a new request. The handlers
// share ownership of the core, which keeps it alive for as long as they exist.
void AdManager::Core::RegisterReloadHandler(InterstitialAd& ad) {
  auto self = shared_from_this();
  ad.onAdFullScreenContentClosed += [self] {
    log::info("Interstitial Ad full screen content closed.");
    self->RequestInterstitial();
  };
  ad.onAdFullScreenContentFailed += [self](const AdError& e) {
    log::error("Interstitial ad failed to open full screen content with error : " + e.toString());
    self->RequestInterstitial();
  };
}

// Not being ready is only logged: no load is started here and the call is not remembered for
// later.
void AdManager::Core::ShowInterstialAd() {
  auto& ad = interstitial.get();
  if (ad && ad->canShowAd()) {
    log::info("Showing interstitial ad.");
    ad->show();
  } else {
    log::error("Interstitial ad is not ready yet.");
  }
}

// ---- Rewarded -------------------------------------------------------------------------------

void AdManager::Core::RequesRewardAd() {
  // Same replacement steps as for the interstitial: destroy, empty the slot, then load with a
  // callback that keeps the core alive.
  if (auto& ad = rewardedAd.get()) {
    ad->destroy();
    ad.reset();
  }
  requestReward = AdRequest{};
  RewardedAd::load(rewardID, requestReward.get(),
                   [self = shared_from_this()](std::shared_ptr<RewardedAd> ad, const LoadAdError* error) {
                     self->onRewardedLoaded(std::move(ad), error);
                   });
}

void AdManager::Core::onRewardedLoaded(std::shared_ptr<RewardedAd> ad, const LoadAdError* error) {
  if (!ad || error) {
    log::error("Rewarded ad failed to load an ad with error : " + (error ? error->toString() : std::string()));
    return;
  }
  log::info("Rewarded ad loaded with response : " + responseText(*ad));
  // From here ShowRewardAd() can find the ad; an earlier failure return leaves the slot empty.
  rewardedAd = ad;
  RegisterEventHandlers(*ad);
  RegisterReloadHandler(*ad);
}

void AdManager::Core::RegisterEventHandlers(RewardedAd& ad) { logFullScreenEvents(ad, "Rewarded"); }

void AdManager::Core::RegisterReloadHandler(RewardedAd& ad) {
  auto self = shared_from_this();
  ad.onAdFullScreenContentClosed += [self] {
    log::info("Rewarded Ad full screen content closed.");
    self->RequesRewardAd();
  };
  ad.onAdFullScreenContentFailed += [self](const AdError& e) {
    log::error("Rewarded ad failed to open full screen content with error : " + e.toString());
    self->RequesRewardAd();
  };
}

// Does nothing, without a log line, when no ad is ready. onReward is static, so the reward
// callback needs no core.
void AdManager::Core::ShowRewardAd() {
  auto& ad = rewardedAd.get();
  if (ad && ad->canShowAd()) ad->show(&Core::onReward);
}

// The reward goes to the badge that asked for the ad, if its object is still there.
void AdManager::Core::onReward(const Reward&) {
  // Looked up when the reward arrives, not when the ad was shown. If the badge's object has gone
  // by then, the reward is dropped.
  eng::GameObject* badge = RewardedVideoAdCaller::callBackTavik.get().get();
  if (!badge) return;
  badge->req<RewardedVideoAdCaller>().VideoWatches();
}

}  // namespace game
