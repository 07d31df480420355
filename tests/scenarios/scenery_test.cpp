// The living scenery of the menu, the school front and the sports ground, played from the real scene files:
// what drifts, turns and hops stays on the canvas and keeps going, and what pops in can be
// touched all along and holds still under a finger.
#include "play.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "game/anim/TweenMoveHelper.h"
#include "game/anim/TweenRotateHelper.h"

namespace {

struct Span {
  float lo = 1e9f, hi = -1e9f;
  void add(float v) { lo = std::min(lo, v), hi = std::max(hi, v); }
};

// Over a long look (several passes of every drift), each moving thing stays whole on the
// canvas and really moves; each turning thing turns.
TEST(Scenery, DriftingAndHoppingThingsStayOnTheCanvasAndKeepGoing) {
  struct Case {
    const char* scene;
    size_t movers, turners;
  };
  const Case cases[] = {{"MainScene", 3, 1}, {"outdoorScene", 2, 1}, {"groundScene", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    play::Game g(c.scene);
    g.run("frames 1");
    std::vector<eng::GameObject*> movers, turners;
    g.world().forEachObject([&](eng::GameObject& o) {
      if (o.get<game::TweenMoveHelper>()) movers.push_back(&o);
      if (o.get<game::TweenRotateHelper>()) turners.push_back(&o);
    });
    ASSERT_EQ(movers.size(), c.movers);
    ASSERT_EQ(turners.size(), c.turners);
    std::vector<Span> xs(movers.size()), ys(movers.size()), turns(turners.size());
    for (int step = 0; step < 100; ++step) {
      g.run("wait 0.25");
      for (size_t i = 0; i < movers.size(); ++i) {
        eng::GameObject& o = *movers[i];
        eng::Vec3 p = o.position();
        eng::Vec2 half{o.size.x * o.lossyScale().x / 2, o.size.y * o.lossyScale().y / 2};
        SCOPED_TRACE(o.name);
        EXPECT_GE(p.x - half.x, -10.f);
        EXPECT_LE(p.x + half.x, 10.f);
        EXPECT_GE(p.y - half.y, -5.f);
        EXPECT_LE(p.y + half.y, 5.f);
        xs[i].add(p.x), ys[i].add(p.y);
      }
      for (size_t i = 0; i < turners.size(); ++i) turns[i].add(turners[i]->rotationZ());
    }
    for (size_t i = 0; i < movers.size(); ++i) {
      SCOPED_TRACE(movers[i]->name);
      EXPECT_GT(std::max(xs[i].hi - xs[i].lo, ys[i].hi - ys[i].lo), 0.25f);
      EXPECT_EQ(eng::tween::count(*movers[i]), 1);  // still going after 25 s
    }
    for (auto& t : turns) EXPECT_GT(t.hi - t.lo, 180.f);
  }
}

// The character button pops in from small: a finger on it at once still hits it, the pop
// holds still while the finger stays, and the tap opens the panel.
TEST(Scenery, TheCharacterButtonPopsInAndHoldsUnderAFinger) {
  play::Game g("outdoorScene");
  g.run("frames 2");
  eng::GameObject& button = g.obj("characterButton");
  float early = button.localScale.x;
  EXPECT_LT(early, 0.6f);
  eng::Vec2 at = eng::worldToScreen({button.position().x, button.position().y});
  g.run("press " + std::to_string(at.x) + " " + std::to_string(at.y));
  g.run("wait 1");
  EXPECT_FLOAT_EQ(button.localScale.x, early);
  g.take();
  g.run({"release", "wait 0.5"});
  EXPECT_EQ(g.field("anim", "state"), std::vector<std::string>{"gridOpen"});
  EXPECT_EQ(button.localScale, (eng::Vec3{1, 1, 1}));
}

// The front door's enter button pops each time the door opens (it starts small at once, and
// grows as the door swings clear).
TEST(Scenery, TheEnterButtonPopsEachTimeTheDoorOpens) {
  play::Game g("outdoorScene");
  g.run("frames 2");
  eng::GameObject& enter = g.obj("enterButton");
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    g.run({"tap Button", "frames 2"});
    EXPECT_NEAR(enter.localScale.x, 0.4f, 1e-3);
    g.run("wait 0.8");
    EXPECT_EQ(enter.localScale, (eng::Vec3{1, 1, 1}));
    g.run({"tap Button", "wait 0.5"});
    EXPECT_FALSE(enter.activeSelf());
  }
  g.run({"tap Button", "wait 0.5", "tap enterButton", "frames 1"});
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
}

}  // namespace
