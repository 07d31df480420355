/*
 * Simulates an ad network inside the game, with banners, full-screen cards, loads that answer
 * after a delay, and rewards. Public calls change an ad's shared AdState, write a trace and queue
 * timed work on the world's clock. Once per frame afterUpdate() grants a due reward, runs the due
 * work and delivers the events it raised, so callbacks come after the call that caused them. Two
 * overlays draw the ads and turn taps into clicks or a close. An ad's state can outlive the object
 * the game holds, so delayed work and events check its phase or back pointer first.
 */
#include "engine/services/Ads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/AdsCourier.h"
#include "engine/services/AdsInternal.h"
#include "engine/services/DelayedOps.h"
#include "engine/services/ServicesHost.h"

namespace eng::ads {
using nlohmann::json;
using services::PxRect;

// ---- Values -------------------------------------------------------------------------------

namespace {
json toJson(const ResponseInfo& r) {
  return {
      {"responseId", r.responseId}, {"adapter", r.adapter}, {"latencyMillis", r.latencyMillis}, {"extras", r.extras}};
}
json toJson(const AdError& e) { return {{"code", e.code}, {"message", e.message}, {"domain", e.domain}}; }
// An unset tag becomes JSON null, which keeps "not specified" apart from an explicit false.
json tri(const std::optional<bool>& b) { return b ? json(*b) : json(nullptr); }
const char* triText(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : "unspecified"; }

const char* positionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top:
      return "top";
    case AdPosition::Bottom:
      return "bottom";
    case AdPosition::TopLeft:
      return "topLeft";
    case AdPosition::TopRight:
      return "topRight";
    case AdPosition::BottomLeft:
      return "bottomLeft";
    case AdPosition::BottomRight:
      return "bottomRight";
    case AdPosition::Center:
      return "center";
  }
  return "?";
}
}  // namespace

std::string ResponseInfo::toString() const { return toJson(*this).dump(); }
std::string AdError::toString() const { return toJson(*this).dump(); }
std::string LoadAdError::toString() const {
  json j = toJson(static_cast<const AdError&>(*this));
  // Written as null when there is no response, so the key is present in either case.
  j["responseInfo"] = responseInfo ? toJson(*responseInfo) : json(nullptr);
  return j.dump();
}

// Height follows width at 6.4 to 1, held between 32 and 90: 320 gives 50, 720 would give 113 and
// becomes 90, 100 would give 16 and becomes 32.
AdSize AdSize::landscapeAnchoredAdaptive(int width) {
  int h = static_cast<int>(std::lround(width / 6.4));
  return {width, std::clamp(h, 32, 90)};
}

const char* formatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
  }
  return "?";
}

AdFormatSettings& AdNetworkSettings::format(AdFormat f) {
  return f == AdFormat::Banner ? banner : f == AdFormat::Interstitial ? interstitial : rewarded;
}

// Returns false for an unknown key or a value that does not parse, and then leaves the setting as
// it was. landingPage takes any text.
bool AdNetworkSettings::set(const std::string& key, const std::string& value) {
  auto asBool = [&](bool& out) {
    // The comma assigns first and then returns true for "parsed", so a value of "false" also
    // reports success.
    if (value == "true" || value == "1") return out = true, true;
    if (value == "false" || value == "0") return out = false, true;
    return false;
  };
  auto asFloat = [&](float& out) {
    try {
      size_t used = 0;
      float v = std::stof(value, &used);
      // stof stops at the first character it cannot use and accepts "inf" and "nan". The length
      // check refuses "1.5s" (3 of 4 characters used), and the others refuse endless, undefined
      // and negative values.
      if (used != value.size() || !std::isfinite(v) || v < 0) return false;
      out = v;
      return true;
    } catch (const std::exception&) {
      // stof throws when the text has no number or the number does not fit a float.
      return false;
    }
  };
  if (key == "initDelay") return asFloat(initDelay);
  if (key == "loadDelay") return asFloat(loadDelay);
  if (key == "rewardSeconds") return asFloat(rewardSeconds);
  if (key == "initFails") return asBool(initFails);
  if (key == "needsInternet") return asBool(needsInternet);
  if (key == "closeBeforeReward") return asBool(closeBeforeReward);
  if (key == "landingPage") return landingPage = value, true;
  // The remaining keys are a format and a field split at the first dot: "banner.fill" becomes
  // "banner" and "fill".
  size_t dot = key.find('.');
  if (dot == std::string::npos) return false;
  std::string fmt = key.substr(0, dot), field = key.substr(dot + 1);
  AdFormatSettings* f = fmt == "banner"         ? &banner
                        : fmt == "interstitial" ? &interstitial
                        : fmt == "rewarded"     ? &rewarded
                                                : nullptr;
  if (!f) return false;
  if (field == "fill") return asBool(f->fill);
  if (field == "failToLoad") return asBool(f->failToLoad);
  if (field == "failToOpen") return asBool(f->failToOpen);
  if (field == "fillPercent") {
    float v;
    // asFloat has already refused negatives, so the range is 0 to 100. The fraction is dropped
    // below: 33.9 is stored as 33.
    if (!asFloat(v) || v > 100) return false;
    f->fillPercent = static_cast<int>(v);
    return true;
  }
  return false;
}

