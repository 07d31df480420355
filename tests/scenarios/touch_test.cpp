// Every touch answers, in every room: the touch check (touch_check.h) over every scene of the
// catalogue, so a room added to it is checked too; and a resting hand that never blocks the
// tapping one, in the real corridor.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "engine/core/Env.h"
#include "engine/services/Ads.h"
#include "game/anim/Beckon.h"
#include "touch_check.h"

namespace {

// What the check found, a line a target: where a finger reaches it and how it answered.
std::string report(const std::vector<touch::Found>& found) {
  std::string all;
  for (auto& f : found)
    all += "\n  " + f.describe() +
           (f.reached ? ": " + std::to_string(static_cast<int>(f.square)) + " px" : ": never reached") +
           (f.answered  ? ", " + f.answer
            : f.reached ? ", no answer"
                        : "");
  return all;
}

struct Listed {
  const char* scene;
  const char* target;
  const char* why;
};

// Targets that stay silent and still on a tap, as the room's design wants them.
// (None now: the locked unicorn wiggles and bounces its badge.)
const std::vector<Listed> kSilent = {};

// Targets no finger reaches (by name: a copy of one that is shown is checked as any other).
const std::vector<Listed> kNeverShown = {
    {"SchoolCorridorScene", "food",
     "the counter's dish templates, kept hidden and only copied; a copy is checked once a dish is chosen and ordered"},
};

// The grown-ups' corner lies behind the grown-ups' check, out of a child's reach;
// TheGrownUpsCorner below checks it as a grown-up plays it.
const char* const kBehindTheCheck[] = {"cornerCloseButton", "musicButton",     "effectsDownButton",
                                       "effectsUpButton",   "consentButton",   "gateButton",
                                       "afreshButton",      "afreshYesButton", "afreshNoButton"};
bool behindTheCheck(const std::string& scene, const std::string& name) {
  return scene == "MainScene" &&
         std::find(std::begin(kBehindTheCheck), std::end(kBehindTheCheck), name) != std::end(kBehindTheCheck);
}

// Taps by name that reveal what one tap alone does not.
touch::Options optionsFor(const std::string& scene) {
  touch::Options o;
  if (scene == "SchoolCorridorScene") o.routes = {{"burgerButton", "enterButton"}};
  return o;
}

const Listed* listed(const std::vector<Listed>& table, const std::string& scene, const std::string& name) {
  for (const Listed& l : table)
    if (scene == l.scene && name == l.target) return &l;
  return nullptr;
}

class EveryTouch : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryTouch, CanBeHitWithAFingerAndAnswersWithinTwoFrames) {
  const std::string scene = GetParam();
  play::Game g;
  g.run("wait 3");  // the menu has started the ads, so rooms show their banner
  auto found = touch::checkScene(g, scene, optionsFor(scene));
  std::string all = report(found);
  SCOPED_TRACE("what the check found:" + all);
  if (eng::envSwitch("LS_TOUCH_REPORT")) std::printf("%s: %s\n", scene.c_str(), all.c_str());
  std::set<std::string> used;
  for (auto& f : found) {
    SCOPED_TRACE(f.describe());
    if (!f.reached) {
      if (listed(kNeverShown, scene, f.name))
        used.insert(f.name);
      else if (behindTheCheck(scene, f.name))
        continue;
      else
        ADD_FAILURE() << "no finger reaches it, however the room is played";
      continue;
    }
    if (listed(kSilent, scene, f.name)) {
      used.insert(f.name);
      EXPECT_FALSE(f.answered) << "listed as silent, but it answers (" << f.answer << ")";
      continue;
    }
    EXPECT_GE(f.square, touch::kFingerPx) << "the largest square a finger can press on";
    EXPECT_TRUE(f.answered) << "a touch that nothing answers";
  }
  for (auto* table : {&kSilent, &kNeverShown})
    for (auto& l : *table)
      if (scene == l.scene) {
        EXPECT_TRUE(used.count(l.target)) << l.target << " is listed but no longer there";
      }
}

