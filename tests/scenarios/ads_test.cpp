// Ads, the consent form and toasts in the real scenes, played through the input path and read
// back from the trace: one small banner for the whole run, "RemoveAds", interstitials paced
// across loading-overlay visits, the bonus toy's rewarded video, the large banner with the
// quit panel, and where ads sit next to what a child taps.
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/core/Prefs.h"
#include "engine/services/Ads.h"
#include "engine/services/Consent.h"
#include "engine/services/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/anim/TapAnswer.h"
#include "game/services/AdCaller.h"
#include "game/services/AdManager.h"
#include "game/services/ToastMessage.h"
#include "game/shell/LoadingScene.h"
#include "play.h"

namespace {

using eng::ads::AdNetwork;
using eng::ads::AdPosition;
using eng::ads::AdSize;
using game::AdManager;
using play::json;
using Lines = std::vector<std::string>;

// A preference store file of the test's own, removed afterwards.
struct TempPrefs {
  std::string path;
  explicit TempPrefs(const std::string& name)
      : path(
            (std::filesystem::temp_directory_path() / ("ls-ads-" + name + "-" + std::to_string(::getpid()) + ".sqlite"))
                .string()) {
    std::filesystem::remove(path);
  }
  ~TempPrefs() { std::filesystem::remove(path); }
};

bool is(const json& e, const char* event, const char* what = nullptr) {
  return e["event"] == event && (!what || e.value("what", "") == what);
}
long countAd(const std::vector<json>& events, const char* what, const char* format) {
  return std::count_if(events.begin(), events.end(),
                       [&](auto& e) { return is(e, "ad", what) && e["format"] == format; });
}
bool smallBanner(const json& e) { return e.contains("size") && e["size"] == json::array({320, 50}); }

// From the menu to the corridor the way a child goes, the menu having had time to start the ads.
void menuToCorridor(play::Game& g) {
  g.run({"wait 3", "tap playButton", "frames 2", "tap Button", "wait 0.6", "tap enterButton", "frames 2"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
}

TEST(AdsInTheGame, OneSmallBannerServesTheWholeRun) {
  play::Game g;
  menuToCorridor(g);
  g.run("wait 1.1");
  EXPECT_TRUE(AdManager::bannerView->isVisible());
  // Out to the front, back to the menu, and in again: every room start shows the same view.
  g.world().loadScene("outdoorScene");
  g.run({"frames 2", "back", "frames 2"});
  EXPECT_EQ(g.scene(), "MainScene");
  menuToCorridor(g);
  auto events = g.take();
  long small =
      std::count_if(events.begin(), events.end(), [](auto& e) { return is(e, "ad", "created") && smallBanner(e); });
  EXPECT_EQ(small, 1);
  EXPECT_EQ(countAd(events, "show", "banner"), 5) << "one show per room start: front, corridor, front, front, corridor";
  EXPECT_TRUE(AdManager::bannerView->isVisible());
  EXPECT_EQ(AdManager::bannerView->position(), AdPosition::TopLeft);
}

TEST(AdsInTheGame, RemoveAdsAtLaunchKeepsBannersAndInterstitialsAwayButNotTheRewardedVideo) {
  TempPrefs prefs("removeads");
  eng::Prefs(prefs.path).setInt("RemoveAds", 1);
  play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
  menuToCorridor(g);
  g.run("wait 2");
  auto events = g.take();
  long small =
      std::count_if(events.begin(), events.end(), [](auto& e) { return is(e, "ad", "created") && smallBanner(e); });
  EXPECT_EQ(small, 0);
  EXPECT_EQ(countAd(events, "load", "interstitial"), 0);
  EXPECT_EQ(countAd(events, "loaded", "rewarded"), 1);
  for (auto& e : events) EXPECT_FALSE(is(e, "pref") && e["key"] == "RemoveAds") << "the game never writes it";
  EXPECT_EQ(g.pref("RemoveAds"), 1);
}

// Back and forth between the corridor and the office, each way through the loading overlay;
// each room has its own pacer.
class Visits : public ::testing::Test {
 protected:
  Visits() { menuToCorridor(g); }
  void leave() {
    if (g.scene() == "SchoolCorridorScene")
      g.run({"tap officeCloseDoor", "frames 1", "tap officeButton", "wait 1"});
    else
      g.run({"tap wayBackButton", "wait 1"});
  }
  // Stays in the room that long, then leaves.
  void visit(double seconds) {
    g.run("wait " + std::to_string(seconds));
    leave();
    if (network().fullScreenShowing()) {
      auto c = network().closeControl()->centre();
      g.run("tap " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y)));
    }
    g.run("wait 1.5");  // the overlay loads the next room
  }
  AdNetwork& network() { return eng::ads::network(g.world()); }
  play::Game g;
};

TEST_F(Visits, AnInterstitialAtMostEveryThirtySecondsAndNoneOffline) {
  g.take();
  double start = g.world().time();
  visit(31);  // shown
  visit(10);  // too soon
  g.run("online false");
  visit(31);  // offline
  g.run("online true");
  visit(31);  // shown
  auto events = g.take();
  std::vector<double> shown;
  for (auto& e : events)
    if (is(e, "ad", "shown") && e["format"] == "interstitial") shown.push_back(e["time"].get<double>());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_GE(shown[0] - start, 30.0) << "none in a room's first 30 s";
  EXPECT_GE(shown[1] - shown[0], 30.0);
  Lines rooms;
  for (auto& e : events)
    if (is(e, "scene")) rooms.push_back(e["name"]);
  EXPECT_EQ(rooms, (Lines{"officeScene", "SchoolCorridorScene", "officeScene", "SchoolCorridorScene"}))
      << "every visit ended in a scene load, ad or not";
}

TEST_F(Visits, ClosingAnInterstitialLogsTwoLinesAndLoadsTheNextAtOnce) {
  g.run("wait 31");
  leave();
  ASSERT_TRUE(network().fullScreenShowing());
  g.take();
  auto c = network().closeControl()->centre();
  g.run("tap " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y)));
  Lines seen;
  for (auto& e : g.take())
    if (is(e, "log"))
      seen.push_back(e["text"]);
    else if (is(e, "ad") && e["format"] == "interstitial")
      seen.push_back("ad " + e["what"].get<std::string>());
  EXPECT_EQ(seen, (Lines{"ad closed", "Interstitial ad full screen content closed.",
                         "Interstitial Ad full screen content closed.", "ad destroyed", "ad load"}));
}

