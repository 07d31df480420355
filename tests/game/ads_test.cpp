// The ad manager, the interstitial pacer, the rewarded-video badge and the large banner, on
// small worlds built in code, through the simulated ad network and its trace.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/services/Ads.h"
#include "engine/services/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Ui.h"
#include "game/Game.h"
#include "game/services/AdCaller.h"
#include "game/services/AdManager.h"
#include "game/services/BigBanner.h"
#include "game/services/BigBannerHandler.h"
#include "game/services/RewardedVideoAdCaller.h"
#include "engine/services_fixture.h"

namespace {

using namespace eng::ads;
using game::AdCaller;
using game::AdManager;
using game::BigBanner;
using game::RewardedVideoAdCaller;
using Lines = std::vector<std::string>;

class AdsGame : public svc_test::ServicesWorld {
 protected:
  // The interface and game components are registered before the scene is added, so the tests can
  // add them from the start.
  AdsGame() : ServicesWorld(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1}) {
    eng::registerUi(world);
    game::registerGame(world);
    world.addEmptyScene("Room");
  }
  AdNetwork& net() { return network(world); }
  eng::GameObject& object(const std::string& name, eng::GameObject* parent = nullptr) {
    return world.create(name, parent);
  }
  // Adding the component registers the manager as the instance at once, but its start-up waits for
  // the next frame. Settings such as adPosition can be changed in between.
  AdManager& manager(const std::string& name = "AdManager") { return object(name).add<AdManager>(); }
  // A manager that has started and whose full-screen ads have loaded.
  AdManager& startedManager() {
    AdManager& m = manager();
    seconds(2);
    return m;
  }
  // The lines logged since the last call.
  Lines newLogs() {
    // seen marks how far the log has been read. With 10 lines logged and seen at 7, this returns
    // the last 3 and moves seen to 10. Tests also call it and drop the result to skip earlier
    // lines.
    Lines out(logs.begin() + static_cast<long>(seen), logs.end());
    seen = logs.size();
    return out;
  }
  long count(const std::string& what, const std::string& format) {
    auto w = trace.whats("ad", format);
    return std::count(w.begin(), w.end(), what);
  }
  void tapClose() {
    auto close = net().closeControl();
    // This ASSERT leaves only the helper, not the calling test, which goes on after the failure is
    // recorded.
    ASSERT_TRUE(close);
    tap(close->centre());
    world.step();
  }
  size_t seen = 0;
};

// Searching backwards from position 0 can match only at the start of the text.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// ---- Start-up ------------------------------------------------------------------------------