namespace {

thread_local AdNetwork* tlNetwork = nullptr;  // set on the network thread while it delivers

// Both rewardItem() and the earned callback use this one value, so what an ad promises is what it
// gives.
const Reward kReward{"stars", 10};

// Millionths of the currency unit, so a banner's 1200 is 0.0012 USD.
int64_t paidMicros(AdFormat f) { return f == AdFormat::Banner ? 1200 : f == AdFormat::Interstitial ? 15000 : 25000; }

}  // namespace

class BannerOverlay;
class CardOverlay;

struct AdNetwork::Impl {
  explicit Impl(AdNetwork& n);
  AdNetwork& net;
  std::vector<std::shared_ptr<AdState>> banners;  // not destroyed, oldest first
  std::shared_ptr<AdState> showing;               // the full-screen card on screen
  services::DelayedOps ops;
  std::vector<std::function<void()>> raised;  // events waiting for the network thread
  std::mutex mainMu;
  std::vector<std::function<void()>> mainQueue;  // events handed to the main thread
  // Atomic because delivery jobs read it on the network thread while game code may set it from
  // another.
  std::atomic<bool> onMain{false};
  // One counter numbers banners, full-screen ads and responses alike: if the first banner takes 1,
  // its response becomes 000002. Counting starts at 1, which leaves -1 free to mean "no banner" in
  // hit tests.
  int serial = 0;
  std::unique_ptr<Overlay> bannerOverlay, cardOverlay;
  // Declared last and therefore destroyed first, while the queues its jobs use still exist.
  Courier courier;

  World& world() { return net.world(); }
  AdNetworkSettings& settings() { return net.settings(); }

  // Fields in extra are merged last and replace a base field of the same name.
  void trace(const char* what, AdFormat f, const std::string& unit, json extra = json::object()) {
    json j{{"what", what}, {"format", formatName(f)}, {"unit", unit}};
    for (auto& [k, v] : extra.items()) j[k] = v;
    world().trace("ad", j);
  }
  void trace(const char* what, const AdState& s, json extra = json::object()) {
    trace(what, s.format, s.unit, std::move(extra));
  }

  // Never runs fn at once, even with no delay: it waits for runDueOps(). A negative delay counts
  // as zero.
  void schedule(float delay, std::function<void()> fn) {
    ops.add(world().time() + std::max(0.f, delay), std::move(fn));
  }
  // Only queues the event. The state change and trace around the call are therefore done before
  // the game's callback sees them.
  void raise(std::function<void()> fn) { raised.push_back(std::move(fn)); }

  template <class Ev, class... A>
  void raiseBanner(const std::shared_ptr<AdState>& s, Ev BannerView::*ev, A... args) {
    // Captures the shared state, not the view, because the view may be gone by delivery.
    // ~BannerView clears s->banner, and an event for a destroyed banner is dropped here.
    raise([s, ev, args...] {
      if (s->banner && s->phase != Phase::Destroyed) (s->banner->*ev)(args...);
    });
  }
  template <class Ev, class... A>
  void raiseFull(const std::shared_ptr<AdState>& s, Ev FullScreenAd::*ev, A... args) {
    raise([s, ev, args...] {
      if (s->full && s->phase != Phase::Destroyed) (s->full->*ev)(args...);
    });
  }

