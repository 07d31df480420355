#include "game/services/BigBanner.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/services/AdEventLog.h"
#include "game/services/AdManager.h"

namespace game {
using namespace eng::ads;

eng::WorldSlot<Kept<BigBanner::Core>> BigBanner::instance;
eng::WorldSlot<std::shared_ptr<BannerView>> BigBanner::bannerView;

BigBanner::BigBanner() : core_(std::make_shared<Core>()) {}

void BigBanner::fields(eng::Fields& f) {
  f.field("bannerID", core_->bannerID);
  f.op("bannerBigBannerShow", [this] { core_->bannerBigBannerShow(); });
  f.op("bannerBigBannerHide", [this] { core_->bannerBigBannerHide(); });
  f.op("RequestBanner", [this] { core_->RequestBanner(); });
}

void BigBanner::awake() { registered_ = claim(instance, core_, *this); }

// Every scene with an owner loads a fresh large banner, unless the ads were removed: a family
// that removed them sees none, the large banner included.
void BigBanner::start() {
  if (registered_ && !adsRemoved()) core_->RequestBanner();
}

void BigBanner::Core::RequestBanner() {
  if (bannerView.get()) bannerView->destroy();
  bannerView = std::make_shared<BannerView>(bannerID, AdSize::MediumRectangle, AdPosition::BottomRight);
  ListenToAdEvents();
  bannerView->loadAd(AdRequest{});
  bannerBigBannerHide();
}

void BigBanner::Core::ListenToAdEvents() { logBannerEvents(*bannerView.get()); }

void BigBanner::Core::bannerBigBannerShow() {
  if (adsRemoved()) return;  // not even one made before "RemoveAds" was set
  if (bannerView.get()) {
    eng::log::info("Showing Big banner view.");
    bannerView->show();
  } else if (!adsRemoved()) {
    RequestBanner();  // ends hidden; the next show shows it
  }
}

void BigBanner::Core::bannerBigBannerHide() {
  if (bannerView.get()) bannerView->hide();
}

}  // namespace game