TEST_F(AdsGame, StartUpConfiguresTheSdkForChildrenThenAsksForTheFullScreenAds) {
  struct Case {
    const char* name;
    int removeAds;
    Lines loads;  // the formats loaded after initialisation, in order
  } cases[] = {
      {"ads on", 0, {"rewarded", "interstitial"}},
      {"RemoveAds set", 1, {"rewarded"}},
  };
  // Each case builds its own world with its own trace, leaving the fixture's world idle, since the
  // preference has to be set before the manager starts.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    svc_test::Trace t;
    eng::World w(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    w.setTrace(&t);
    game::registerGame(w);
    eng::registerServices(w, true);
    w.addEmptyScene("Room");
    if (c.removeAds) w.prefs().setInt("RemoveAds", c.removeAds);
    w.create("AdManager").add<AdManager>();
    AdNetwork& n = network(w);
    EXPECT_FALSE(n.initialized());
    w.step();  // start-up before the first frame
    EXPECT_TRUE(n.appPausesOnBackground());
    EXPECT_TRUE(n.raisesEventsOnMainThread());
    EXPECT_EQ(n.requestConfiguration().tagForChildDirectedTreatment, std::optional<bool>(true));
    EXPECT_FALSE(n.requestConfiguration().tagForUnderAgeOfConsent.has_value());
    EXPECT_TRUE(n.requestConfiguration().maxContentRating.empty());
    // Starting only asks for initialisation; the answer arrives within the two seconds run below.
    // In the second case this must be empty again although the first left it true, so the value
    // may not carry over between worlds.
    EXPECT_FALSE(AdManager::_isInitialized.get().has_value());
    EXPECT_TRUE(t.whats("ad").empty()) << "start-up requests no banner";
    w.runSeconds(2);
    EXPECT_EQ(AdManager::_isInitialized.get(), std::optional<bool>(true));
    // Read from the raw events because the order across the two formats matters, and the
    // per-format query would lose it.
    Lines loads;
    for (auto& [type, f] : t.events)
      if (type == "ad" && f.value("what", "") == "load") loads.push_back(f.value("format", ""));
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(AdManager::rewardedAd.get() != nullptr, true);
    EXPECT_EQ(AdManager::interstitial.get() != nullptr, c.removeAds == 0);
    EXPECT_EQ(w.prefs().getInt("RemoveAds"), c.removeAds) << "read, never written";
    // Detached before both go out of scope: w is destroyed first, and its teardown then writes
    // nothing into t.
    w.setTrace(nullptr);
  }
  // The fixture's log gathers the lines of both worlds, one from each case.
  EXPECT_TRUE(std::count(logs.begin(), logs.end(), "I Ads SDK initialization complete.") == 2);
}

TEST_F(AdsGame, AFailedInitialisationLogsAndRequestsNothing) {
  // Set before the manager exists, so that its first request already meets the failure.
  net().settings().initFails = true;
  manager();
  seconds(2);
  EXPECT_EQ(newLogs(), Lines{"E Ads SDK initialization failed."});
  // A failure leaves the value empty rather than false, the same state as before any answer came.
  EXPECT_FALSE(AdManager::_isInitialized.get().has_value());
  EXPECT_EQ(count("load", "interstitial") + count("load", "rewarded"), 0);
  // The banner does not depend on it.
  AdManager::instance->bannerShow();
  EXPECT_EQ(count("load", "banner"), 1);
}

// ---- Registration --------------------------------------------------------------------------

TEST_F(AdsGame, ASecondManagerStepsAsideOnlyWhileTheFirstOneHasItsObject) {
  AdManager& first = manager("first");
  // Values unlike the defaults, so the checks after the object's destruction can tell that this
  // manager's settings are still in use.
  first.core().bannerID = "unit-of-the-first";
  first.core().adPosition = AdPosition::TopLeft;
  // A Ref turns false when its object is destroyed, so it can be tested safely after the frame in
  // which the duplicate removes itself.
  eng::Ref<eng::GameObject> second = &manager("second").gameObject();
  world.step();
  EXPECT_FALSE(second) << "the duplicate destroyed its own object";
  EXPECT_EQ(AdManager::instance.get().object(), &first.gameObject());
  seconds(2);
  EXPECT_EQ(trace.whats("ad").front(), "initialized");
  EXPECT_EQ(count("load", "interstitial"), 1) << "the duplicate ran no start-up";

  // The first manager's object goes with its scene: callers still reach it and its settings.
  world.destroy(first.gameObject());
  world.step();
  // The instance outlives its object: it reports the object as gone, yet the calls below still
  // work through it.
  EXPECT_FALSE(AdManager::instance.get().objectAlive());
  AdManager::instance->bannerShow();
  ASSERT_NE(AdManager::bannerView.get(), nullptr);
  EXPECT_EQ(AdManager::bannerView->adUnitId(), "unit-of-the-first");
  EXPECT_EQ(AdManager::bannerView->position(), AdPosition::TopLeft);
  seconds(1.1);
  EXPECT_TRUE(AdManager::bannerView->isVisible());
  AdManager::instance->ShowInterstialAd();
  EXPECT_TRUE(net().fullScreenShowing());
  tapClose();
  EXPECT_EQ(count("load", "interstitial"), 2) << "the reload handler still works";

  // A later manager registers and starts the SDK again.
  AdManager& third = manager("third");
  // The new manager takes over on being added, before any frame has run, because the registered
  // one no longer has an object.
  EXPECT_EQ(AdManager::instance.get().object(), &third.gameObject());
  seconds(2);
  auto whats = trace.whats("ad");
  EXPECT_EQ(std::count(whats.begin(), whats.end(), "initialized"), 2);
  // One load from each start-up. No rewarded ad was shown in between, so there was no reload to
  // add to the two.
  EXPECT_EQ(count("load", "rewarded"), 2);
}