  json loadFields() const {
    const RequestConfiguration& rc = net.requestConfiguration();
    return {{"childDirected", tri(rc.tagForChildDirectedTreatment)},
            {"underAgeOfConsent", tri(rc.tagForUnderAgeOfConsent)},
            {"maxContentRating", rc.maxContentRating.empty() ? json(nullptr) : json(rc.maxContentRating)}};
  }

  // The answer to a load, decided when it is due.
  std::optional<LoadAdError> decide(AdFormat f, const std::string& unit) {
    auto err = [](int code, const char* msg) {
      LoadAdError e;
      e.code = code;
      e.message = msg;
      return std::optional<LoadAdError>(e);
    };
    // The order of the checks decides which error is reported: with failToLoad on and fill off the
    // answer is code 0, not 3.
    const AdFormatSettings& fs = settings().format(f);
    if (unit.empty()) return err(1, "Invalid request: empty ad unit id.");
    if (settings().needsInternet && !device(world()).internetReachable())
      return err(2, "Network error: no internet connection.");
    if (fs.failToLoad) return err(0, "Internal error.");
    if (!fs.fill || fs.fillPercent <= 0) return err(3, "No fill.");
    // The random draw happens only for 1 to 99 percent, so 0 and 100 are certain and consume no
    // random number. At 30 a draw of 29 fills and a draw of 30 does not.
    if (fs.fillPercent < 100 && world().random().range(0, 100) >= fs.fillPercent) return err(3, "No fill.");
    return std::nullopt;
  }

  std::shared_ptr<const ResponseInfo> makeResponse(AdFormat f, const std::string& unit) {
    auto r = std::make_shared<ResponseInfo>();
    char id[32];
    std::snprintf(id, sizeof id, "sim-response-%06d", ++serial);
    r->responseId = id;
    r->adapter = "SimAdsNetwork";
    // The configured delay in milliseconds, not a measured time: 0.5 seconds gives 500.
    r->latencyMillis = static_cast<int64_t>(std::lround(settings().loadDelay * 1000));
    const RequestConfiguration& rc = net.requestConfiguration();
    r->extras["format"] = formatName(f);
    r->extras["unit"] = unit;
    r->extras["childDirected"] = triText(rc.tagForChildDirectedTreatment);
    return r;
  }

  // A banner appears when it is both shown and filled; its first appearance per ad records
  // the impression.
  void updateDrawn(const std::shared_ptr<AdState>& s) {
    bool now = s->visible && s->phase == Phase::Loaded;
    if (now == s->drawn) return;
    s->drawn = now;
    if (!now) return;
    trace("shown", *s);
    // Hiding and showing the same ad again stops here, so it is counted and paid once. loadAd()
    // clears the flag for the next ad.
    if (s->impression) return;
    s->impression = true;
    trace("impression", *s);
    raiseBanner(s, &BannerView::onAdImpressionRecorded);
    paid(s);
  }

  // Callers raise the impression first, so the game receives the paid event after it.
  void paid(const std::shared_ptr<AdState>& s) {
    AdValue v{paidMicros(s->format), "USD"};
    trace("paid", *s, {{"valueMicros", v.valueMicros}, {"currency", v.currencyCode}});
    if (s->format == AdFormat::Banner)
      raiseBanner(s, &BannerView::onAdPaid, v);
    else
      raiseFull(s, &FullScreenAd::onAdPaid, v);
  }

  void click(const std::shared_ptr<AdState>& s) {
    trace("clicked", *s);
    if (s->format == AdFormat::Banner)
      raiseBanner(s, &BannerView::onAdClicked);
    else
      raiseFull(s, &FullScreenAd::onAdClicked);
    // As a real network would, the click opens the advertiser's page, but only after the
    // grown-up check: nothing leaves the game on a child's tap.
    parentalGate(world()).openLink(settings().landingPage);
  }

  // Only a rewarded ad whose reward is still due is held open, and closeBeforeReward lifts even
  // that.
  bool closeAllowed(const AdState& s) const {
    return s.format != AdFormat::Rewarded || s.rewardGranted || net.settings().closeBeforeReward;
  }

