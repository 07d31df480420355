#pragma once
// What the ad network's files share: the state of one ad, the full-screen card's layout and
// the drawing of banners and cards. Only engine/services/Ads*.cpp include it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Ads.h"

namespace eng::ads {

// ---- Internal state -----------------------------------------------------------------------

struct AdState {
  enum class Phase { Idle, Loading, Loaded, Failed, Showing, Closed, Destroyed };
  std::weak_ptr<AdNetwork> net;
  AdFormat format = AdFormat::Banner;
  std::string unit;
  int serial = 0;
  AdSize size{0, 0};
  AdPosition position = AdPosition::Bottom;
  Phase phase = Phase::Idle;
  int loadGen = 0;
  bool visible = false;     // banner: show() more recently than hide()
  bool drawn = false;       // banner: visible with an ad in it
  bool impression = false;  // banner: recorded for the current ad
  std::shared_ptr<const ResponseInfo> response;
  BannerView* banner = nullptr;  // the owning object, cleared when it goes
  FullScreenAd* full = nullptr;
  double shownAt = 0;
  bool rewardGranted = false;
  std::function<void(Reward)> earned;
  bool staleReported = false;
};
using Phase = AdState::Phase;

// Full-screen card layout on the 1440 x 720 canvas.
constexpr services::PxRect kClose{1304, 24, 112, 112};
constexpr services::PxRect kLearnMore{570, 596, 300, 80};
constexpr services::PxRect kBadge{24, 24, 96, 52};
constexpr services::PxRect kCountdown{1040, 44, 240, 72};

// ---- Drawing (AdsDraw.cpp) ----

void drawBanner(std::vector<DrawCmd>& out, const AdState& s);
// closable: the close control shows (a rewarded card hides it until the reward is earned).
void drawCard(std::vector<DrawCmd>& out, const AdState& s, double now, double rewardSeconds, bool closable);

}  // namespace eng::ads
