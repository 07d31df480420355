// The corridor as a child plays it: children dropped on its seats and floor, taps next to a
// resting child, the wardrobe item swiped over the heads at any speed, and what each shows.
#include <cmath>

#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/actors/Character.h"
#include "game/rooms/SchoolCorridor.h"
#include "seats.h"

namespace {

const char* kKid = "CharacterObject/corridor";
const std::vector<seats::Seat> kSeats = {{"chairCollider", "chair"}, {"benchCollider", "benchCollider"}};

constexpr auto px = &play::Game::px;

// Into the corridor with the first child out of the panel, standing on the floor, panel shut.
struct Room : ::testing::Test {
  play::Game g{"SchoolCorridorScene"};
  void SetUp() override {
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
    out(kKid, {-4.2f, -2.5f});
    g.run({"tap characterButton", "wait 0.5"});
    g.take();
  }
  void out(const std::string& kid, eng::Vec2 to) {
    g.run("drag \"" + kid + "\" to " + px(to));
    g.run("wait 1.5");
  }
  eng::GameObject* hit(eng::Vec2 world) {
    return g.world().system<eng::EventSystem>()->hitTest(eng::worldToScreen(world));
  }
  bool isKid(eng::GameObject* o, const std::string& kid) { return o && o->isDescendantOf(g.obj(kid)); }
};

TEST_F(Room, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) { seats::checkDrops(g, kKid, kSeats); }

TEST_F(Room, AChildIsDrawnInFrontOfHerSeatThePanelAndTheOtherChildren) {
  g.run({"tap characterButton", "wait 0.5"});
  out("CharacterObject (1)/corridor", {3.7f, -2.5f});  // standing by the chair
  g.run({"tap characterButton", "wait 0.5"});
  out(kKid, g.obj("chair").position().xy());
  eng::GameObject& kid = g.obj(kKid);
  ASSERT_EQ(kid.parent(), &g.obj("chairCollider"));
  long me = seats::drawIndex(g.world(), kid);
  for (const char* other : {"chair", "benchCollider", "grid", "Characters"})
    EXPECT_GT(me, seats::lastDrawIndex(g.world(), g.obj(other))) << other;
}

// The top of the pictures a child shows, and a point just inside her face.
float shownTop(eng::GameObject& o) {
  float top = -1e9f;
  if (!o.activeSelf()) return top;
  if (auto* img = o.get<eng::Image>(); img && img->enabled()) {
    eng::WorldRect r = eng::worldRect(o, &img->sprite());
    top = r.center.y + std::fabs(r.size.y) / 2;
  }
  for (eng::GameObject* k : o.children()) top = std::max(top, shownTop(*k));
  return top;
}

TEST_F(Room, ControlsJustAboveARestingChildTakeTheTapAndSheTakesTapsOnHerPicture) {
  auto& room = g.comp<game::SchoolCorridor>("Corridor");
  g.run({"tap characterButton", "wait 0.5"});
  const std::string bench1 = "CharacterObject (1)/corridor", bench2 = "CharacterObject (2)/corridor",
                    door = "CharacterObject (3)/corridor";
  out(bench1, {-9.1f, -1.0f});  // on the bench, under the wardrobe's next control
  out(bench2, {-8.2f, -1.0f});  // beside her on the bench, both faces seen
  out(door, {-6.3f, -2.5f});    // standing before the office door
  g.run({"tap characterButton", "wait 0.5"});
  ASSERT_EQ(g.pref(bench1), 31);
  ASSERT_EQ(g.pref(bench2), 31);
  struct Case {
    std::string kid;
    const char* control;  // what a tap just above her head reaches, and then gets
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.kid + " under " + c.control);
    eng::GameObject& kid = g.obj(c.kid);
    eng::GameObject& control = g.obj(c.control);
    eng::Vec2 above{kid.position().x,
                    std::max(shownTop(kid) + 0.15f, control.position().y - control.size.y / 2 + 0.05f)};
    ASSERT_TRUE(eng::worldRect(control).contains(above)) << "the point is on the control";
    eng::GameObject* h = hit(above);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(eng::buttonAtOrAbove(h), control.get<eng::Button>());
    EXPECT_FALSE(isKid(h, c.kid));
    // Her face takes the tap, seated or standing.
    bool seated = kid.child(1).activeSelf();
    eng::GameObject& figure = kid.child(seated ? 1 : 0).child(0);
    eng::GameObject* face = nullptr;
    for (eng::GameObject* part : figure.children())
      if (part->name == "face") face = part;
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(isKid(hit(face->position().xy()), c.kid));
    g.run("tap " + px(above));
  };
  // Closed, the wardrobe opens from just above a seated child's head (her standing figure
  // would have covered it up to there)...
  for (const std::string& k : {bench1, bench2}) {
    eng::GameObject& kid = g.obj(k);
    ASSERT_GT(kid.position().y + 2.75f, shownTop(kid) + 0.15f);
  }
  check({bench1, "closedoor"});
  ASSERT_TRUE(g.obj("nextButton").activeInHierarchy());
  // ...and open, its next control is clear of her head; the child beside her sits too far
  // along the bench to be under it (two children on a bench do not cover each other).
  int before = room.costume;
  check({bench1, "nextButton"});
  EXPECT_GE(std::fabs(g.obj(bench2).position().x - g.obj(bench1).position().x), 1.19f);
  check({bench1, "nextButton"});
  EXPECT_EQ(room.costume, before + 2);
  check({door, "officeCloseDoor"});
  EXPECT_TRUE(g.obj("officeButton").activeInHierarchy());
  g.take();
  check({door, "officeButton"});
  EXPECT_EQ(g.sounds(), play::Sounds{"home"});  // on the way into the office
}