// The grown-ups' corner, played by a grown-up who turned the check off: every control of it
// takes a finger and answers, as any control does.
TEST(TheGrownUpsCorner, EveryControlCanBeHitAndAnswers) {
  play::Game g;
  g.world().prefs().setInt("ParentalGateOff", 1);
  g.run("wait 3");
  auto found = touch::checkScene(g, "MainScene");
  std::string all = report(found);
  SCOPED_TRACE("what the check found:" + all);
  std::set<std::string> corner(std::begin(kBehindTheCheck), std::end(kBehindTheCheck));
  // Each is reached the way a grown-up goes (the corner opened, the confirmation asked for);
  // after "start afresh" the menu is new and the corner closed again.
  std::set<std::string> seen;
  for (auto& f : found) {
    if (!corner.count(f.name) || !f.reached) continue;
    SCOPED_TRACE(f.describe());
    seen.insert(f.name);
    EXPECT_GE(f.square, touch::kFingerPx);
    EXPECT_TRUE(f.answered) << "a touch that nothing answers";
  }
  EXPECT_EQ(seen, corner) << "reached";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryTouch, ::testing::ValuesIn(play::catalogueScenes()),
                         [](const auto& info) { return info.param; });

// Pictures a finger's width or more that are no control and not scenery, and still stay
// silent on a tap, as the room's design wants them.
const std::vector<Listed> kQuietPictures = {
    {"MainScene", "sun",
     "under the banner's corner, where the menu shows it once the ads are up: it keeps still so "
     "a finger is never led onto the ad"},
    {"MainScene", "cloud", "the one drifting beside the banner, for the same reason (the other cloud answers)"},
};