  void closeCard() {
    // This copy keeps the state alive once showing lets go of it.
    auto s = showing;
    if (!s) return;
    showing.reset();
    // Closed is final for showing, since showFullScreen() accepts only Loaded: one load gives at
    // most one showing.
    s->phase = Phase::Closed;
    trace("closed", *s);
    raiseFull(s, &FullScreenAd::onAdFullScreenContentClosed);
  }

  void tickReward() {
    auto s = showing;
    // A card that was closed early is no longer in showing and so earns nothing. rewardGranted
    // keeps later frames from granting a second time.
    if (!s || s->format != AdFormat::Rewarded || s->rewardGranted) return;
    // The tiny allowance lets a sum of frame steps that falls just short by rounding still count.
    // With 5 seconds required, a card shown at 2.0 pays at 7.0.
    if (world().time() - s->shownAt + 1e-9 < settings().rewardSeconds) return;
    s->rewardGranted = true;
    trace("reward", *s, {{"type", kReward.type}, {"amount", kReward.amount}});
    // The event gets its own copy of the callback. Closing the card before delivery does not
    // cancel the reward, but destroying the ad does.
    auto earned = s->earned;
    if (earned)
      raise([s, earned] {
        if (s->phase != Phase::Destroyed) earned(kReward);
      });
  }

  void runDueOps() {
    for (auto& run : ops.takeDue(world().time() + 1e-9)) World::guard("ad network", run);
  }

  // Hands raised events to the network thread, which raises them there or, with
  // raise-on-main-thread, passes them back to run here now.
  void deliver() {
    std::vector<std::function<void()>> batch;
    // Taking the whole list first lets callbacks raise new events without changing the vector
    // being walked; those wait for the next round in afterUpdate().
    batch.swap(raised);
    std::vector<std::function<void()>> jobs;
    AdNetwork* n = &net;
    for (auto& fn : batch)
      jobs.push_back([this, n, fn] {
        // Read for each event as its job runs, so a change of the setting also applies to events
        // already raised.
        if (onMain) {
          std::lock_guard<std::mutex> lock(mainMu);
          mainQueue.push_back(fn);
        } else {
          // Lets SimAds calls and new ads made inside the callback find this network through
          // current(), rather than the one of the thread's current world.
          tlNetwork = n;
          World::guard("ad event", fn);
          tlNetwork = nullptr;
        }
      });
    courier.runAll(std::move(jobs));
    std::vector<std::function<void()>> mine;
    {
      std::lock_guard<std::mutex> lock(mainMu);
      // Swapped out under the lock so that the callbacks below run without holding mainMu.
      mine.swap(mainQueue);
    }
    for (auto& fn : mine) World::guard("ad event", fn);
  }

  // Null when the banner was destroyed, because the list holds only live ones.
  std::shared_ptr<AdState> bannerBySerial(int serial) const {
    for (auto& b : banners)
      if (b->serial == serial) return b;
    return nullptr;
  }
};

using Impl = AdNetwork::Impl;

// Draws the banners and turns taps on them into clicks. Drawing goes from oldest to newest while
// hit testing goes the other way, so where banners overlap the tap reaches the one drawn last. A
// press is remembered by serial, not by pointer, because the banner may be destroyed before the
// release.
class BannerOverlay : public Overlay {
 public:
  explicit BannerOverlay(AdNetwork::Impl& im) : im_(im) {}
  void draw(std::vector<DrawCmd>& out) override {
    for (auto& b : im_.banners)
      if (b->drawn) drawBanner(out, *b);
  }
  bool pointer(Vec2 p, bool down) override {
    int hit = -1;
    for (auto it = im_.banners.rbegin(); it != im_.banners.rend(); ++it)
      if ((*it)->drawn && AdNetwork::bannerRect((*it)->size, (*it)->position).contains(p)) {
        hit = (*it)->serial;
        break;
      }
    if (down) {
      // A press elsewhere (another finger taking over) forgets the banner's own press, so the
      // newer finger's release goes to what it pressed.
      if (hit < 0) {
        tap_.reset();
        return false;
      }
      tap_.press(hit);
      return true;
    }
    // A release whose press did not begin on a banner is left to whatever lies beneath.
    if (!tap_.pressing()) return false;
    int tapped = tap_.release(hit);
    // The lookup can fail if the banner was destroyed between press and release; the release is
    // then taken without a click.
    if (auto s = tapped >= 0 ? im_.bannerBySerial(tapped) : nullptr) im_.click(s);
    return true;
  }
  int order() const override { return 100; }