// The costume hangs clear of the heads on the bench: opening the wardrobe over two children
// sitting there, and picking costumes, dresses neither of them until the costume is brought.
TEST_F(Room, OpeningTheWardrobeOverTheBenchDressesNobody) {
  g.run({"tap characterButton", "wait 0.5"});
  out("CharacterObject (1)/corridor", {-9.1f, -1.0f});
  out("CharacterObject (2)/corridor", {-8.2f, -1.0f});
  g.run({"tap characterButton", "wait 0.5"});
  ASSERT_EQ(g.pref("CharacterObject (1)/corridor"), 31);
  ASSERT_EQ(g.pref("CharacterObject (2)/corridor"), 31);
  g.take();
  g.run({"tap closedoor", "wait 0.5", "tap nextButton", "wait 0.5", "tap nextButton", "wait 0.5"});
  EXPECT_EQ(g.sounds(), (play::Sounds{"cupboardOpen"})) << "no voice of a child dressed";
  for (const char* kid : {"CharacterObject (1)/corridor", "CharacterObject (2)/corridor"})
    for (int figure : {0, 1}) EXPECT_FALSE(g.obj(kid).child(figure).child(1).req<eng::Image>().enabled()) << kid;
}

TEST_F(Room, AGlassTouchingASeatedChildsBodyIsDrunkAndLeavesHerSeated) {
  out(kKid, g.obj("chair").position().xy());
  eng::GameObject& kid = g.obj(kKid);
  ASSERT_EQ(g.pref(kKid), 3);
  eng::Vec2 seatedAt = kid.position().xy();
  eng::GameObject& glass = *g.world().findWithTag("glass")[0];
  eng::Vec2 tap = g.obj("tapButton").position().xy();
  g.dragVia(glass, {{tap.x, 2.0f}, {tap.x, tap.y + 0.3f}, {tap.x, 2.0f}});
  ASSERT_EQ(glass.tag, "waterglass");
  g.run("wait 1");
  // Onto her shirt, far from her feet: her seated body meets it.
  g.dragVia(glass, {kid.child(1).position().xy() + eng::Vec2{0, 1.4f}});
  EXPECT_EQ(glass.tag, "glass");
  g.run("wait 1");
  EXPECT_EQ(g.pref(kKid), 3);
  EXPECT_TRUE(kid.child(1).activeSelf());
  EXPECT_NEAR((kid.position().xy() - seatedAt).length(), 0, 0.02f) << "not pushed off her seat";
}

// Drags the wardrobe item from left of the first head to right of the last, `perHead` frames
// for each head-to-head stretch, a little above or below the heads' line.
void swipe(play::Game& g, float perHead, float phase, float dy) {
  std::vector<eng::Vec2> heads;
  for (const char* k : {"CharacterObject/corridor", "CharacterObject (1)/corridor", "CharacterObject (2)/corridor",
                        "CharacterObject (3)/corridor"})
    heads.push_back(g.obj(k).child(0).child(1).position().xy());
  float gap = heads[1].x - heads[0].x;
  float step = gap / perHead;
  g.run("press " + px(g.obj("costumeItem").position().xy()));
  eng::Vec2 at{heads[0].x - gap + phase * step, heads[0].y + dy};
  while (at.x < heads[3].x + gap) {
    g.run("move " + px(at));
    at.x += step;
  }
  g.run("release");
}