// With no instance registered, the call throws eng::Missing before it reaches the ad network,
// which ends whatever step the caller was in.
TEST_F(AdsGame, WithNoManagerEverRegisteredACallerEndsItsStepQuietly) {
  EXPECT_THROW(AdManager::instance->bannerShow(), eng::Missing);
  EXPECT_TRUE(trace.whats("ad").empty());
}

// ---- Banner --------------------------------------------------------------------------------

TEST_F(AdsGame, TheBannerIsCreatedOnceThenOnlyShownAndHidden) {
  AdManager& m = manager();
  // Changed before the first bannerShow, because that call creates the view with its position.
  m.core().adPosition = AdPosition::TopLeft;
  AdManager::instance->bannerHide();  // none yet: nothing
  EXPECT_TRUE(trace.whats("ad", "banner").empty());
  // All five calls come before the ad has loaded. The view exists from the first one, so the
  // others neither create nor load again, as the counts at the end confirm.
  for (int i = 0; i < 5; ++i) AdManager::instance->bannerShow();
  ASSERT_NE(AdManager::bannerView.get(), nullptr);
  // Kept as a plain pointer to check after hiding and showing that it is still the same view.
  BannerView* view = AdManager::bannerView.get().get();
  EXPECT_EQ(view->adSize(), AdSize::landscapeAnchoredAdaptive(320));
  EXPECT_EQ(view->adSize(), AdSize(320, 50));
  EXPECT_EQ(view->adUnitId(), kTestBannerUnitId);
  seconds(1.1);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(net().visibleBanners(),
            std::vector<AdNetwork::Rect>{AdNetwork::bannerRect({320, 50}, AdPosition::TopLeft)});
  AdManager::instance->bannerHide();
  EXPECT_FALSE(view->isVisible());
  AdManager::instance->bannerShow();
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(AdManager::bannerView.get().get(), view);
  EXPECT_EQ(count("created", "banner"), 1);
  EXPECT_EQ(count("load", "banner"), 1);
}

// The preference is read only when a view has to be created. Set to 1 beforehand it prevents the
// banner; set after the view exists, it no longer stops bannerShow.
TEST_F(AdsGame, RemoveAdsKeepsTheBannerAwayButNotOneMadeBefore) {
  manager();
  world.prefs().setInt("RemoveAds", 1);
  AdManager::instance->bannerShow();
  EXPECT_EQ(AdManager::bannerView.get(), nullptr);
  EXPECT_EQ(count("created", "banner"), 0);

  world.prefs().setInt("RemoveAds", 0);
  AdManager::instance->bannerShow();
  world.prefs().setInt("RemoveAds", 1);
  AdManager::instance->bannerHide();
  AdManager::instance->bannerShow();  // the existing view is shown without asking again
  seconds(1.1);
  EXPECT_TRUE(AdManager::bannerView->isVisible());
}

