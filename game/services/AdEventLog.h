#pragma once
// The log lines the ad events write. Both banners write the same lines; the interstitial and
// the rewarded ad differ only in how each line begins. Each handler writes one line and
// changes nothing else.
namespace eng::ads {
class BannerView;
class FullScreenAd;
}  // namespace eng::ads

namespace game {

void logBannerEvents(eng::ads::BannerView& banner);
// kind: "Interstitial" or "Rewarded".
void logFullScreenEvents(eng::ads::FullScreenAd& ad, const char* kind);

}  // namespace game