// What looks like a thing answers too: every picture at least a finger wide where it shows on
// top, that is not tagged "scenery", answers a tap within two frames.
class EveryPicture : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryPicture, ThatLooksLikeAThingAnswersATap) {
  const std::string scene = GetParam();
  play::Game g;
  g.run("wait 3");
  auto found = touch::checkScene(g, scene, optionsFor(scene));
  auto pictures = touch::checkPictures(g, scene, found, optionsFor(scene));
  std::string all;
  for (auto& p : pictures)
    all += "\n  " + p.describe() + ": " + std::to_string(static_cast<int>(p.square)) + " px" +
           (p.answered ? ", " + p.answer : ", no answer");
  SCOPED_TRACE("the pictures:" + all);
  if (std::getenv("LS_TOUCH_REPORT")) std::printf("%s pictures: %s\n", scene.c_str(), all.c_str());
  std::set<std::string> used;
  for (auto& p : pictures) {
    SCOPED_TRACE(p.describe());
    if (listed(kQuietPictures, scene, p.name)) {
      used.insert(p.name);
      continue;
    }
    EXPECT_TRUE(p.answered) << "looks like a thing a finger can touch, and nothing answers";
  }
  for (auto& l : kQuietPictures) {
    if (scene == l.scene) {
      EXPECT_TRUE(used.count(l.target)) << l.target << " is listed but no longer shows";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryPicture, ::testing::ValuesIn(play::catalogueScenes()),
                         [](const auto& info) { return info.param; });

// One hand rests on the screen, the other taps: whatever the resting finger lies on (the
// floor, a control, a child in the panel, the banner), the newest finger is the one followed.
TEST(RestingHand, NeverBlocksTheTappingOne) {
  play::Game g;
  g.run({"wait 3", "load SchoolCorridorScene", "wait 1.5"});
  auto banners = eng::ads::network(g.world()).visibleBanners();
  ASSERT_FALSE(banners.empty());
  eng::Vec2 banner = banners[0].centre();
  struct Case {
    const char* what;
    std::string rest;  // script words for the resting finger's point
    std::string tap;
    std::vector<std::string> plays;
  };
  const Case cases[] = {
      {"on the floor", "300 690", "closedoor", {"cupboardOpen"}},
      {"on the wardrobe door, a control itself", "95 420", "characterButton", {"grid", "anim gridOpen"}},
      {"on a child in the open panel", "", "kitchenlightButton", {"lightSwitch"}},
      {"on the banner", std::to_string(banner.x) + " " + std::to_string(banner.y), "stairsButton", {"home"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rest = c.rest;
    if (rest.empty()) rest = play::Game::px(g.obj("CharacterObject (1)/corridor").position().xy() + eng::Vec2{0, 0.6f});
    g.take();
    g.run({"finger 1 down " + rest, "wait 0.5", "tap \"" + c.tap + "\"", "wait 0.2"});
    std::vector<std::string> plays;
    for (auto& e : g.take()) {
      if (e["event"] == "sound") plays.push_back(e["clip"]);
      if (e["event"] == "anim") plays.push_back("anim " + e["state"].get<std::string>());
    }
    EXPECT_EQ(plays, c.plays);
    g.run({"finger 1 move 700 500", "finger 1 up", "wait 0.2"});
    for (auto& e : g.take())
      EXPECT_TRUE(e["event"] != "sound" && e["event"] != "anim")
          << "the resting finger, lifted after, does nothing: " << e;
  }
}

}  // namespace

namespace {

// What can be touched shows it: while nothing happens, one thing after another swells and
// springs back; never an ad; a finger on the screen stops it at once and keeps it away.
TEST(Beckoning, ThingsToTouchBounceInTurnWhileNothingHappens) {
  play::Game g;
  g.run({"wait 3", "load SchoolCorridorScene", "frames 1"});
  auto& beckon = g.comp<game::Beckon>("Corridor");
  // Children out of the panel bounce too, by their picture: their own scale stays theirs.
  g.run({"tap characterButton", "wait 0.6"});
  eng::GameObject& kid = g.obj("CharacterObject (1)/corridor");
  g.dragVia(kid, {{-1.0f, -2.5f}});
  g.run({"tap characterButton", "wait 2"});
  eng::Vec3 stands = kid.position();
  g.take();
  std::map<std::string, eng::Vec3> rest;
  g.world().forEachObject(
      [&](eng::GameObject& o) { rest[o.name + "@" + std::to_string(reinterpret_cast<uintptr_t>(&o))] = o.localScale; });
  auto key = [](eng::GameObject& o) { return o.name + "@" + std::to_string(reinterpret_cast<uintptr_t>(&o)); };
  g.run("wait 4.2");
  EXPECT_EQ(beckon.bouncing(), nullptr) << "not before five quiet seconds";
  std::set<std::string> bounced;
  for (int f = 0; f < 60 * 90; ++f) {
    g.run("frames 1");
    if (eng::GameObject* b = beckon.bouncing()) {
      bounced.insert(b->name);
      EXPECT_GE(b->localScale.x, rest[key(*b)].x * 0.95f) << b->name;
      EXPECT_LE(b->localScale.x, rest[key(*b)].x * 1.15f) << b->name;
    }
  }
  EXPECT_GE(bounced.size(), 10u);
  for (const char* ad : {"unicornVideoBadge", "bonusUnicorn"}) EXPECT_FALSE(bounced.count(ad)) << ad;
  EXPECT_TRUE(bounced.count("face")) << "the child's face";
  EXPECT_TRUE(bounced.count("stairsButton"));
  EXPECT_TRUE(bounced.count("characterButton"));
  EXPECT_LT((kid.position() - stands).xy().length(), 0.01f) << "she stays where she stood";
  EXPECT_TRUE(g.sounds().empty()) << "a bounce is silent";
  // Everything is back at its own scale between bounces.
  while (beckon.bouncing()) g.run("frames 1");
  g.world().forEachObject([&](eng::GameObject& o) {
    auto it = rest.find(key(o));
    if (it != rest.end()) {
      EXPECT_EQ(o.localScale, it->second) << o.name;
    }
  });

  // A finger landing mid-bounce puts the thing back at once; held down, nothing bounces.
  while (!beckon.bouncing()) g.run("frames 1");
  g.run("frames 3");
  eng::GameObject& b = *beckon.bouncing();
  ASSERT_NE(b.localScale, rest[key(b)]);
  g.run("press 720 690");
  EXPECT_EQ(beckon.bouncing(), nullptr);
  EXPECT_EQ(b.localScale, rest[key(b)]);
  for (int f = 0; f < 60 * 10; ++f) {
    g.run("frames 1");
    ASSERT_EQ(beckon.bouncing(), nullptr);
  }
  g.run({"release", "wait 4.9"});
  EXPECT_EQ(beckon.bouncing(), nullptr) << "five quiet seconds again first";
  g.run("frames 12");
  EXPECT_NE(beckon.bouncing(), nullptr);
}

}  // namespace