TEST_F(AdsGame, BannerEventsWriteOneLineEach) {
  struct Case {
    const char* name;
    bool fill;
    bool tapIt;
    Lines expected;  // whole lines, or prefixes ending in ": "
  } cases[] = {
      {"filled",
       true,
       false,
       {"I Banner view loaded an ad with response : ", "I Banner view recorded an impression.",
        "I Banner view paid 1200 USD."}},
      {"clicked",
       true,
       true,
       {"I Banner view loaded an ad with response : ", "I Banner view recorded an impression.",
        "I Banner view paid 1200 USD.", "I Banner view was clicked."}},
      {"no fill", false, false, {"E Banner view failed to load an ad with error : "}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropping the view makes the next bannerShow create and load a new one. Without this the
    // later cases would reuse the first banner and see no load events.
    AdManager::bannerView.reset();
    net().settings().banner.fill = c.fill;
    // Only the first case creates the manager. Its start-up and full-screen loads log lines during
    // that case, which is why they are filtered out below.
    if (!AdManager::instance) manager();
    newLogs();
    AdManager::instance->bannerShow();
    seconds(1.1);
    if (c.tapIt) {
      tap(net().visibleBanners().at(0).centre());
      world.step();
    }
    Lines got = newLogs();
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](auto& l) {
                               return startsWith(l, "I Ads SDK") || startsWith(l, "I Rewarded") ||
                                      startsWith(l, "I Interstitial");
                             }),
              got.end());
    ASSERT_EQ(got.size(), c.expected.size());
    // Load lines end in text that varies, so the expected entries are compared as prefixes;
    // complete lines pass the same check.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(startsWith(got[i], c.expected[i])) << got[i];
  }
  // The response is the network's own text form.
  auto loaded = std::find_if(logs.begin(), logs.end(), [](auto& l) { return startsWith(l, "I Banner view loaded"); });
  ASSERT_NE(loaded, logs.end());
  EXPECT_NE(loaded->find("sim-response-"), std::string::npos);
}

// ---- Interstitial and rewarded -------------------------------------------------------------

TEST_F(AdsGame, AnInterstitialIsShownOnlyWhenLoadedAndReloadsAfterItCloses) {
  manager();
  // One frame starts the manager but is too short for the initialisation and the load to finish,
  // so no ad is ready.
  world.step();
  AdManager::instance->ShowInterstialAd();  // not loaded yet
  EXPECT_EQ(newLogs(), Lines{"E Interstitial ad is not ready yet."});
  EXPECT_EQ(count("load", "interstitial"), 0) << "showing never starts a load";
  seconds(2);
  newLogs();
  AdManager::instance->ShowInterstialAd();
  // The opened, impression and paid lines arrive with the events of this frame.
  world.step();
  EXPECT_TRUE(net().fullScreenShowing());
  EXPECT_EQ(newLogs(), (Lines{"I Showing interstitial ad.", "I Interstitial ad full screen content opened.",
                              "I Interstitial ad recorded an impression.", "I Interstitial ad paid 15000 USD."}));
  tapClose();
  EXPECT_EQ(newLogs(),
            (Lines{"I Interstitial ad full screen content closed.", "I Interstitial Ad full screen content closed."}));
  // The new load starts at once, after the shown ad is destroyed.
  auto w = trace.whats("ad", "interstitial");
  // The last three events show the order: the shown ad is destroyed before the next load is asked
  // for, so two are not held at once.
  EXPECT_EQ(Lines(w.end() - 3, w.end()), (Lines{"closed", "destroyed", "load"}));
  // Asked again while one is loaded: the loaded one goes first.
  seconds(1.1);
  // Requesting with an ad in hand does not keep it: the loaded one is destroyed first, then a new
  // load starts.
  AdManager::instance->RequestInterstitial();
  w = trace.whats("ad", "interstitial");
  EXPECT_EQ(Lines(w.end() - 3, w.end()), (Lines{"loaded", "destroyed", "load"}));
}

