// The simulated ad network: each format's load, show, close and failure paths with the order
// of their events, main-thread delivery, the request configuration loads carry, and ad
// objects that outlive their world.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/services/Ads.h"
#include "engine/services/Device.h"
#include "engine/services/ParentalGate.h"
#include "services_fixture.h"

using namespace eng::ads;

namespace {

// Keeps two records: events holds what the ad's handlers were told, while the fixture's trace
// holds what the network did. Tests compare both, since a request such as show can be traced
// without any handler hearing of it.
class AdsTest : public svc_test::ServicesWorld {
 protected:
  // The delays are long enough for a test to look at the state before an answer arrives.
  // Main-thread delivery is set again for each test because one test below ends with it switched
  // off.
  AdsTest() {
    net().settings().loadDelay = 0.5f;
    net().settings().initDelay = 0.2f;
    SimAds::setRaiseAdEventsOnMainThread(true);
  }
  AdNetwork& net() { return network(world); }

  // Records every event of an ad under a name, in the order the game would see them.
  template <class Ad>
  void listen(Ad& ad) {
    // Handlers are added with +=, so a test can attach more beside these. They capture the fixture
    // and append to events, so an ad must not raise events once the fixture is gone. A value of
    // 1200 micros in USD is recorded as "paid 1200 USD".
    ad.onAdPaid +=
        [this](AdValue v) { events.push_back("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode); };
    ad.onAdImpressionRecorded += [this] { events.push_back("impression"); };
    ad.onAdClicked += [this] { events.push_back("clicked"); };
    ad.onAdFullScreenContentOpened += [this] { events.push_back("opened"); };
    ad.onAdFullScreenContentClosed += [this] { events.push_back("closed"); };
    // A banner exists before its ad does, so load results come as its own events. Full-screen ads
    // are handed over by the load callback and report a failure to open instead. The unused branch
    // is discarded at compile time, so an ad type need not have the other kind's members.
    if constexpr (std::is_same_v<Ad, BannerView>) {
      ad.onAdLoaded += [this] { events.push_back("loaded"); };
      ad.onAdFailedToLoad += [this](const LoadAdError& e) { events.push_back("failed " + std::to_string(e.code)); };
    } else {
      ad.onAdFullScreenContentFailed +=
          [this](const AdError& e) { events.push_back("failedToOpen " + std::to_string(e.code)); };
    }
  }

  // Turns the callback into a return value by letting simulated time run. The callback writes to a
  // local by reference, so it must fire before this returns: the wait of 0.6 s has to stay longer
  // than loadDelay, which the constructor sets to 0.5 s.
  std::shared_ptr<InterstitialAd> loadInterstitial() {
    std::shared_ptr<InterstitialAd> got;
    InterstitialAd::load(kTestInterstitialUnitId, AdRequest{},
                         [&](std::shared_ptr<InterstitialAd> ad, const LoadAdError* e) {
                           EXPECT_EQ(e, nullptr);
                           got = ad;
                         });
    seconds(0.6);
    return got;
  }
  // The same wait applies as for interstitials, but the error is ignored here. A failed load comes
  // back as null, which is why callers assert on the result first.
  std::shared_ptr<RewardedAd> loadRewarded() {
    std::shared_ptr<RewardedAd> got;
    RewardedAd::load(kTestRewardedUnitId, AdRequest{},
                     [&](std::shared_ptr<RewardedAd> ad, const LoadAdError*) { got = ad; });
    seconds(0.6);
    return got;
  }

  std::vector<std::string> events;
};

TEST_F(AdsTest, BannerLoadsShowsHidesAndReportsClicksInOrder) {
  auto banner = std::make_shared<BannerView>(
      kTestBannerUnitId, AdSize::landscapeAnchoredAdaptive(AdSize::Banner.width()), AdPosition::Bottom);
  listen(*banner);
  banner->loadAd(AdRequest{});
  // Asked for before the ad has arrived. The request is remembered, and the banner appears by
  // itself once loading ends, with no second call to show.
  banner->show();
  EXPECT_TRUE(net().visibleBanners().empty()) << "nothing is drawn before the ad arrives";
  seconds(0.3);
  EXPECT_TRUE(events.empty());
  // Brings the total to 0.6 s, past the 0.5 s load delay. The check before it, at 0.3 s, falls
  // inside the delay.
  seconds(0.3);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid 1200 USD"}));
  ASSERT_NE(banner->responseInfo(), nullptr);
  EXPECT_NE(banner->responseInfo()->toString().find("sim-response-"), std::string::npos);

  // 320 dp wide, 50 dp high, two canvas pixels per dp, centred at the bottom.
  auto rects = net().visibleBanners();
  ASSERT_EQ(rects.size(), 1u);
  // The canvas is 1440 by 720: x = (1440 - 640) / 2 = 400 and y = 720 - 100 = 620.
  EXPECT_EQ(rects[0], (AdNetwork::Rect{400, 620, 640, 100}));

  events.clear();
  EXPECT_FALSE(tap({100, 100})) << "a tap outside the banner is the scene's";
  // tap reports whether something took the press. The click event itself is checked after the next
  // step, when it has been delivered.
  EXPECT_TRUE(tap(rects[0].centre()));
  world.step();
  EXPECT_EQ(events, std::vector<std::string>{"clicked"});
  EXPECT_EQ(trace.last("url", ""), nullptr) << "a click opens nothing before a grown-up answers";
  ASSERT_TRUE(eng::parentalGate(world).showing());
  // Closing the check without an answer counts as a refusal, so still no address is opened.
  EXPECT_TRUE(tap(eng::parentalGate(world).closeControl()->centre()));
  EXPECT_EQ(trace.last("url", ""), nullptr);

  banner->hide();
  EXPECT_TRUE(net().visibleBanners().empty());
  EXPECT_FALSE(tap(rects[0].centre()));
  banner->show();  // the same ad again: no second impression
  world.step();
  // events was not cleared after the click, so an unchanged list proves that hiding and showing
  // again raised nothing new.
  EXPECT_EQ(events, std::vector<std::string>{"clicked"});
  banner->destroy();
  // "show" is the request and "shown" the banner really appearing. The first time, "loaded" comes
  // between them; the second time they are adjacent, and no impression or payment follows.
  EXPECT_EQ(trace.whats("ad", "banner"),
            (std::vector<std::string>{"created", "load", "show", "loaded", "shown", "impression", "paid", "clicked",
                                      "hide", "show", "shown", "destroyed"}));
}

TEST_F(AdsTest, LoadFailuresReachEveryFormatWithTheirCodes) {
  // setup breaks the network in one way, and code is what all three formats must then report.
  struct Case {
    const char* name;
    std::function<void(AdNetwork&)> setup;
    int code;
  };
  const std::vector<Case> cases = {
      {"no fill",
       [](AdNetwork& n) {
         n.settings().banner.fill = n.settings().interstitial.fill = n.settings().rewarded.fill = false;
       },
       3},
      {"fill 0%",
       [](AdNetwork& n) {
         n.settings().banner.fillPercent = n.settings().interstitial.fillPercent = n.settings().rewarded.fillPercent =
             0;
       },
       3},
      {"internal error",
       [](AdNetwork& n) {
         n.settings().banner.failToLoad = n.settings().interstitial.failToLoad = n.settings().rewarded.failToLoad =
             true;
       },
       0},
      {"offline", [this](AdNetwork&) { eng::device(world).setReachabilityOverride(false); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Default settings wipe the previous case's failure, and also the fixture's delays, so
    // loadDelay is set again. The offline override belongs to the device and has to be cleared
    // separately. c.setup must come after both resets or it would be undone.
    net().settings() = AdNetworkSettings{};
    net().settings().loadDelay = 0.1f;
    eng::device(world).clearReachabilityOverride();
    c.setup(net());
    events.clear();
    BannerView banner(kTestBannerUnitId, AdSize::Banner, AdPosition::Top);
    listen(banner);
    banner.loadAd({});
    banner.show();
    // The starting values are ones a correct failure cannot leave behind: expected codes are 0 or
    // more and the ad must be null. A callback that never ran is therefore caught.
    int interCode = -1, rewardCode = -1;
    bool interNull = false, rewardNull = false;
    InterstitialAd::load(kTestInterstitialUnitId, {}, [&](std::shared_ptr<InterstitialAd> ad, const LoadAdError* e) {
      interNull = !ad;
      interCode = e ? e->code : -1;
    });
    RewardedAd::load(kTestRewardedUnitId, {}, [&](std::shared_ptr<RewardedAd> ad, const LoadAdError* e) {
      rewardNull = !ad;
      rewardCode = e ? e->code : -1;
    });
    seconds(0.2);
    // Comparing the whole list also rules out a second failure report, or an impression from the
    // show() asked for earlier.
    EXPECT_EQ(events, std::vector<std::string>{"failed " + std::to_string(c.code)});
    EXPECT_TRUE(net().visibleBanners().empty()) << "an empty banner draws nothing";
    EXPECT_TRUE(interNull);
    EXPECT_TRUE(rewardNull);
    EXPECT_EQ(interCode, c.code);
    EXPECT_EQ(rewardCode, c.code);
    EXPECT_EQ(trace.last("ad", "failedToLoad")->value("code", -1), c.code);
  }
  // An empty unit id is an invalid request.
  int code = -1;
  // -1 means the callback never ran and -2 that it ran without an error. The device is still
  // offline from the last case, yet the answer is 1 and not 2, so the bad request is reported
  // ahead of the missing connection.
  InterstitialAd::load("", {}, [&](std::shared_ptr<InterstitialAd>, const LoadAdError* e) { code = e ? e->code : -2; });
  seconds(0.2);
  EXPECT_EQ(code, 1);
}

TEST_F(AdsTest, InterstitialShowsTakesEveryPressAndClosesWithItsControl) {
  auto ad = loadInterstitial();
  ASSERT_NE(ad, nullptr);
  EXPECT_TRUE(ad->canShowAd());
  EXPECT_NE(ad->responseInfo(), nullptr);
  listen(*ad);
  ad->show();
  // The ad is used up as soon as show() is called, before any event has been delivered.
  EXPECT_FALSE(ad->canShowAd());
  world.step();
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 15000 USD"}));
  ASSERT_TRUE(net().closeControl().has_value());
  EXPECT_GE(net().closeControl()->w, 96.f);

  events.clear();
  // Taken by the card but not counted as a click: the list checked below holds a single "clicked",
  // which comes from the learn-more control.
  EXPECT_TRUE(tap({300, 300})) << "the card takes presses anywhere";
  EXPECT_TRUE(tap(net().learnMoreControl()->centre()));
  world.step();
  EXPECT_EQ(events, std::vector<std::string>{"clicked"});
  EXPECT_TRUE(net().fullScreenShowing());
  // The advertiser's page waits for a grown-up, whose check sits over the card.
  ASSERT_TRUE(eng::parentalGate(world).showing());
  EXPECT_TRUE(tap(eng::parentalGate(world).closeControl()->centre()));
  EXPECT_FALSE(eng::parentalGate(world).showing());
  EXPECT_TRUE(net().fullScreenShowing());

  events.clear();
  EXPECT_TRUE(tap(net().closeControl()->centre()));
  world.step();
  EXPECT_EQ(events, std::vector<std::string>{"closed"});
  EXPECT_FALSE(net().fullScreenShowing());
  // The same point was taken while the card was up. Now the press falls through to the scene.
  EXPECT_FALSE(tap({300, 300}));

  events.clear();
  ad->show();  // shown once only
  world.step();
  // Code 2 stands for an ad already used. An ad refused because another is on screen gets 3, as a
  // later test shows.
  EXPECT_EQ(events, std::vector<std::string>{"failedToOpen 2"});
  EXPECT_EQ(trace.whats("ad", "interstitial"),
            (std::vector<std::string>{"load", "loaded", "show", "shown", "impression", "paid", "clicked", "closed",
                                      "show", "failedToOpen"}));
}

TEST_F(AdsTest, FailedToOpenAndHandlersAttachedInOrder) {
  // Affects opening alone: the load below still succeeds and hands over an ad, and the failure
  // comes from show().
  net().settings().interstitial.failToOpen = true;
  auto ad = loadInterstitial();
  ASSERT_NE(ad, nullptr);
  // The game attaches its event handlers first and its reload handlers after them.
  ad->onAdFullScreenContentFailed += [&](const AdError& e) { events.push_back("log " + e.message); };
  ad->onAdFullScreenContentFailed += [&](const AdError&) { events.push_back("reload"); };
  ad->show();
  world.step();
  // Handlers run in the order they were attached, so the message is logged before the reload
  // handler acts.
  EXPECT_EQ(events, (std::vector<std::string>{"log The ad could not be opened.", "reload"}));
  EXPECT_FALSE(net().fullScreenShowing());
}

TEST_F(AdsTest, RewardedCountsDownGrantsTheRewardThenCanBeClosed) {
  net().settings().rewardSeconds = 5;
  auto ad = loadRewarded();
  ASSERT_NE(ad, nullptr);
  listen(*ad);
  // The reward goes to the callback given to show(), not to an event on the ad. The amount is cast
  // to int so that it reads "10" with no decimals.
  ad->show([&](Reward r) { events.push_back("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount))); });
  world.step();
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 25000 USD"}));
  EXPECT_FALSE(net().closeControl().has_value()) << "no way out during the countdown";
  EXPECT_TRUE(tap({1360, 80}));  // where the close control will be: taken, does nothing
  // One step and 4.8 s stay short of the 5 s countdown, so still just the three opening events.
  // The 0.3 s after it carries the time past 5 s.
  seconds(4.8);
  EXPECT_EQ(events.size(), 3u);
  seconds(0.3);
  EXPECT_EQ(events.back(), "reward stars 10");
  ASSERT_TRUE(net().closeControl().has_value());
  tap(net().closeControl()->centre());
  world.step();
  EXPECT_EQ(events.back(), "closed");
  EXPECT_EQ(trace.whats("ad", "rewarded"),
            (std::vector<std::string>{"load", "loaded", "show", "shown", "impression", "paid", "reward", "closed"}));
}

TEST_F(AdsTest, RewardedClosedEarlyGrantsNothing) {
  // Offers the close control while the countdown is still running, which the normal flow withholds
  // until the reward is granted.
  net().settings().closeBeforeReward = true;
  auto ad = loadRewarded();
  ASSERT_NE(ad, nullptr);
  bool rewarded = false;
  ad->show([&](Reward) { rewarded = true; });
  seconds(1);
  ASSERT_TRUE(net().closeControl().has_value());
  tap(net().closeControl()->centre());
  // Time goes on after closing, so a countdown that was still running would have the chance to
  // grant its reward late.
  seconds(6);
  EXPECT_FALSE(rewarded);
  EXPECT_FALSE(net().fullScreenShowing());
}

TEST_F(AdsTest, OnlyOneFullScreenAdAtATime) {
  auto first = loadInterstitial();
  auto second = loadInterstitial();
  ASSERT_TRUE(first && second);
  // Only the second ad is listened to, so the first one's opening events cannot mix into the list.
  listen(*second);
  first->show();
  EXPECT_FALSE(second->canShowAd());
  second->show();
  world.step();
  EXPECT_EQ(events, std::vector<std::string>{"failedToOpen 3"});
  // Destroying an ad that is on screen must also free the screen, or no later ad could open.
  first->destroy();  // takes its card with it
  EXPECT_FALSE(net().fullScreenShowing());
}

TEST_F(AdsTest, CallbacksRunOnTheMainThreadOnlyWhenAsked) {
  const auto mainId = std::this_thread::get_id();
  // Both modes run in one world, so this also covers switching while the network is in use.
  for (bool onMain : {true, false}) {
    SCOPED_TRACE(onMain ? "main thread" : "network thread");
    SimAds::setRaiseAdEventsOnMainThread(onMain);
    EXPECT_EQ(net().raisesEventsOnMainThread(), onMain);
    std::vector<std::thread::id> seen;
    SimAds::initialize([&](const InitializationStatus*) { seen.push_back(std::this_thread::get_id()); });
    BannerView banner(kTestBannerUnitId, AdSize::Banner, AdPosition::Top);
    // Plain assignment works on these events as well as +=, and sets the handler in a single step.
    banner.onAdLoaded = [&] { seen.push_back(std::this_thread::get_id()); };
    banner.loadAd({});
    // A load started from inside a callback, as the game's reload handlers do.
    InterstitialAd::load(kTestInterstitialUnitId, {}, [&](std::shared_ptr<InterstitialAd>, const LoadAdError*) {
      seen.push_back(std::this_thread::get_id());
      // This load starts when the interstitial's answer arrives, so the two delays add up: 0.5 +
      // 0.5 = 1.0 s, inside the 1.2 s waited below.
      RewardedAd::load(kTestRewardedUnitId, {}, [&](std::shared_ptr<RewardedAd> ad, const LoadAdError*) {
        EXPECT_NE(ad, nullptr);
        seen.push_back(std::this_thread::get_id());
      });
    });
    seconds(1.2);
    // One entry each for initialisation, the banner, the interstitial and the nested rewarded ad.
    ASSERT_EQ(seen.size(), 4u);
    for (auto id : seen) EXPECT_EQ(id == mainId, onMain);
  }
}

TEST_F(AdsTest, InitializationReportsStatusOrFailure) {
  // Success runs first on purpose of order: the failing round must also turn initialized() back to
  // false in the same world.
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fails" : "succeeds");
    net().settings().initFails = fails;
    int calls = 0;
    bool gotStatus = false;
    SimAds::initialize([&](const InitializationStatus* s) {
      ++calls;
      // The status pointer is tested before use, since a failure may pass null.
      gotStatus = s && !s->adapters().empty();
    });
    seconds(0.1);
    EXPECT_EQ(calls, 0) << "the answer takes initDelay";
    // 0.3 s in all, past the 0.2 s initDelay set by the fixture. The count must be exactly one, so
    // a repeated answer fails too.
    seconds(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotStatus, !fails);
    EXPECT_EQ(net().initialized(), !fails);
    EXPECT_NE(trace.last("ad", fails ? "initFailed" : "initialized"), nullptr);
  }
}

TEST_F(AdsTest, LoadsCarryTheRequestConfigurationInForce) {
  // The tag has three states, and unset is not the same as false: it is traced as JSON null and
  // sent as "unspecified".
  struct Case {
    std::optional<bool> childDirected;
    nlohmann::json traced;
    const char* extra;
  };
  const std::vector<Case> cases = {
      {std::nullopt, nullptr, "unspecified"}, {true, true, "true"}, {false, false, "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    RequestConfiguration rc;
    rc.tagForChildDirectedTreatment = c.childDirected;
    // Set before loading, because a load carries the configuration in force when it is made.
    SimAds::setRequestConfiguration(rc);
    EXPECT_EQ(SimAds::getRequestConfiguration().tagForChildDirectedTreatment, c.childDirected);
    auto ad = loadInterstitial();
    ASSERT_NE(ad, nullptr);
    const auto* load = trace.last("ad", "load");
    EXPECT_EQ(load->at("childDirected"), c.traced);
    EXPECT_TRUE(load->at("underAgeOfConsent").is_null()) << "other settings stay unspecified";
    EXPECT_EQ(ad->responseInfo()->extras.at("childDirected"), c.extra);
  }
}

TEST_F(AdsTest, PartialFillFollowsTheWorldSeed) {
  // Each call builds its own world, so nothing but the seed can differ between runs. With
  // loadDelay at 0, a single step answers all 24 loads, and the string records them in order, F
  // for filled and - for not.
  auto outcomes = [](uint64_t seed) {
    eng::WorldConfig cfg;
    cfg.seed = seed;
    eng::World w(cfg);
    eng::registerServices(w, true);
    network(w).settings().interstitial.fillPercent = 50;
    network(w).settings().loadDelay = 0;
    std::string out;
    for (int i = 0; i < 24; ++i)
      InterstitialAd::load(kTestInterstitialUnitId, {},
                           [&](std::shared_ptr<InterstitialAd> ad, const LoadAdError*) { out += ad ? 'F' : '-'; });
    w.step();
    return out;
  };
  std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  // Both letters must occur, otherwise equal strings could come from a fill rate stuck at 0 or 100
  // percent.
  EXPECT_NE(a.find('F'), std::string::npos);
  EXPECT_NE(a.find('-'), std::string::npos);
}

TEST(AdsLifetime, AdsKeptInClassWideFieldsOutliveTheirWorld) {
  static std::shared_ptr<BannerView> banner;  // as the game's class-wide fields hold them
  static std::shared_ptr<InterstitialAd> interstitial;
  {
    // The inner block ends this world while both ads are still held by the static pointers.
    eng::World w;
    eng::registerServices(w, true);
    network(w).settings().loadDelay = 0;
    banner = std::make_shared<BannerView>(kTestBannerUnitId, AdSize::Banner, AdPosition::Top);
    banner->onAdLoaded = [] {};
    banner->loadAd({});
    InterstitialAd::load(kTestInterstitialUnitId, {},
                         [](std::shared_ptr<InterstitialAd> ad, const LoadAdError*) { interstitial = ad; });
    w.step();
    ASSERT_NE(interstitial, nullptr);
  }
  // A new world with a live network is in place, so the old ads have something they could wrongly
  // attach to. Their calls must change nothing in it.
  eng::World next;
  eng::registerServices(next, true);
  banner->show();  // inert, no crash
  banner->loadAd({});
  EXPECT_FALSE(interstitial->canShowAd());
  interstitial->show();
  next.runFrames(3);
  EXPECT_TRUE(network(next).visibleBanners().empty());
  // Released while the new world is still alive, instead of leaving the static pointers to be
  // cleared at program exit.
  banner.reset();
  interstitial.reset();
}

TEST(AdsValues, SizesPositionsAndSettingKeys) {
  EXPECT_EQ(AdSize::landscapeAnchoredAdaptive(320), AdSize(320, 50));
  // The height is not a fixed share of the width: at 50 for 320, a width of 1000 would give about
  // 156, but 90 is expected.
  EXPECT_EQ(AdSize::landscapeAnchoredAdaptive(100).height(), 32);
  EXPECT_EQ(AdSize::landscapeAnchoredAdaptive(1000).height(), 90);
  // 300 by 250 dp becomes 600 by 500 pixels, and the corner is at 1440 - 600 = 840 and 720 - 500 =
  // 220. A centred banner, below, gets y = (720 - 100) / 2 = 310.
  EXPECT_EQ(AdNetwork::bannerRect(AdSize::MediumRectangle, AdPosition::BottomRight),
            (AdNetwork::Rect{840, 220, 600, 500}));
  EXPECT_EQ(AdNetwork::bannerRect(AdSize::Banner, AdPosition::TopLeft), (AdNetwork::Rect{0, 0, 640, 100}));
  EXPECT_EQ(AdNetwork::bannerRect(AdSize::Banner, AdPosition::Center), (AdNetwork::Rect{400, 310, 640, 100}));

  AdNetworkSettings s;
  EXPECT_TRUE(s.set("interstitial.fill", "false"));
  EXPECT_FALSE(s.interstitial.fill);
  EXPECT_TRUE(s.set("loadDelay", "0.25"));
  EXPECT_FLOAT_EQ(s.loadDelay, 0.25f);
  EXPECT_TRUE(s.set("rewarded.fillPercent", "40"));
  EXPECT_EQ(s.rewarded.fillPercent, 40);
  // set() answers false for a value out of range, for an unknown key and for text that is not a
  // truth value, so a typing mistake in a setting can be reported.
  EXPECT_FALSE(s.set("loadDelay", "-1"));
  EXPECT_FALSE(s.set("banner.colour", "red"));
  EXPECT_FALSE(s.set("interstitial.fill", "maybe"));
}

}  // namespace