TEST(AdsInTheGame, TheBonusToyUnlocksForGoodWithAWatchedVideo) {
  TempPrefs prefs("reward");
  {
    play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
    menuToCorridor(g);
    EXPECT_FALSE(g.comp<eng::Button>("bonusUnicorn").enabled());
    g.take();
    g.run({"tap bonusUnicorn", "frames 2"});
    EXPECT_TRUE(g.field("anim", "state").empty()) << "locked";
    g.run("tap unicornVideoBadge");
    auto& net = eng::ads::network(g.world());
    ASSERT_TRUE(net.fullScreenShowing());
    g.run("wait 5.1");
    auto events = g.take();
    auto logged = [&](const char* text) {
      return std::any_of(events.begin(), events.end(), [&](auto& e) { return is(e, "log") && e["text"] == text; });
    };
    EXPECT_TRUE(logged("Video watched"));
    EXPECT_EQ(g.pref("unicornVideoBadge"), 1);
    EXPECT_FALSE(g.obj("unicornVideoBadge").activeSelf());
    EXPECT_TRUE(g.comp<eng::Button>("bonusUnicorn").enabled());
    auto c = net.closeControl()->centre();
    g.run("tap " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y)));
    EXPECT_EQ(g.field("ad", "what"), (Lines{"closed", "destroyed", "load"}));
    g.run({"tap bonusUnicorn", "frames 2"});
    EXPECT_EQ(g.field("anim", "state"), Lines{"hop"});
  }
  // The next run: unlocked at once, no video.
  play::Game g("", 5, LS_SOURCE_DATA_DIR, {}, prefs.path);
  menuToCorridor(g);
  EXPECT_FALSE(g.obj("unicornVideoBadge").activeSelf());
  EXPECT_TRUE(g.comp<eng::Button>("bonusUnicorn").enabled());
  g.take();
  g.run({"tap bonusUnicorn", "frames 2"});
  auto events = g.take();
  EXPECT_EQ(countAd(events, "show", "rewarded"), 0);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](auto& e) { return is(e, "anim") && e["state"] == "hop"; }));
}