TEST_F(AdsGame, FullScreenFailuresLogAndReloadOrStop) {
  struct Case {
    const char* name;
    AdFormat format;
    bool failToOpen;  // else the load fails
    Lines lines;      // prefixes
    long loads;       // loads of the format after the failure
  } cases[] = {
      {"interstitial fails to open",
       AdFormat::Interstitial,
       true,
       {"E Interstitial ad failed to open full screen content with error : ",
        "E Interstitial ad failed to open full screen content with error : "},
       1},
      {"rewarded fails to open",
       AdFormat::Rewarded,
       true,
       {"E Rewarded ad failed to open full screen content with error : ",
        "E Rewarded ad failed to open full screen content with error : "},
       1},
      {"interstitial load fails",
       AdFormat::Interstitial,
       false,
       {"E interstitial ad failed to load an ad with error : "},
       0},
      {"rewarded load fails", AdFormat::Rewarded, false, {"E Rewarded ad failed to load an ad with error : "}, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetwork& n = net();
    // Back to defaults, so a failure switched on by the previous case does not reach this one.
    n.settings() = {};
    const char* fmt = formatName(c.format);
    if (!AdManager::instance) manager(), world.step();
    if (c.failToOpen) {
      (c.format == AdFormat::Interstitial ? AdManager::instance->RequestInterstitial()
                                          : AdManager::instance->RequesRewardAd());
      seconds(1.1);
      // Switched on only after a good ad has loaded, because the failure wanted here is at
      // opening. The reload that follows is not hindered by it.
      n.settings().format(c.format).failToOpen = true;
      newLogs();
      long before = count("load", fmt);
      if (c.format == AdFormat::Interstitial) {
        AdManager::instance->ShowInterstialAd();
        // Showing logs this line at once; the failure to open is delivered by the frame run below.
        EXPECT_EQ(newLogs(), Lines{"I Showing interstitial ad."});
      } else {
        AdManager::instance->ShowRewardAd();
      }
      world.step();
      EXPECT_EQ(count("load", fmt) - before, c.loads);
    } else {
      n.settings().format(c.format).failToLoad = true;
      newLogs();
      long before = count("load", fmt);
      (c.format == AdFormat::Interstitial ? AdManager::instance->RequestInterstitial()
                                          : AdManager::instance->RequesRewardAd());
      // Well beyond the 1.1 seconds that a load is given elsewhere, so a retry would show up in
      // the count.
      seconds(3);
      // The one load counted is the request itself.
      EXPECT_EQ(count("load", fmt) - before, 1) << "no retry";
    }
    Lines got;  // this format's lines only: other loads may land meanwhile
    // The first letter is left out because the lines spell the word both "Interstitial" and
    // "interstitial".
    const char* word = c.format == AdFormat::Interstitial ? "nterstitial" : "Rewarded";
    for (auto& l : newLogs())
      if (l.find(word) != std::string::npos) got.push_back(l);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(startsWith(got[i], c.lines[i])) << got[i];
  }
}

TEST_F(AdsGame, TheRewardReachesTheBadgeThatAskedWhileItIsThere) {
  startedManager();
  newLogs();
  // Takes away the ad loaded at start-up, to see what asking does with none in hand.
  AdManager::rewardedAd.reset();
  AdManager::instance->ShowRewardAd();  // none loaded: no line, no callback
  EXPECT_TRUE(newLogs().empty());
  AdManager::instance->RequesRewardAd();
  seconds(1.1);

  eng::GameObject& toy = object("toy");
  toy.add<eng::Image>();
  eng::Button& button = toy.add<eng::Button>();
  eng::GameObject& badge = object("toyBadge", &toy);
  badge.add<eng::Image>();
  auto& caller = badge.add<RewardedVideoAdCaller>();
  // Adding the badge's component is enough to disable the Button on its parent; no frame has run
  // yet.
  EXPECT_FALSE(button.enabled()) << "locked until the reward";
  newLogs();
  caller.WatchRewardedVideo();
  // The asking badge is remembered in a static reference, through which the reward finds its way
  // back when the ad has played.
  EXPECT_EQ(RewardedVideoAdCaller::callBackTavik.get().get(), &badge);
  seconds(net().settings().rewardSeconds + 0.1);
  EXPECT_EQ(newLogs().back(), "I Video watched");
  // The unlock is stored under the badge object's own name, so renaming the object would lose the
  // earlier unlock.
  EXPECT_EQ(world.prefs().getInt("toyBadge"), 1);
  EXPECT_FALSE(badge.activeSelf());
  EXPECT_TRUE(button.enabled());
  tapClose();
  EXPECT_EQ(newLogs(),
            (Lines{"I Rewarded ad full screen content closed.", "I Rewarded Ad full screen content closed."}));

  // A reward for a badge that has gone is dropped.
  seconds(1.1);
  eng::GameObject& other = object("otherBadge", &toy);
  other.add<RewardedVideoAdCaller>().WatchRewardedVideo();
  // Destroyed while its ad is still playing, so the reward finds no badge: no second "Video
  // watched" line and no stored unlock.
  world.destroy(other);
  seconds(net().settings().rewardSeconds + 0.1);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "I Video watched"), 1);
  EXPECT_EQ(world.prefs().getInt("otherBadge"), 0);
}

