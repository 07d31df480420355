#pragma once
// The class-wide slots through which rooms reach the ad manager and the interstitial pacer.
// Nothing registers in them until the ads land, so a room's banner step and the loading
// overlay's ad step end their sequences there, after every other step has run.
#include "engine/core/Component.h"
#include "engine/core/Slots.h"

namespace game {

class AdManager : public eng::Component {
  LS_COMPONENT(AdManager)
 public:
  static eng::WorldSlot<eng::Ref<AdManager>> instance;
  void bannerShow() {}
};

class AdCaller : public eng::Component {
  LS_COMPONENT(AdCaller)
 public:
  static eng::WorldSlot<eng::Ref<AdCaller>> instance;
  void ShowAd() {}
};

}  // namespace game