 private:
  AdNetwork::Impl& im_;
  services::TapTracker tap_;
};

// Draws the full-screen card and handles its two controls. It keeps no copy of the ad but reads
// showing each time, since the game can destroy the ad between press and release.
class CardOverlay : public Overlay {
 public:
  explicit CardOverlay(AdNetwork::Impl& im) : im_(im) {}
  void draw(std::vector<DrawCmd>& out) override {
    if (im_.showing)
      drawCard(out, *im_.showing, im_.world().time(), im_.settings().rewardSeconds, im_.closeAllowed(*im_.showing));
  }
  // The card takes every press while it shows.
  bool pointer(Vec2 p, bool down) override {
    // With a press still pending the release is handled even if the card has gone, so it clears
    // the tracker and does not fall through to the game.
    if (!im_.showing && !tap_.pressing()) return false;
    int hit = 0;  // the card itself
    if (im_.showing) {
      // Until closing is allowed, the close area is not a control of its own and a tap there
      // counts as one on the card.
      if (im_.closeAllowed(*im_.showing) && kClose.contains(p))
        hit = 1;
      else if (kLearnMore.contains(p))
        hit = 2;
    }
    if (down) {
      tap_.press(hit);
      return true;
    }
    int tapped = tap_.release(hit);
    // Checked again because the card may have gone while the finger was down.
    if (im_.showing) {
      if (tapped == 1)
        im_.closeCard();
      else if (tapped == 2)
        im_.click(im_.showing);
    }
    return true;
  }
  int order() const override { return 200; }

 private:
  AdNetwork::Impl& im_;
  services::TapTracker tap_;
};

// Defined after the overlay classes because make_unique needs their full definitions. The overlays
// keep a reference to this Impl, so it must not move.
AdNetwork::Impl::Impl(AdNetwork& n)
    : net(n),
      bannerOverlay(std::make_unique<BannerOverlay>(*this)),
      cardOverlay(std::make_unique<CardOverlay>(*this)) {}

// ---- The network --------------------------------------------------------------------------