TEST_F(AdsGame, ABadgeUnlockedBeforeUnlocksAtOnceAndOfflineAsksForNothing) {
  startedManager();
  // Stored before the component is added, since the check happens as it is added: the asserts
  // below hold without a frame or an ad.
  world.prefs().setInt("cakeBadge", 1);
  eng::GameObject& cake = object("cake");
  eng::Button& cakeButton = cake.add<eng::Button>();
  eng::GameObject& badge = object("cakeBadge", &cake);
  badge.add<RewardedVideoAdCaller>();
  EXPECT_FALSE(badge.activeSelf());
  EXPECT_TRUE(cakeButton.enabled());
  EXPECT_FALSE(net().fullScreenShowing());

  eng::GameObject& drum = object("drum");
  drum.add<eng::Button>();
  auto& locked = object("drumBadge", &drum).add<RewardedVideoAdCaller>();
  eng::device(world).setReachabilityOverride(false);
  locked.WatchRewardedVideo();
  world.step();
  EXPECT_FALSE(net().fullScreenShowing());
  // Offline the badge is not even remembered as the one that asked, so no later reward can be
  // credited to it.
  EXPECT_FALSE(RewardedVideoAdCaller::callBackTavik.get());
  eng::device(world).setReachabilityOverride(true);
  locked.WatchRewardedVideo();
  world.step();
  EXPECT_TRUE(net().fullScreenShowing());
}

// ---- Pacing --------------------------------------------------------------------------------

class Pacing : public AdsGame {
 protected:
  // The timer fields are set between adding the component and the frame that starts it, so the
  // pacer starts with the test's values.
  AdCaller& pacer(float first, bool running) {
    auto& p = object("AdPacer").add<AdCaller>();
    p.timeRemaining = first;
    p.timerIsRunning = running;
    world.step();
    return p;
  }
  long shown() { return count("shown", "interstitial"); }
  // ShowAd, then the half second, then the card closed again.
  void showAdAndClose() {
    // ShowAd acts half a second later, hence the wait of 0.6. The card is closed only if one came
    // up, so the helper also serves calls that are refused, and 1.1 seconds at the end let the
    // reload land.
    AdCaller::instance->ShowAd();
    seconds(0.6);
    if (net().fullScreenShowing()) tapClose();
    seconds(1.1);  // the next one loads
  }
};

