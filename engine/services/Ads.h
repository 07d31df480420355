#pragma once
// SimAds: the game's simulated ad network, shaped like a mobile ads SDK so the game's ad code
// reads as it would against a real one. Ads are child-safe sample cards drawn as overlays; no
// request leaves the machine. A click is reported and, as with a real network, opens the
// advertiser's page (AdNetworkSettings::landingPage), but only through the grown-up check
// (ParentalGate.h).
//
//   SimAds::setRaiseAdEventsOnMainThread(true);
//   RequestConfiguration rc;  rc.tagForChildDirectedTreatment = true;
//   SimAds::setRequestConfiguration(rc);
//   SimAds::initialize([](const InitializationStatus* s) { ... });
//   auto banner = std::make_shared<BannerView>(kTestBannerUnitId, AdSize::Banner, AdPosition::Bottom);
//   banner->onAdLoaded += [] { ... };
//   banner->loadAd(AdRequest{});
//   InterstitialAd::load(kTestInterstitialUnitId, AdRequest{}, [](auto ad, const LoadAdError* e) { ... });
//
// Timing is game time: a load answers after AdNetworkSettings::loadDelay seconds. Events are
// raised on the network's own thread; with setRaiseAdEventsOnMainThread(true) (what the game
// asks for) they are handed to the main thread and run in the ad network's afterUpdate step
// of the frame, in the order raised. The main thread waits for the network thread at that
// point each frame, so runs repeat exactly.
//
// The static calls work on the current world's network. Ad objects keep only a weak handle
// to it, never pointers into scene objects, so they may live in class-wide fields; once their
// world is gone they do nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/OverlayDraw.h"

namespace eng {
class World;
}  // namespace eng

namespace eng::ads {

// The network's published test units: always filled with sample ads.
inline constexpr const char* kTestBannerUnitId = "sim-test-banner-0001";
inline constexpr const char* kTestInterstitialUnitId = "sim-test-interstitial-0001";
inline constexpr const char* kTestRewardedUnitId = "sim-test-rewarded-0001";

// An ad event: assign one handler (=) or attach several (+=); they run in the order attached.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;
  AdEvent& operator=(Handler h) {
    handlers_.clear();
    if (h) handlers_.push_back(std::move(h));
    return *this;
  }
  AdEvent& operator+=(Handler h) {
    if (h) handlers_.push_back(std::move(h));
    return *this;
  }
  void clear() { handlers_.clear(); }
  explicit operator bool() const { return !handlers_.empty(); }
  size_t size() const { return handlers_.size(); }
  void operator()(Args... args) const {
    auto copy = handlers_;  // a handler may attach or clear handlers
    for (auto& h : copy) h(args...);
  }

 private:
  std::vector<Handler> handlers_;
};

// ---- Values -------------------------------------------------------------------------------

// Who answered a filled load.
struct ResponseInfo {
  std::string responseId;
  std::string adapter;  // the network's component that served it
  int64_t latencyMillis = 0;
  std::map<std::string, std::string> extras;  // format, unit, childDirected
  std::string toString() const;               // JSON text
};

struct AdError {
  int code = 0;
  std::string message;
  std::string domain = "sim.ads";
  std::string toString() const;  // JSON text
};

// Codes: 0 internal error, 1 invalid request, 2 network error, 3 no fill.
struct LoadAdError : AdError {
  std::shared_ptr<const ResponseInfo> responseInfo;
  std::string toString() const;  // JSON text, with the response info
};

struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct AdapterStatus {
  enum class State { NotReady, Ready };
  State state = State::NotReady;
  std::string description;
  int latencyMillis = 0;
};

class InitializationStatus {
 public:
  explicit InitializationStatus(std::map<std::string, AdapterStatus> m) : map_(std::move(m)) {}
  const std::map<std::string, AdapterStatus>& adapters() const { return map_; }

 private:
  std::map<std::string, AdapterStatus> map_;
};

// The global settings every later load carries. Unset optionals mean "unspecified".
struct RequestConfiguration {
  std::optional<bool> tagForChildDirectedTreatment;
  std::optional<bool> tagForUnderAgeOfConsent;
  std::string maxContentRating;  // empty: unspecified
};

struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

// Sizes in density-independent pixels; the overlay draws two canvas pixels per dp.
class AdSize {
 public:
  constexpr AdSize(int width, int height) : w_(width), h_(height) {}
  constexpr int width() const { return w_; }
  constexpr int height() const { return h_; }
  constexpr bool operator==(const AdSize&) const = default;
  static const AdSize Banner;           // 320 x 50
  static const AdSize MediumRectangle;  // 300 x 250
  // An anchored banner for landscape at that width: height width/6.4, kept within 32..90.
  static AdSize landscapeAnchoredAdaptive(int width);

 private:
  int w_, h_;
};
inline constexpr AdSize AdSize::Banner{320, 50};
inline constexpr AdSize AdSize::MediumRectangle{300, 250};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* formatName(AdFormat f);  // "banner", "interstitial", "rewarded"

// ---- The network --------------------------------------------------------------------------

struct AdFormatSettings {
  bool fill = true;         // false: every load answers "No fill"
  int fillPercent = 100;    // with fill, the chance a load fills; rolled on world.random()
                            // only when between 1 and 99, so other runs keep their sequence
  bool failToLoad = false;  // loads fail with an internal error
  bool failToOpen = false;  // show() reports failed-to-open (full-screen formats)
};

