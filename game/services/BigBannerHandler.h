#pragma once
// Put on an object that is shown from time to time (a pause card): while it is enabled the
// large banner shows and the small one is hidden. Disabling it hides the large banner; the
// small one comes back with the next room's start.
#include "engine/core/Component.h"

namespace game {

class BigBannerHandler : public eng::Component {
  LS_COMPONENT(BigBannerHandler)
 public:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