TEST_F(Pacing, AnInterstitialAtMostEveryThirtySecondsOfGameTime) {
  startedManager();
  AdCaller& p = pacer(30, true);
  EXPECT_EQ(AdCaller::instance.get().get(), &p);
  // The helper takes about 1.7 seconds, so its call comes at 20 seconds and the check ends near
  // 21.7. Ten more seconds pass the 30.
  seconds(20);
  showAdAndClose();
  EXPECT_EQ(shown(), 0) << "not in the first 30 s";
  seconds(10);
  EXPECT_TRUE(p.adReady());
  AdCaller::instance->ShowAd();
  seconds(0.4);
  EXPECT_EQ(shown(), 0) << "half a second later";
  seconds(0.2);
  EXPECT_EQ(shown(), 1);
  // The count restarts when the ad is shown, not when ShowAd is called; about 0.1 second has run
  // off since.
  EXPECT_NEAR(p.timeRemaining, 30, 0.2);
  EXPECT_TRUE(p.timerIsRunning);
  EXPECT_FALSE(p.adReady());
  tapClose();
  // A refused call does not restart the count: 10 seconds, 1.7 for the helper and 20 more still
  // add up to more than 30.
  seconds(10);
  showAdAndClose();
  EXPECT_EQ(shown(), 1) << "10 s after";
  seconds(20);
  showAdAndClose();
  EXPECT_EQ(shown(), 2) << "31 s after";
}

TEST_F(Pacing, OfflineTheReadyPacerWaitsForTheNextCallOnline) {
  startedManager();
  AdCaller& p = pacer(1, true);
  seconds(1.1);
  eng::device(world).setReachabilityOverride(false);
  showAdAndClose();
  EXPECT_EQ(shown(), 0);
  // Offline the call is dropped without using up the turn, so the pacer need not wait another 30
  // seconds once it is online.
  EXPECT_TRUE(p.adReady());
  eng::device(world).setReachabilityOverride(true);
  showAdAndClose();
  EXPECT_EQ(shown(), 1);
}

TEST_F(Pacing, TwoCallsInHalfASecondAskTwiceAndAStoppedTimerNeverAsks) {
  startedManager();
  AdCaller& p = pacer(0.5f, true);
  seconds(0.6);
  newLogs();
  // The pacer stays ready until the delayed show runs, so a second call one frame later is
  // accepted as well. The first shows the ad; the second then finds it showing and logs that none
  // is ready.
  AdCaller::instance->ShowAd();
  world.step();
  AdCaller::instance->ShowAd();
  seconds(0.6);
  EXPECT_EQ(newLogs().front(), "I Showing interstitial ad.");
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "E Interstitial ad is not ready yet."), 1)
      << "the second finds it showing";
  EXPECT_NEAR(p.timeRemaining, 30, 0.2);
  tapClose();

  // No ad loaded: the pacer re-arms all the same.
  AdManager::interstitial.reset();
  // Makes the pacer due without waiting 30 seconds. The reload begun by closing the ad has not
  // landed in the 0.7 seconds that follow, so there is still nothing to show.
  p.timeRemaining = 0;
  seconds(0.1);
  AdCaller::instance->ShowAd();
  seconds(0.6);
  EXPECT_EQ(newLogs().back(), "E Interstitial ad is not ready yet.");
  EXPECT_TRUE(p.timerIsRunning);

  // A second pacer replaces the first as the instance, unlike a second AdManager, which gives way.
  AdCaller& stopped = pacer(0, false);
  EXPECT_EQ(AdCaller::instance.get().get(), &stopped) << "the last one started wins";
  seconds(40);
  showAdAndClose();
  // Time left is 0 from the start, but with the timer stopped the pacer does not become ready,
  // however long it waits.
  EXPECT_FALSE(stopped.adReady());
}

// ---- Large banner --------------------------------------------------------------------------