TEST(AdsInTheGame, TheQuitPanelBringsTheLargeBannerAndTheSmallOneStepsBack) {
  play::Game g;
  g.run({"wait 3", "tap playButton", "frames 2", "wait 1.1"});
  ASSERT_TRUE(AdManager::bannerView->isVisible());
  g.run({"back", "frames 2", "wait 1.1"});  // the menu again, with a fresh large banner loaded
  ASSERT_EQ(g.scene(), "MainScene");
  auto& net = eng::ads::network(g.world());
  using Rects = std::vector<AdNetwork::Rect>;
  Rects small{AdNetwork::bannerRect(AdSize(320, 50), AdPosition::TopLeft)};
  Rects large{AdNetwork::bannerRect(AdSize::MediumRectangle, AdPosition::BottomRight)};
  EXPECT_EQ(net.visibleBanners(), small) << "the menu neither shows nor hides it";
  g.take();
  g.run({"back", "frames 1"});
  EXPECT_TRUE(g.obj("QuitGame").activeSelf());
  EXPECT_EQ(net.visibleBanners(), large);
  EXPECT_EQ(g.field("log", "text"),
            (Lines{"Showing Big banner view.", "Banner view recorded an impression.", "Banner view paid 1200 USD."}));
  g.run("tap noButton");
  EXPECT_TRUE(net.visibleBanners().empty()) << "the small one waits for the next room";
  g.run({"wait 2", "tap playButton", "frames 2"});
  EXPECT_EQ(net.visibleBanners(), small);
}

// ---- Where ads sit -------------------------------------------------------------------------

// What a child's finger would work at that point: a control, something to drag or a picture
// that answers a tap.
eng::GameObject* playTargetAt(eng::Vec2 p) {
  auto* es = eng::EventSystem::current();
  eng::GameObject* hit = es ? es->hitTest(p) : nullptr;
  if (!hit) return nullptr;
  if (eng::Button* b = eng::buttonAtOrAbove(hit)) return &b->gameObject();
  for (eng::GameObject* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->alive() && (c->handlesDrag() || dynamic_cast<const game::TapAnswer*>(c.get()))) return o;
  return nullptr;
}

// The play targets within `margin` canvas px of a rectangle.
std::set<std::string> targetsNear(AdNetwork::Rect r, float margin) {
  std::set<std::string> out;
  for (float y = r.y - margin; y <= r.y + r.h + margin; y += 8)
    for (float x = r.x - margin; x <= r.x + r.w + margin; x += 8)
      if (x >= 0 && y >= 0 && x < 1440 && y < 720)
        if (auto* t = playTargetAt({x, y})) out.insert(t->name);
  return out;
}

// Half a small finger between an ad and anything a child plays with.
constexpr float kMargin = 40;

TEST(ChildSafeAds, NoPlayTargetBesideTheSmallBannerInAnyScene) {
  play::Game g;
  g.run("wait 3");  // the menu's buttons are up
  AdPosition where = AdManager::instance->adPosition;
  AdNetwork::Rect banner = AdNetwork::bannerRect(AdSize::landscapeAnchoredAdaptive(320), where);
  for (auto& entry : g.world().catalogue()) {
    SCOPED_TRACE(entry.name);
    if (entry.name != "MainScene") {
      g.world().loadScene(entry.name);
      g.run("wait 0.5");
    }
    EXPECT_EQ(targetsNear(banner, kMargin), std::set<std::string>{});
  }
}

TEST(ChildSafeAds, TheLargeBannerStaysClearOfItsPanelsControls) {
  play::Game g;
  g.run({"wait 3", "back", "frames 1"});
  ASSERT_TRUE(g.obj("QuitGame").activeSelf());
  AdNetwork::Rect large = AdNetwork::bannerRect(AdSize::MediumRectangle, AdPosition::BottomRight);
  EXPECT_EQ(targetsNear(large, kMargin), std::set<std::string>{});
}