struct AdNetworkSettings {
  float initDelay = 0.5f;          // game seconds from initialize() to its callback
  float loadDelay = 1.0f;          // game seconds from a load to its answer
  bool initFails = false;          // the initialisation callback gets no status
  bool needsInternet = true;       // loads fail with a network error while the device is offline
  float rewardSeconds = 5.f;       // a rewarded card counts this long before the reward
  bool closeBeforeReward = false;  // a rewarded card can be closed during its countdown
  // The sample advertiser's page a click opens once a grown-up passes the gate (a domain kept
  // for examples, which no advertiser owns).
  std::string landingPage = "https://example.com/";
  AdFormatSettings banner, interstitial, rewarded;

  AdFormatSettings& format(AdFormat f);
  // "loadDelay" "0.2", "interstitial.fill" "false", "rewarded.failToOpen" "true", …
  // (for the program's command line and scripts). False for an unknown key or a bad value.
  bool set(const std::string& key, const std::string& value);
};

struct AdState;  // internal

// One per World: the simulated network's state, settings and what it shows.
class AdNetwork : public std::enable_shared_from_this<AdNetwork> {
 public:
  explicit AdNetwork(World& world);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  AdNetworkSettings& settings() { return settings_; }

  bool appPausesOnBackground() const { return pauseOnBackground_; }
  bool raisesEventsOnMainThread() const;
  const RequestConfiguration& requestConfiguration() const { return requestConfiguration_; }
  bool initialized() const { return initialized_; }

  // What the screen shows (tests and scripts tap these).
  bool fullScreenShowing() const;
  using Rect = services::PxRect;
  // The close control of the full-screen card; nullopt while there is none to tap.
  std::optional<Rect> closeControl() const;
  // The card's "Learn more" control (a click); nullopt without a card.
  std::optional<Rect> learnMoreControl() const;
  // Canvas rectangles of the banners drawn now (shown and loaded), oldest first.
  std::vector<Rect> visibleBanners() const;
  // Where a banner of that size sits at that position on the canvas.
  static Rect bannerRect(AdSize size, AdPosition position);

  // The frame step: due loads, the reward countdown, then event delivery (see above).
  void afterUpdate();

  // Internal: used by the ad objects.
  struct Impl;
  Impl& impl() { return *impl_; }
  World& world() { return world_; }

 private:
  friend class SimAds;
  World& world_;
  AdNetworkSettings settings_;
  RequestConfiguration requestConfiguration_;
  bool pauseOnBackground_ = false;
  bool initialized_ = false;
  std::unique_ptr<Impl> impl_;
};

// The world's ad network; registers the engine services (headless) on first use.
AdNetwork& network(World& world);

// Global options and start-up, on the current world's network.
class SimAds {
 public:
  static void setAppPauseOnBackground(bool on);
  static void setRaiseAdEventsOnMainThread(bool on);
  static void setRequestConfiguration(const RequestConfiguration& config);
  static RequestConfiguration getRequestConfiguration();
  // done gets the status, or nullptr when initialisation failed.
  static void initialize(std::function<void(const InitializationStatus*)> done);
};

// ---- Ads ----------------------------------------------------------------------------------

class BannerView {
 public:
  BannerView(const std::string& adUnitId, AdSize size, AdPosition position);
  ~BannerView();  // destroys the ad
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void loadAd(const AdRequest& request);
  void show();
  void hide();
  void destroy();
  void setPosition(AdPosition position);

  const std::string& adUnitId() const;
  AdSize adSize() const;
  AdPosition position() const;
  bool isLoaded() const;
  bool isVisible() const;
  // The last filled load's response; nullptr before one.
  std::shared_ptr<const ResponseInfo> responseInfo() const;

  AdEvent<> onAdLoaded;
  AdEvent<const LoadAdError&> onAdFailedToLoad;
  AdEvent<AdValue> onAdPaid;
  AdEvent<> onAdImpressionRecorded;
  AdEvent<> onAdClicked;
  AdEvent<> onAdFullScreenContentOpened;
  AdEvent<> onAdFullScreenContentClosed;

 private:
  std::shared_ptr<AdState> state_;
};

// What interstitial and rewarded ads share.
class FullScreenAd {
 public:
  virtual ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  // Loaded, not shown yet, not destroyed, and no other full-screen ad is on screen.
  bool canShowAd() const;
  void destroy();
  const std::string& adUnitId() const;
  std::shared_ptr<const ResponseInfo> responseInfo() const;

  AdEvent<AdValue> onAdPaid;
  AdEvent<> onAdImpressionRecorded;
  AdEvent<> onAdClicked;
  AdEvent<> onAdFullScreenContentOpened;
  AdEvent<> onAdFullScreenContentClosed;
  AdEvent<const AdError&> onAdFullScreenContentFailed;

  struct Made {};  // lets only the network create ads
  FullScreenAd(Made, std::shared_ptr<AdState> state);

 protected:
  std::shared_ptr<AdState> state_;
};

class InterstitialAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, const LoadAdError*)>;
  // done gets the ad, or nullptr and the error.
  static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  void show();
  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, const LoadAdError*)>;
  static void load(const std::string& adUnitId, const AdRequest& request, LoadCallback done);
  // earned runs once the countdown has finished, before the card can be closed.
  void show(std::function<void(Reward)> earned);
  Reward rewardItem() const;
  using FullScreenAd::FullScreenAd;
};

}  // namespace eng::ads