TEST_F(AdsGame, TheLargeBannerShowsWithItsHandlerAndTheSmallOneStepsBack) {
  manager();
  AdManager::instance->bannerShow();
  auto& owner = object("BigBanner").add<BigBanner>();
  eng::Ref<eng::GameObject> duplicate = &object("BigBanner (1)");
  // Both are added before a frame runs, so the first one added keeps the place and the other
  // destroys its object.
  duplicate->add<BigBanner>();
  world.step();
  EXPECT_FALSE(duplicate);
  EXPECT_EQ(BigBanner::instance.get().object(), &owner.gameObject());
  // The owner's start has created the view already. It loads without being shown and leaves the
  // small banner alone until a handler asks for it.
  BannerView* big = BigBanner::Core::view();
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->adSize(), AdSize::MediumRectangle);
  EXPECT_EQ(big->position(), AdPosition::BottomRight);
  seconds(1.1);
  EXPECT_FALSE(big->isVisible()) << "loaded hidden";
  EXPECT_TRUE(AdManager::bannerView->isVisible());

  eng::GameObject& card = object("pauseCard");
  // Switched off before the handler is added, so the handler acts when the card is opened below
  // and not on being added.
  card.setActive(false);
  card.add<game::BigBannerHandler>();
  newLogs();
  card.setActive(true);
  EXPECT_EQ(newLogs().front(), "I Showing Big banner view.");
  EXPECT_TRUE(big->isVisible());
  // Opening the card swaps the two banners. Closing it hides the large one but does not bring the
  // small one back.
  EXPECT_FALSE(AdManager::bannerView->isVisible());
  EXPECT_EQ(net().visibleBanners(),
            std::vector<AdNetwork::Rect>{AdNetwork::bannerRect(AdSize::MediumRectangle, AdPosition::BottomRight)});
  card.setActive(false);
  EXPECT_FALSE(big->isVisible());
  EXPECT_FALSE(AdManager::bannerView->isVisible()) << "back only with the next room";

  // The owner's object gone: a handler in a later scene still reaches the large banner.
  world.destroy(owner.gameObject());
  // The owner is destroyed by now, but the view is not tied to its object, so the pointer stays
  // valid and the handler can show it.
  world.step();
  card.setActive(true);
  EXPECT_TRUE(big->isVisible());
}

TEST_F(AdsGame, AHandlerBeforeTheOwnerStartsMakesTheLargeBannerHidden) {
  manager();
  AdManager::instance->bannerShow();
  seconds(1.1);
  // No frame runs between this and the checks below, so the view they find was made by the
  // handler's call and not by the owner's start.
  object("BigBanner").add<BigBanner>();  // registered, not started yet
  eng::GameObject& card = object("card");
  card.add<game::BigBannerHandler>();
  ASSERT_NE(BigBanner::Core::view(), nullptr);
  // The small banner steps back at once, although the large one is still loading and will not
  // appear by itself.
  EXPECT_FALSE(AdManager::bannerView->isVisible());
  seconds(1.1);
  EXPECT_FALSE(BigBanner::Core::view()->isVisible()) << "nothing large until the handler comes again";
  // Closing and opening the card makes the handler ask again, and now the loaded view is shown.
  card.setActive(false);
  card.setActive(true);
  EXPECT_TRUE(BigBanner::Core::view()->isVisible());
}

// A family that removed the ads sees none: the owner's start makes no large banner and a
// handler shows none.
TEST_F(AdsGame, WithRemoveAdsNoLargeBannerIsMadeOrShown) {
  manager();
  // Set before the owner is added, so its start and the handler's first call both meet the
  // preference.
  world.prefs().setInt("RemoveAds", 1);
  object("BigBanner").add<BigBanner>();
  eng::GameObject& card = object("card");
  card.add<game::BigBannerHandler>();
  world.step();
  EXPECT_EQ(BigBanner::Core::view(), nullptr);
  seconds(1.1);
  // The handler's second call is tried too, since in the test above it is this one that brings up
  // the large banner.
  card.setActive(false);
  card.setActive(true);
  seconds(1.1);
  EXPECT_EQ(BigBanner::Core::view(), nullptr);
  EXPECT_EQ(count("created", "banner"), 0) << "neither banner";
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "I Showing Big banner view."), 0);
}

}  // namespace
