/*
 * Attaches handlers that turn ad events into log lines. The caller passes a live ad object once,
 * since each call adds another full set of handlers and a second call would double every line.
 * Load failures and failures to open go to the error log, the rest to the info log.
 */
#include "game/services/AdEventLog.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/services/Ads.h"

namespace game {
using namespace eng::ads;
namespace log = eng::log;

namespace {
// The amount stays in micros, undivided: "Banner view" with 1500 and USD gives "Banner view paid
// 1500 USD."
std::string paidLine(const std::string& who, const AdValue& v) {
  return who + " paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".";
}
}  // namespace

void logBannerEvents(BannerView& banner) {
  // The handlers belong to the view, so they never outlive it.
  BannerView* view = &banner;
  banner.onAdLoaded += [view] {
    auto info = view->responseInfo();
    // Without response info the line simply ends after the colon.
    log::info("Banner view loaded an ad with response : " + (info ? info->toString() : std::string()));
  };
  banner.onAdFailedToLoad +=
      [](const LoadAdError& e) { log::error("Banner view failed to load an ad with error : " + e.toString()); };
  banner.onAdPaid += [](AdValue v) { log::info(paidLine("Banner view", v)); };
  banner.onAdImpressionRecorded += [] { log::info("Banner view recorded an impression."); };
  banner.onAdClicked += [] { log::info("Banner view was clicked."); };
  banner.onAdFullScreenContentOpened += [] { log::info("Banner view full screen content opened."); };
  banner.onAdFullScreenContentClosed += [] { log::info("Banner view full screen content closed."); };
}

void logFullScreenEvents(FullScreenAd& ad, const char* kind) {
  // Each lambda copies this string because the handlers run after this function has returned;
  // "Rewarded" gives lines such as "Rewarded ad was clicked."
  const std::string who = std::string(kind) + " ad";
  ad.onAdPaid += [who](AdValue v) { log::info(paidLine(who, v)); };
  ad.onAdImpressionRecorded += [who] { log::info(who + " recorded an impression."); };
  ad.onAdClicked += [who] { log::info(who + " was clicked."); };
  ad.onAdFullScreenContentOpened += [who] { log::info(who + " full screen content opened."); };
  ad.onAdFullScreenContentClosed += [who] { log::info(who + " full screen content closed."); };
  ad.onAdFullScreenContentFailed +=
      [who](const AdError& e) { log::error(who + " failed to open full screen content with error : " + e.toString()); };
}

}  // namespace game
