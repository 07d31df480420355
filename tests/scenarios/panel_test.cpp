// The open character panel keeps clear of everything a child plays with, in every room: it
// covers no seat, no prop she can drag and no control; and a child picked out of it comes up
// without eating, pouring or dressing anything on the way the finger did not take her.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/actors/Character.h"
#include "game/actors/Posture.h"
#include "play.h"

namespace {

struct Box {
  eng::Vec2 lo, hi;
  bool overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

// The upright box around a picture's rect, turned as it is.
Box bounds(const eng::WorldRect& r) {
  float a = r.rotationDeg * 3.14159265f / 180.f;
  float w = std::fabs(r.size.x), h = std::fabs(r.size.y);
  float hx = 0.5f * (w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a)));
  float hy = 0.5f * (w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a)));
  return {{r.center.x - hx, r.center.y - hy}, {r.center.x + hx, r.center.y + hy}};
}

bool within(const eng::GameObject* o, const eng::GameObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

bool aChild(const eng::GameObject* o) {
  for (; o; o = o->parent())
    if (o->get<game::Character>()) return true;
  return false;
}

class OpenPanel : public ::testing::TestWithParam<std::string> {};

TEST_P(OpenPanel, CoversNoSeatNoPropAndNoControl) {
  play::Game g;
  g.run({"wait 3", "load " + GetParam(), "frames 2"});
  eng::GameObject* panel = g.world().find("characterButton");
  if (!panel) GTEST_SKIP() << "a room without the character panel";
  g.run({"tap characterButton", "wait 1"});
  eng::GameObject& grid = g.obj("grid");
  Box open = bounds(eng::worldRect(grid));
  ASSERT_LT(open.lo.y, -4.5f) << "the panel is open";

  // Seats and the stage, by the rules that seat a child: no point of the panel is over one's
  // picture (a drop a tenth of a unit below a seat's picture still means the seat).
  for (float x = open.lo.x; x <= open.hi.x; x += 0.1f)
    for (float y = open.lo.y; y <= open.hi.y; y += 0.1f) {
      eng::GameObject* seat = game::posture::seatAt(g.world(), {x, y - 0.1f}, 0);
      EXPECT_EQ(seat, nullptr) << "the panel covers the seat " << seat->name << " at " << x << ", " << y;
      eng::GameObject* stage = game::posture::stageAt(g.world(), {x, y - 0.1f}, 0);
      EXPECT_EQ(stage, nullptr) << "the panel covers the stage at " << x << ", " << y;
      if (seat || stage) return;
    }
  // Controls and what a child drags (the panel's own button and children aside).
  g.world().forEachObject([&](eng::GameObject& o) {
    if (!o.activeInHierarchy() || within(&o, *grid.parent()) || aChild(&o)) return;
    auto* image = o.get<eng::Image>();
    bool control = o.get<eng::Button>() != nullptr;
    bool dragged = false;
    for (auto& c : o.components()) dragged = dragged || (c->alive() && c->handlesDrag());
    if (!image || !image->enabled() || !(control || dragged)) return;
    Box b = bounds(eng::worldRect(o, &image->sprite()));
    EXPECT_FALSE(open.overlaps(b)) << "the open panel covers " << (control ? "the control " : "the prop ") << o.name
                                   << " (" << b.lo.x << ", " << b.lo.y << " to " << b.hi.x << ", " << b.hi.y << ")";
  });
}

INSTANTIATE_TEST_SUITE_P(Catalogue, OpenPanel, ::testing::ValuesIn(play::catalogueScenes()),
                         [](const auto& info) { return info.param; });

// Each child lifted straight up out of the open panel in the corridor, and let go on the
// floor above her place in it: the cookie and the apple on the plate stay there, uneaten.
TEST(OpenPanel, ChildrenPickedOutInTheCorridorEatNothing) {
  for (const char* kid : {"CharacterObject/corridor", "CharacterObject (1)/corridor", "CharacterObject (2)/corridor",
                          "CharacterObject (3)/corridor"}) {
    SCOPED_TRACE(kid);
    play::Game g{"SchoolCorridorScene"};
    g.run({"frames 2", "tap characterButton", "wait 1"});
    std::vector<std::pair<eng::GameObject*, eng::Vec3>> food;
    g.world().forEachObject([&](eng::GameObject& o) {
      if (o.tag == "eating" && o.activeInHierarchy()) food.emplace_back(&o, o.position());
    });
    ASSERT_EQ(food.size(), 2u) << "the cookie and the apple on the plate";
    g.take();
    eng::GameObject& child = g.obj(kid);
    eng::Vec3 at = child.position();
    g.dragVia(child, {{at.x, -2.9f}});
    g.run("wait 2");
    for (auto& [f, was] : food) {
      EXPECT_TRUE(f->activeSelf()) << f->name << " was eaten";
      EXPECT_LT((f->position() - was).xy().length(), 0.01f) << f->name << " moved";
    }
    for (auto& e : g.take()) {
      EXPECT_FALSE(e["event"] == "anim" && e["state"] == "eating") << e;
      EXPECT_FALSE(e["event"] == "sound") << "nothing sounds as she is picked out: " << e;
    }
    EXPECT_NE(child.parent(), &g.obj("grid")) << "out of the panel";
    EXPECT_EQ(child.localScale.x, 1) << "full size";
    EXPECT_GT(child.position().y, -3.4f) << "on the floor, above the panel";
  }
}

}  // namespace