AdNetwork::AdNetwork(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {
  world_.addOverlay(impl_->bannerOverlay.get());
  world_.addOverlay(impl_->cardOverlay.get());
}

AdNetwork::~AdNetwork() {
  // The world holds plain pointers to the overlays, so they must be taken out before impl_ frees
  // them. The world therefore has to outlive the network.
  world_.removeOverlay(impl_->bannerOverlay.get());
  world_.removeOverlay(impl_->cardOverlay.get());
}

bool AdNetwork::raisesEventsOnMainThread() const { return impl_->onMain; }
bool AdNetwork::fullScreenShowing() const { return impl_->showing != nullptr; }

// Uses the same rule as the card's own hit test, so a control is reported exactly when a tap on it
// would close the card.
std::optional<AdNetwork::Rect> AdNetwork::closeControl() const {
  if (!impl_->showing || !impl_->closeAllowed(*impl_->showing)) return std::nullopt;
  return kClose;
}

std::optional<AdNetwork::Rect> AdNetwork::learnMoreControl() const {
  if (!impl_->showing) return std::nullopt;
  return kLearnMore;
}

std::vector<AdNetwork::Rect> AdNetwork::visibleBanners() const {
  std::vector<Rect> out;
  for (auto& b : impl_->banners)
    if (b->drawn) out.push_back(bannerRect(b->size, b->position));
  return out;
}

// Works on a 1440 by 720 canvas at 2 pixels per unit of ad size. A 320 by 50 banner is 640 by 100
// pixels, and at Bottom it sits at x 400, y 620.
AdNetwork::Rect AdNetwork::bannerRect(AdSize size, AdPosition position) {
  constexpr float kPxPerDp = 2, W = 1440, H = 720;
  float w = size.width() * kPxPerDp, h = size.height() * kPxPerDp;
  float cx = (W - w) / 2, cy = (H - h) / 2, right = W - w, bottom = H - h;
  switch (position) {
    case AdPosition::Top:
      return {cx, 0, w, h};
    case AdPosition::Bottom:
      return {cx, bottom, w, h};
    case AdPosition::TopLeft:
      return {0, 0, w, h};
    case AdPosition::TopRight:
      return {right, 0, w, h};
    case AdPosition::BottomLeft:
      return {0, bottom, w, h};
    case AdPosition::BottomRight:
      return {right, bottom, w, h};
    case AdPosition::Center:
      return {cx, cy, w, h};
  }
  return {cx, bottom, w, h};
}

void AdNetwork::afterUpdate() {
  Impl& im = *impl_;
  // Runs before the loop so that a reward falling due is delivered in this same frame.
  im.tickReward();
  // A callback may start work that answers at once; a few rounds settle it within the frame.
  for (int round = 0; round < 16; ++round) {
    // With a loadDelay of 0, a failure callback that loads again makes new due work every round.
    // The limit of 16 keeps that from hanging the frame; what is left waits for the next one.
    im.runDueOps();
    if (im.raised.empty()) break;
    im.deliver();
  }
}

AdNetwork& network(World& world) { return *services::host(world).ads; }

namespace {
// Inside a callback on the network thread this is the network delivering it; elsewhere it is the
// one of the current world.
AdNetwork& current() {
  if (tlNetwork) return *tlNetwork;
  return network(eng::world());
}

// Returns null once the network is gone, logging that only once per ad, and not at all when op is
// null. Callers must keep the returned pointer while they use impl(), as it keeps the network
// alive.
std::shared_ptr<AdNetwork> lockNet(AdState& s, const char* op) {
  auto n = s.net.lock();
  if (!n && op && !s.staleReported) {
    s.staleReported = true;
    log::error(std::string("SimAds: ") + formatName(s.format) + " " + op + " ignored: its world has closed");
  }
  return n;
}
}  // namespace

void SimAds::setAppPauseOnBackground(bool on) { current().pauseOnBackground_ = on; }
void SimAds::setRaiseAdEventsOnMainThread(bool on) { current().impl_->onMain = on; }
void SimAds::setRequestConfiguration(const RequestConfiguration& config) { current().requestConfiguration_ = config; }
RequestConfiguration SimAds::getRequestConfiguration() { return current().requestConfiguration_; }

void SimAds::initialize(std::function<void(const InitializationStatus*)> done) {
  AdNetwork& net = current();
  Impl& im = *net.impl_;
  // The references are good for as long as the work can run, because the queue holding it belongs
  // to this same network. The delay is fixed now, but initFails is read when the answer is due.
  im.schedule(net.settings_.initDelay, [&net, &im, done] {
    if (net.settings_.initFails) {
      net.initialized_ = false;
      im.world().trace("ad", {{"what", "initFailed"}});
      if (done) im.raise([done] { done(nullptr); });
      return;
    }
    net.initialized_ = true;
    im.world().trace("ad", {{"what", "initialized"}});
    InitializationStatus status(
        {{"SimAdsNetwork",
          {AdapterStatus::State::Ready, "Ready", static_cast<int>(std::lround(net.settings_.initDelay * 1000))}}});
    // The event owns the status, so the pointer passed to done is valid only during the callback.
    // A failed start passes null instead.
    if (done) im.raise([done, status] { done(&status); });
  });
}

// ---- Banner -------------------------------------------------------------------------------

BannerView::BannerView(const std::string& adUnitId, AdSize size, AdPosition position)
    : state_(std::make_shared<AdState>()) {
  AdNetwork& net = current();
  Impl& im = net.impl();
  // Requires the network to be owned by a shared_ptr. The state holds it weakly, so a banner the
  // game keeps does not keep a closed world's network alive.
  state_->net = net.shared_from_this();
  state_->format = AdFormat::Banner;
  state_->unit = adUnitId;
  state_->serial = ++im.serial;
  state_->size = size;
  state_->position = position;
  // A plain back pointer to the view, which the destructor clears.
  state_->banner = this;
  im.banners.push_back(state_);
  im.trace("created", *state_, {{"size", {size.width(), size.height()}}, {"position", positionName(position)}});
}

BannerView::~BannerView() {
  if (state_->phase != Phase::Destroyed) {
    if (auto n = lockNet(*state_, nullptr)) {
      destroy();
    } else {
      state_->phase = Phase::Destroyed;
    }
  }
  // Pending loads and events may still hold the state; without this they would reach a view that
  // no longer exists.
  state_->banner = nullptr;
}

void BannerView::loadAd(const AdRequest&) {
  auto n = lockNet(*state_, "load");
  if (!n || state_->phase == Phase::Destroyed) return;
  Impl& im = n->impl();
  auto s = state_;
  im.trace("load", *s, im.loadFields());
  // Leaving Loaded makes updateDrawn() take a banner on screen away until the new ad arrives.
  s->phase = Phase::Loading;
  s->impression = false;
  im.updateDrawn(s);
  // Numbers the loads so that only the newest answers: after two quick calls the first one's work
  // holds 1, finds 2 and stops.
  int gen = ++s->loadGen;
  im.schedule(n->settings().loadDelay, [&im, s, gen] {
    if (s->phase == Phase::Destroyed || s->loadGen != gen) return;  // destroyed or reloaded since
    if (auto err = im.decide(AdFormat::Banner, s->unit)) {
      s->phase = Phase::Failed;
      im.trace("failedToLoad", *s, {{"code", err->code}, {"message", err->message}});
      im.raiseBanner(s, &BannerView::onAdFailedToLoad, *err);
      return;
    }
    s->response = im.makeResponse(AdFormat::Banner, s->unit);
    s->phase = Phase::Loaded;
    im.trace("loaded", *s, {{"responseId", s->response->responseId}});
    // Raised before updateDrawn(), so the game hears of the load before the impression it may
    // cause.
    im.raiseBanner(s, &BannerView::onAdLoaded);
    im.updateDrawn(s);
  });
}

void BannerView::show() {
  auto n = lockNet(*state_, "show");
  if (!n || state_->phase == Phase::Destroyed) return;
  n->impl().trace("show", *state_);
  // Kept even when nothing is loaded yet; the banner then appears as soon as a load succeeds.
  state_->visible = true;
  n->impl().updateDrawn(state_);
}

void BannerView::hide() {
  auto n = lockNet(*state_, "hide");
  if (!n || state_->phase == Phase::Destroyed) return;
  n->impl().trace("hide", *state_);
  // The loaded ad stays, so a later show() brings it back without a new load or a second
  // impression.
  state_->visible = false;
  n->impl().updateDrawn(state_);
}

void BannerView::destroy() {
  if (state_->phase == Phase::Destroyed) return;
  auto n = lockNet(*state_, "destroy");
  // Set even when the network is gone, so the banner refuses further calls and its queued events
  // are dropped.
  state_->phase = Phase::Destroyed;
  state_->visible = state_->drawn = false;
  if (!n) return;
  Impl& im = n->impl();
  im.banners.erase(std::remove(im.banners.begin(), im.banners.end(), state_), im.banners.end());
  im.trace("destroyed", *state_);
}

// Takes effect at the next draw or press, since the rectangle is worked out anew each time.
void BannerView::setPosition(AdPosition position) { state_->position = position; }
const std::string& BannerView::adUnitId() const { return state_->unit; }
AdSize BannerView::adSize() const { return state_->size; }
AdPosition BannerView::position() const { return state_->position; }
bool BannerView::isLoaded() const { return state_->phase == Phase::Loaded; }
// True only while the banner is both shown and loaded, not merely after show().
bool BannerView::isVisible() const { return state_->drawn; }
std::shared_ptr<const ResponseInfo> BannerView::responseInfo() const { return state_->response; }

// ---- Full-screen ads ----------------------------------------------------------------------

FullScreenAd::FullScreenAd(Made, std::shared_ptr<AdState> state) : state_(std::move(state)) { state_->full = this; }

// Letting go of the last reference destroys the ad, and its card leaves the screen with it. The
// game must therefore keep the ad while it is showing.
FullScreenAd::~FullScreenAd() {
  if (state_->phase != Phase::Destroyed && lockNet(*state_, nullptr)) destroy();
  state_->full = nullptr;
}

bool FullScreenAd::canShowAd() const {
  auto n = state_->net.lock();
  return n && state_->phase == Phase::Loaded && !n->fullScreenShowing();
}

void FullScreenAd::destroy() {
  if (state_->phase == Phase::Destroyed) return;
  auto n = lockNet(*state_, "destroy");
  state_->phase = Phase::Destroyed;
  if (!n) return;
  Impl& im = n->impl();
  if (im.showing == state_) im.showing.reset();  // the card goes without a closed event
  im.trace("destroyed", *state_);
}

const std::string& FullScreenAd::adUnitId() const { return state_->unit; }
std::shared_ptr<const ResponseInfo> FullScreenAd::responseInfo() const { return state_->response; }

namespace {

// Shared by both full-screen formats. The ad object is made only when a load succeeds, and done
// receives either the ad with a null error or a null ad with an error that is valid only during
// the call.
template <class Ad>
void loadFullScreen(AdFormat format, const std::string& unit,
                    std::function<void(std::shared_ptr<Ad>, const LoadAdError*)> done) {
  AdNetwork& net = current();
  Impl& im = net.impl();
  // Held weakly because the work below is stored in the network itself; a strong pointer there
  // would make the network keep itself alive.
  auto weak = std::weak_ptr<AdNetwork>(net.shared_from_this());
  im.trace("load", format, unit, im.loadFields());
  im.schedule(net.settings().loadDelay, [&im, weak, format, unit, done] {
    if (auto err = im.decide(format, unit)) {
      im.trace("failedToLoad", format, unit, {{"code", err->code}, {"message", err->message}});
      if (done) im.raise([done, e = *err] { done(nullptr, &e); });
      return;
    }
    auto s = std::make_shared<AdState>();
    s->net = weak;
    s->format = format;
    s->unit = unit;
    s->serial = ++im.serial;
    s->phase = Phase::Loaded;
    s->response = im.makeResponse(format, unit);
    auto ad = std::make_shared<Ad>(FullScreenAd::Made{}, s);
    im.trace("loaded", *s, {{"responseId", s->response->responseId}});
    // Until the callback runs, the event is what keeps the ad alive. If the callback does not
    // store it, or there is no callback, the ad is destroyed straight away.
    if (done) im.raise([done, ad] { done(ad, nullptr); });
  });
}

void showFullScreen(const std::shared_ptr<AdState>& s, std::function<void(Reward)> earned) {
  auto n = lockNet(*s, "show");
  if (!n) return;
  Impl& im = n->impl();
  im.trace("show", *s);
  AdError err;
  // The ad's own state is checked first: showing a card that is already on screen reports code 2,
  // not 3.
  if (s->phase == Phase::Destroyed)
    err = {1, "The ad has been destroyed."};
  else if (s->phase != Phase::Loaded)
    err = {2, "The ad has already been shown."};
  else if (im.showing)
    err = {3, "Another full-screen ad is showing."};
  else if (n->settings().format(s->format).failToOpen)
    err = {0, "The ad could not be opened."};
  // The message marks a failure, because code 0 is itself one of the errors.
  if (!err.message.empty()) {
    im.trace("failedToOpen", *s, {{"code", err.code}, {"message", err.message}});
    // Does not go through raiseFull(), which drops events of destroyed ads and would swallow the
    // code 1 error.
    im.raise([s, err] {
      if (s->full) s->full->onAdFullScreenContentFailed(err);
    });
    // The phase is unchanged, so an ad refused for code 3 or 0 is still loaded and can be shown
    // later.
    return;
  }
  s->phase = Phase::Showing;
  // The reward time in tickReward() counts from here on the world's clock.
  s->shownAt = n->world().time();
  s->earned = std::move(earned);
  im.showing = s;
  im.trace("shown", *s);
  im.raiseFull(s, &FullScreenAd::onAdFullScreenContentOpened);
  im.trace("impression", *s);
  im.raiseFull(s, &FullScreenAd::onAdImpressionRecorded);
  im.paid(s);
}

}  // namespace

void InterstitialAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
  loadFullScreen<InterstitialAd>(AdFormat::Interstitial, adUnitId, std::move(done));
}

void InterstitialAd::show() { showFullScreen(state_, nullptr); }

void RewardedAd::load(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
  loadFullScreen<RewardedAd>(AdFormat::Rewarded, adUnitId, std::move(done));
}

void RewardedAd::show(std::function<void(Reward)> earned) { showFullScreen(state_, std::move(earned)); }

Reward RewardedAd::rewardItem() const { return kReward; }

}  // namespace eng::ads
