#pragma once
// The large banner: a medium rectangle in the bottom-right corner, loaded hidden when its
// owner's scene starts and shown while an object carrying a BigBannerHandler is enabled.
// Like the ad manager, the owner keeps its setting and operations in a Core that outlives its
// object, so handlers in later scenes still reach the large banner through `instance`.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/services/Ads.h"
#include "game/services/Kept.h"

namespace game {

class BigBanner : public eng::Component {
  LS_COMPONENT(BigBanner)
 public:
  class Core;
  static eng::WorldSlot<Kept<Core>> instance;

  BigBanner();
  void fields(eng::Fields& f) override;
  void awake() override;  // the creation step
  void start() override;  // a fresh, hidden large banner for this scene
  Core& core() { return *core_; }

 private:
  static eng::WorldSlot<std::shared_ptr<eng::ads::BannerView>> bannerView;
  std::shared_ptr<Core> core_;
  bool registered_ = false;
};

class BigBanner::Core {
 public:
  static constexpr const char* kWhat = "large-banner owner";
  std::string bannerID = eng::ads::kTestBannerUnitId;

  void bannerBigBannerShow();
  void bannerBigBannerHide();
  void RequestBanner();  // a new large banner, loading and hidden

  // The large banner's view, or nullptr (tests look at it).
  static eng::ads::BannerView* view() { return bannerView.get().get(); }

 private:
  void ListenToAdEvents();
};

}  // namespace game
