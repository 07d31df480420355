// Every toy in every room stays a toy: the toy-box check (toybox_check.h) over every scene of
// the catalogue. Each prop is let go wherever a small finger might let it go and picked up
// again from where it came to rest; then the room is played at random for a while, every prop
// checked again, and the room left alone must fall quiet.
#include <fstream>
#include <random>

#include "engine/services/Ads.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"
#include "toybox_check.h"
#include "touch_check.h"

namespace {

using eng::Vec2;

std::string at(Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Where a finger lets go, in canvas px (outside the canvas too), and how many moves it takes
// to get there: one is a fling, let go while still moving fast.
struct Drop {
  const char* where;
  Vec2 to;
  int steps;
};
const Drop kDrops[] = {
    {"the left edge", {4, 400}, 8},
    {"the right edge", {1436, 400}, 8},
    {"the top edge", {720, 4}, 8},
    {"the bottom edge", {720, 716}, 8},
    {"the top left corner", {4, 4}, 8},
    {"the top right corner", {1436, 4}, 8},
    {"the bottom left corner", {4, 716}, 8},
    {"the bottom right corner", {1436, 716}, 8},
    {"off the left", {-150, 300}, 8},
    {"off the top", {700, -150}, 8},
    {"off the right", {1600, 500}, 8},
    {"off the bottom", {400, 870}, 8},
    {"over the panel's button", {72, 650}, 8},
    {"over the left furniture", {360, 430}, 8},
    {"over the middle", {720, 430}, 8},
    {"over the right furniture", {1080, 430}, 8},
    {"high in the room", {720, 220}, 8},
    {"flung to the right", {1300, 200}, 1},
    {"flung down to the left", {150, 650}, 1},
};

// Spots where a room still leaves a toy that comes to rest there a little less than a whole
// fingertip clear (it must still be seen and be reachable at all): each is a layout to put
// right.
struct Cramped {
  const char* scene;
  const char* prop;   // nullptr: any prop let go there
  const char* where;  // nullptr: wherever it is let go
  const char* why;
};
const Cramped kCramped[] = {
    {"labScene", nullptr, "the bottom right corner",
     "the purple stool and the way back leave a little less by the right wall"},
    {"labScene", nullptr, "off the right", "the purple stool and the way back leave a little less by the right wall"},
    {"labScene", "seedImage", "the top right corner",
     "put down beside the way back, it falls onto the sill between the pot and the can"},
    {"washroomScene", nullptr, "the bottom left corner", "the panel's button overlaps the floor by the left wall"},
    {"washroomScene", nullptr, "over the panel's button", "the panel's button overlaps the floor by the left wall"},
    {"SchoolCorridorScene", nullptr, "the right edge",
     "a prop against the right wall is a hair wider than a fingertip"},
};

struct Room : ::testing::TestWithParam<std::string> {
  play::Game g;
  std::string scene = GetParam();
  void fresh() {
    g.run("load " + scene);
    g.run("wait 1");
    g.take();
  }
  // Picked up from its clear square and let go at `to`; false when no finger can pick it up.
  bool carry(eng::GameObject& prop, Vec2 to, int steps) {
    touch::Square sq = touch::fingerSquare(g, prop);
    if (sq.side <= 0) return false;
    g.run("press " + at(sq.centre));
    for (int i = 1; i <= steps; ++i)
      g.run("move " + at(sq.centre + (to - sq.centre) * (static_cast<float>(i) / steps)));
    g.run("release");
    return true;
  }
  // A child ate it on its way (food goes where it is eaten).
  bool eaten() {
    for (auto& e : g.take())
      if (e["event"] == "anim" && e["state"] == "eating") return true;
    return false;
  }
  bool cramped(const std::string& prop, const std::string& where) {
    for (const Cramped& c : kCramped)
      if (scene == c.scene && (!c.prop || prop == c.prop) && (!c.where || where == c.where)) return true;
    return false;
  }
  // Waits for it to rest, and longer while a rule keeps it hidden (an instrument played).
  void rest(const eng::Ref<eng::GameObject>& prop) {
    g.run("wait 3");
    for (int i = 0; i < 5 && prop && !toybox::showing(*prop) && !prop->destroyPending(); ++i) g.run("wait 1");
  }
};

TEST_P(Room, EveryPropLandsInSightAndComesBackToHand) {
  g.run("wait 3");  // the menu has started the ads, so rooms show their banner
  fresh();
  const size_t n = toybox::props(g).size();
  for (size_t i = 0; i < n; ++i) {
    fresh();
    auto all = toybox::props(g);
    ASSERT_EQ(all.size(), n) << "the room loads with the same props every time";
    eng::Ref<eng::GameObject> prop = all[i];
    const std::string name = prop->name;
    for (const Drop& d : kDrops) {
      SCOPED_TRACE(name + " let go " + d.where);
      g.take();
      if (!carry(*prop, d.to, d.steps)) {
        ADD_FAILURE() << "no finger can pick it up: " << toybox::check(g, *prop, false);
        break;
      }
      rest(prop);
      if (!prop || prop->destroyPending() || eaten()) break;  // eaten or used up, as its rule wants
      std::string wrong = toybox::check(g, *prop, !cramped(name, d.where));
      EXPECT_EQ(wrong, "");
      if (!wrong.empty()) break;  // the next drops start from a room put right
      if (g.scene() != scene) break;
    }
  }
}

// A toy let go on a way out or the panel's button is put down beside it: the control still
// answers a finger (a book left on the classroom's way out kept a child in the room). Each
// way out is tried with one of the room's toys in turn.
TEST_P(Room, AToyLetGoOnAWayOutLeavesItInReach) {
  g.run("wait 3");
  fresh();
  auto waysOut = [&] {
    std::vector<eng::Ref<eng::GameObject>> out;
    g.world().forEachObject([&](eng::GameObject& o) {
      if (game::keepsClearOfToys(o)) out.emplace_back(&o);
    });
    return out;
  };
  auto* events = eng::EventSystem::current();
  ASSERT_TRUE(events);
  const size_t n = waysOut().size();
  const size_t props = toybox::props(g).size();
  if (props == 0) GTEST_SKIP() << "no toys here";
  for (size_t i = 0; i < n; ++i) {
    fresh();
    auto controls = waysOut();
    ASSERT_EQ(controls.size(), n) << "the room loads with the same ways out every time";
    eng::GameObject& control = *controls[i];
    Vec2 at = eng::Camera::main().worldToScreen(eng::worldRect(control).center);
    // Only a control a finger reaches as the room loads (the touch check covers the rest).
    if (eng::buttonAtOrAbove(events->hitTest(at)) != control.get<eng::Button>()) continue;
    eng::GameObject& prop = *toybox::props(g)[i % props];
    SCOPED_TRACE(prop.name + " let go on " + control.name);
    if (!carry(prop, at, 8)) continue;
    g.run("wait 2");
    if (g.scene() != scene) continue;  // the toy's own rule took the child elsewhere
    // A toy that fell on and rests against it may cover a part; a fingertip's worth stays.
    float side = touch::fingerSquare(g, control).side;
    EXPECT_GE(side, 24.f) << "only " << side << " px of it still answer a finger";
  }
}

TEST_P(Room, AfterRandomPlayEveryPropIsStillAToyAndTheRoomFallsQuiet) {
  g.run("wait 3");
  fresh();
  std::mt19937 rng(34);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int frames = 0; frames < 3000;) {
    if (g.scene() != scene) fresh();
    auto banners = eng::ads::network(g.world()).visibleBanners();
    Vec2 from{uniform(0, eng::kCanvasW), uniform(0, eng::kCanvasH)};
    auto props = toybox::props(g);
    if (!props.empty() && rng() % 3 != 0) {
      touch::Square sq = touch::fingerSquare(g, *props[rng() % props.size()]);
      if (sq.side > 0) from = sq.centre;
    }
    if (std::any_of(banners.begin(), banners.end(), [&](auto& b) { return b.contains(from); })) continue;
    int steps = 1 + static_cast<int>(rng() % 15);
    Vec2 to{uniform(-100, eng::kCanvasW + 100), uniform(-100, eng::kCanvasH + 100)};
    g.run("press " + at(from));
    for (int i = 1; i <= steps; ++i) g.run("move " + at(from + (to - from) * (static_cast<float>(i) / steps)));
    g.run("release");
    g.run("frames 10");
    frames += steps + 12;
  }
  if (g.scene() != scene) fresh();
  // Ten seconds of nothing, then ten more listened to: no sound but the music.
  g.run("wait 10");
  g.take();
  g.run("wait 10");
  std::vector<std::string> heard;
  for (auto& e : g.take())
    if (e["event"] == "sound" && e["source"] != "BackgroundMusic")
      heard.push_back(e["clip"].get<std::string>() + " from " + e["source"].get<std::string>());
  EXPECT_EQ(heard, std::vector<std::string>{}) << "sounds in a room left alone";
  for (eng::GameObject* prop : toybox::props(g)) {
    SCOPED_TRACE(prop->name);
    EXPECT_EQ(toybox::check(g, *prop, false), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Room, ::testing::ValuesIn(play::catalogueScenes()),
                         [](const auto& info) { return info.param; });

}  // namespace