TEST(ChildSafeAds, EveryLoadingOverlayHasAPacerThatWaitsThirtySeconds) {
  play::Game g;
  for (auto& entry : g.world().catalogue()) {
    SCOPED_TRACE(entry.name);
    g.world().loadSceneNow(entry.name);
    bool overlay = false;
    std::vector<game::AdCaller*> pacers;
    g.world().forEachObject([&](eng::GameObject& o) {
      for (auto* l : o.getAll<game::LoadingScene>()) overlay = overlay || l;
      for (auto* p : o.getAll<game::AdCaller>()) pacers.push_back(p);
    });
    if (!overlay) continue;
    ASSERT_EQ(pacers.size(), 1u);
    EXPECT_GE(pacers[0]->timeRemaining, 30.f);
    EXPECT_TRUE(pacers[0]->timerIsRunning);
  }
}

TEST(ChildSafeAds, AdsAreLabelledAndTheirCloseControlIsBig) {
  play::Game g;
  g.run("wait 2");
  AdManager::instance->bannerShow();
  g.run("wait 1.1");
  AdManager::instance->ShowInterstialAd();
  g.run("frames 1");
  auto& net = eng::ads::network(g.world());
  ASSERT_TRUE(net.fullScreenShowing());
  std::vector<eng::DrawCmd> draws;
  for (auto* o : g.world().overlays()) o->draw(draws);
  // Every ad on screen carries an "Ad" label inside it: each banner, and the card.
  std::vector<eng::Vec2> labels;
  for (auto& d : draws)
    if (d.kind == eng::DrawCmd::Kind::Text && d.text == "Ad") labels.push_back({d.x + d.w / 2, d.y + d.h / 2});
  auto banners = net.visibleBanners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(labels.size(), banners.size() + 1);
  for (auto& r : banners)
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](eng::Vec2 p) { return r.contains(p); }))
        << r.x << "," << r.y;
  auto close = net.closeControl(), more = net.learnMoreControl();
  ASSERT_TRUE(close && more);
  EXPECT_GE(close->w, 96.f);
  EXPECT_GE(close->h, 96.f);
  // Far from the card's one other control, so reaching for "close" never lands on it.
  float gapX = std::max(more->x - (close->x + close->w), close->x - (more->x + more->w));
  float gapY = std::max(more->y - (close->y + close->h), close->y - (more->y + more->h));
  EXPECT_GE(std::max(gapX, gapY), 2 * kMargin);
}

// ---- Consent and toasts in the menu ----------------------------------------------------------

// The game's request says the user is a child: in the area too, nothing is asked and the
// form is only loaded (the form itself: grownups_test.cpp).
TEST(ConsentInTheMenu, InTheAreaAChildIsNotAsked) {
  play::Game g("", 5, LS_SOURCE_DATA_DIR,
               [](eng::World& w) { eng::consent::consentService(w).settings().simulatorIsTestDevice = true; });
  g.run("wait 1");
  EXPECT_FALSE(eng::consent::consentService(g.world()).dialogShowing());
  EXPECT_EQ(g.field("consent", "what"), (Lines{"update", "updated", "load", "loaded"}));
  g.run({"wait 2.5", "tap playButton", "frames 1"});
  EXPECT_EQ(g.scene(), "outdoorScene");
}

TEST(ConsentInTheMenu, OutsideTheAreaTheFormIsOnlyLoaded) {
  play::Game g;
  g.run("wait 1");
  EXPECT_FALSE(eng::consent::consentService(g.world()).dialogShowing());
  EXPECT_EQ(g.field("consent", "what"), (Lines{"update", "updated", "load", "loaded"}));
}

TEST(ToastInTheMenu, OnAndroidTheToastAndItsLineReachTheTrace) {
  play::Game g;
  g.run("frames 2");
  eng::device(g.world()).setPlatform(eng::Platform::Android);
  g.take();
  game::ToastMessage::Instance->ShowToastMessage("Well done!");
  g.run("frames 1");
  Lines seen;
  for (auto& e : g.take())
    if (is(e, "log"))
      seen.push_back("log " + e["text"].get<std::string>());
    else if (is(e, "toast"))
      seen.push_back("toast " + e["text"].get<std::string>());
  EXPECT_EQ(seen, (Lines{"log Running on UI thread", "toast Well done!"}));
}

}  // namespace