TEST(Swipe, EveryHeadIsDressedAtEverySpeedUpToOneFramePerHead) {
  play::Game g("SchoolCorridorScene");
  g.run({"frames 2", "tap characterButton", "wait 0.5", "tap closedoor"});
  auto& item = g.comp<eng::Image>("costumeItem");
  eng::Random rng(16);
  for (float perHead : {24.f, 10.f, 5.f, 3.f, 2.f, 1.5f, 1.2f, 1.f}) {
    for (int trial = 0; trial < 5; ++trial) {
      g.run("tap nextButton");  // a new costume each time, so each swipe shows
      float phase = rng.range(0.f, 1.f), dy = rng.range(-0.3f, 0.3f);
      SCOPED_TRACE("frames per head " + std::to_string(perHead) + ", phase " + std::to_string(phase) + ", dy " +
                   std::to_string(dy));
      swipe(g, perHead, phase, dy);
      g.run("frames 2");
      for (const char* k : {"CharacterObject/corridor", "CharacterObject (1)/corridor", "CharacterObject (2)/corridor",
                            "CharacterObject (3)/corridor"}) {
        auto& layer = g.obj(k).child(0).child(1).req<eng::Image>();
        EXPECT_TRUE(layer.enabled()) << k;
        EXPECT_EQ(layer.sprite(), item.sprite()) << k;
      }
    }
  }
}

TEST_F(Room, ACostumePutOnASeatedChildStaysOnWhenSheStandsUp) {
  out(kKid, g.obj("chair").position().xy());
  eng::GameObject& kid = g.obj(kKid);
  ASSERT_TRUE(kid.child(1).activeSelf());
  g.run("tap closedoor");
  eng::Vec2 head = kid.child(1).child(1).position().xy();
  g.run("drag costumeItem to " + px(head));
  auto& seated = kid.child(1).child(1).req<eng::Image>();
  ASSERT_TRUE(seated.enabled());
  out(kKid, {-4.2f, -2.5f});  // stands up on the floor
  auto& standing = kid.child(0).child(1).req<eng::Image>();
  EXPECT_TRUE(kid.child(0).activeSelf());
  EXPECT_TRUE(standing.enabled());
  EXPECT_EQ(standing.sprite(), seated.sprite());
}

}  // namespace

namespace {

// An object's picture on the canvas, in pixels.
struct PxRect {
  float l, r, b, t;
  float w() const { return r - l; }
  float h() const { return t - b; }
  bool overlaps(const PxRect& o) const { return l < o.r && o.l < r && b < o.t && o.b < t; }
  bool holds(const PxRect& o) const { return l <= o.l && o.r <= r && b <= o.b && o.t <= t; }
};
PxRect pxRect(eng::GameObject& o) {
  eng::WorldRect r = eng::worldRect(o);
  float ppu = eng::Camera::main().pixelsPerUnit();
  float hw = std::fabs(r.size.x) / 2 * ppu, hh = std::fabs(r.size.y) / 2 * ppu;
  return {r.center.x * ppu - hw, r.center.x * ppu + hw, r.center.y * ppu - hh, r.center.y * ppu + hh};
}

}  // namespace

TEST(WhatAChildSees, BigDishesLitKitchenOpenFrontDoorAndNothingDrawnOverWhatIsOpen) {
  play::Game g("SchoolCorridorScene");
  g.run({"frames 2", "tap friesButton", "tap enterButton", "frames 1"});
  for (eng::GameObject* dish : g.world().findWithTag("fastfood")) {
    PxRect r = pxRect(*dish);
    EXPECT_GE(r.w(), 80.f);
    EXPECT_GE(r.h(), 80.f);
    EXPECT_FALSE(r.overlaps(pxRect(g.obj("enterButton")))) << "the dish leaves the order control clear";
  }
  // Each kitchen light lights the whole counter.
  g.run({"tap kitchenlightButton", "tap \"kitchenlightButton (1)\""});
  for (const char* light : {"kitchenLight", "kitchenLight1"}) {
    eng::GameObject& glow = g.obj(light).child(0);
    EXPECT_TRUE(glow.activeInHierarchy()) << light;
    EXPECT_TRUE(pxRect(glow).holds(pxRect(g.obj("counter")))) << light;
  }
  // Open, the wardrobe's inside is drawn over its closed doors, knobs and seam; the outside
  // door and its way-in control over the stairs.
  g.run({"tap closedoor", "tap outdoorCloseDoor"});
  eng::GameObject& inside = g.obj("closedoor").child(0);
  ASSERT_TRUE(inside.activeSelf());
  for (const char* detail : {"knob", "seam"})
    EXPECT_LT(seats::drawIndex(g.world(), g.obj(detail)), seats::drawIndex(g.world(), inside)) << detail;
  EXPECT_LT(seats::lastDrawIndex(g.world(), g.obj("stairs")), seats::drawIndex(g.world(), g.obj("outdoorButton")));

  // The open front door: a closing area of 80 x 80 px and more, apart from the way in.
  g.world().loadScene("outdoorScene");
  g.run({"frames 2", "tap Button", "wait 0.6"});
  PxRect door = pxRect(g.obj("Button")), way = pxRect(g.obj("enterButton"));
  EXPECT_GE(door.w(), 80.f);
  EXPECT_GE(door.h(), 80.f);
  EXPECT_FALSE(door.overlaps(way));
  g.take();
  g.run("tap Button");
  EXPECT_EQ(g.field("anim", "state"), std::vector<std::string>{"closedoor"});
}
