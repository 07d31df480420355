#pragma once
// A badge offering a rewarded video, sitting on the button it unlocks (its parent). Until a
// video has been watched to its reward the parent button is switched off; the reward hides
// the badge, switches the button on and remembers it under the badge's own name, so the
// button stays unlocked in later runs.
#include "engine/core/Component.h"
#include "engine/core/Slots.h"

namespace eng {
class Button;
}

namespace game {

class RewardedVideoAdCaller : public eng::Component {
  LS_COMPONENT(RewardedVideoAdCaller)
 public:
  // The badge that last asked for a rewarded ad; the reward goes to it.
  static eng::WorldSlot<eng::Ref<eng::GameObject>> callBackTavik;
  bool makeUp = false;  // a setting no operation reads

  void fields(eng::Fields& f) override;
  void onEnable() override;
  void WatchRewardedVideo();  // bound to the badge's click
  void VideoWatches();        // grants the reward

 private:
  eng::Button& parentButton();
};

}  // namespace game
