/*
 * Exercises the 2D physics layer through its public face: objects get bodies and colliders, time
 * is run, and positions, sleep states and recorded contacts are compared with hand-worked values.
 * A small listening component collects the contacts, and a fixture supplies a world, boxes and a
 * standard floor. Cases that must not influence each other build a world of their own; those
 * sharing one hide or destroy their objects before the next case. Many tests settle the scene
 * first and change something afterwards, so the order of running and changing is part of what they
 * check. Later fixtures add narrow figures and troughs, a hand-moved item, and pairs of crate
 * piles that are compared with each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

using namespace eng;

namespace {

// Writes down every contact its object hears; may act on the first one.
struct Recorder : Component {
  LS_COMPONENT(Recorder)
  struct Hit {
    // For a collision, other names what the engine reports as the other party, which may be a
    // parent carrying the body, while otherCollider names the object that holds the shape.
    // ownCollider stays empty for triggers, because that callback receives just the entering
    // collider.
    std::string other, otherCollider, ownCollider;
    bool trigger;
  };
  std::vector<Hit> hits;
  // Called after each hit, not only the first, and after the hit is stored. A handler that throws
  // or hides an object therefore still leaves its own contact counted.
  std::function<void(GameObject& other)> onHit;
  void onCollisionEnter2D(const Collision2D& c) override {
    hits.push_back({c.other->name, c.otherCollider->gameObject().name, c.ownCollider->gameObject().name, false});
    if (onHit) onHit(*c.other);
  }
  void onTriggerEnter2D(Collider2D& entering) override {
    // bodyObject() gives the owner of the body, so a trigger on a grandchild is recorded under the
    // character's name; gameObject() keeps the collider's own object.
    hits.push_back({entering.bodyObject().name, entering.gameObject().name, "", true});
    if (onHit) onHit(entering.gameObject());
  }
  int collisions() const {
    int n = 0;
    // The negated flag adds 1 for a solid contact and 0 for a trigger: two collisions and one
    // trigger give 2.
    for (auto& h : hits) n += !h.trigger;
    return n;
  }
};

// GoogleTest builds a new fixture for each test, so the world, its objects and the recorded hits
// start fresh. Inside one test they are shared, and loops over cases have to clear up after
// themselves.
struct PhysicsTest : ::testing::Test {
  World world;
  PhysicsTest() {
    registerPhysics(world);
    world.registry().add<Recorder>();
  }
  PhysicsSystem& physics() { return *world.system<PhysicsSystem>(); }

  // An object with a box collider (and a body when a type is given) and a recorder.
  GameObject& box(const std::string& name, Vec2 pos, Vec2 size, std::optional<BodyType> type = std::nullopt,
                  GameObject* parent = nullptr) {
    GameObject& o = world.create(name, parent);
    o.localPosition = {pos.x, pos.y, 0};
    // The box collider is given no size of its own, so it follows this rect, scaled by the object.
    o.size = size;
    // Without a type there is no Rigidbody2D, and the collider stands as a fixed shape, the way
    // the floor does.
    if (type) o.add<Rigidbody2D>().setBodyType(*type);
    o.add<BoxCollider2D>();
    o.add<Recorder>();
    return o;
  }
  // The floor is centred at y -3 and 1 high, so its top is at -2.5. A box 1 high comes to rest
  // with its centre at -2, the value many tests below expect.
  GameObject& floor() { return box("floor", {0, -3}, {20, 1}); }
  static Recorder& rec(GameObject& o) { return o.req<Recorder>(); }
  static Rigidbody2D& body(GameObject& o) { return o.req<Rigidbody2D>(); }
};

TEST_F(PhysicsTest, FigureFallsOntoFloorAndBothPartiesHearOneContact) {
  GameObject& fl = floor();
  GameObject& fig = box("figure", {0, 2}, {1, 1}, BodyType::Dynamic);
  // The simulation is flat, so a depth other than 0 shows that writing the body's place back to
  // the object leaves z alone.
  fig.localPosition.z = 4;
  body(fig).setGravityScale(2);
  world.runSeconds(3);
  EXPECT_NEAR(fig.position().y, -2.f, 0.05f);  // resting on the floor's top at -2.5
  EXPECT_FLOAT_EQ(fig.localPosition.z, 4);
  // The figure lies on the floor for much of the three seconds, yet one hit is expected: a touch
  // that lasts is reported when it begins, not at each step.
  ASSERT_EQ(rec(fig).hits.size(), 1u);
  EXPECT_EQ(rec(fig).hits[0].other, "floor");
  EXPECT_EQ(rec(fig).hits[0].ownCollider, "figure");
  ASSERT_EQ(rec(fl).hits.size(), 1u);
  EXPECT_EQ(rec(fl).hits[0].other, "figure");
  EXPECT_EQ(rec(fl).hits[0].otherCollider, "figure");
}

// A prop thrown fast enough to cross a thin shape within one step still meets it: it stops on
// the near side and both parties hear the contact, whether the shape is fixed or a body.
TEST_F(PhysicsTest, FastPropsMeetThinShapesInsteadOfPassingThem) {
  struct Case {
    const char* what;
    std::optional<BodyType> wall;
    bool ball;
    float speed;  // units a second; a step of 1/50 s covers speed / 50
  };
  // At 60 units a second a step covers 1.2, so plain stepping would put the prop at 1.2, 2.4 and
  // 3.6. At 2.4 its front edge is at 2.55, short of the wall's near face at 2.95, and at 3.6 it is
  // already beyond. At 120 the places are 2.4 and 4.8, which skip the wall as well.
  const Case cases[] = {
      {"box at a fixed wall", std::nullopt, false, 60},
      {"ball at a fixed wall", std::nullopt, true, 120},
      {"ball at a standing body", BodyType::Dynamic, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    registerPhysics(w);
    w.registry().add<Recorder>();
    GameObject& wall = w.create("wall");
    wall.localPosition = {3, 0, 0};
    wall.size = {0.1f, 4};
    // The body keeps its default type, which is dynamic: bodies in other tests fall without being
    // given one. With no gravity the wall stands still until it is hit.
    if (c.wall) wall.add<Rigidbody2D>().setGravityScale(0);
    wall.add<BoxCollider2D>();
    wall.add<Recorder>();
    GameObject& prop = w.create("prop");
    prop.size = {0.3f, 0.3f};
    auto& rb = prop.add<Rigidbody2D>();
    rb.setGravityScale(0);
    if (c.ball)
      prop.add<CircleCollider2D>();
    else
      prop.add<BoxCollider2D>();
    prop.add<Recorder>();
    rb.setVelocity({c.speed, 0});
    // 25 steps of 1/50 s are half a second, long enough for the prop to arrive and for a second,
    // unwanted contact to show up.
    for (int i = 0; i < 25; ++i) w.system<PhysicsSystem>()->stepOnce();
    // The wall's present place is used instead of 3, because a wall that is a body may be pushed
    // along by the hit.
    EXPECT_LT(prop.position().x, wall.position().x) << "went through";
    EXPECT_EQ(prop.req<Recorder>().collisions(), 1);
    EXPECT_EQ(wall.req<Recorder>().collisions(), 1);
  }
}

// A pile at rest falls asleep and stays so, step after step, until something moves into it.
TEST_F(PhysicsTest, RestingPileSleepsUntilDisturbed) {
  floor();
  std::vector<GameObject*> pile;
  // The remainder picks the column and the quotient the row. Crate 4 is in column 1, row 1, at x
  // -0.3 and y -1.75, directly on crate 1. Columns are 0.7 apart and crates 0.5 wide, so
  // neighbours have a gap of 0.2 and touch only above and below.
  for (int i = 0; i < 6; ++i)
    pile.push_back(&box("crate", {-1.f + 0.7f * (i % 3), -2.25f + 0.5f * (i / 3)}, {0.5f, 0.5f}, BodyType::Dynamic));
  auto asleep = [&] {
    int n = 0;
    for (GameObject* o : pile) n += body(*o).sleeping();
    return n;
  };
  // 150 steps are three seconds, time for the crates to settle and fall asleep. The hundred steps
  // after that show that nothing inside the pile wakes it again.
  for (int i = 0; i < 150; ++i) physics().stepOnce();
  EXPECT_EQ(asleep(), 6);
  for (int i = 0; i < 100; ++i) physics().stepOnce();
  EXPECT_EQ(asleep(), 6);
  pile[4]->localPosition.x += 0.05f;  // nudged by hand: it and what it rests on wake
  // One step has to be enough to notice the changed object, move its body and wake the crate
  // underneath.
  physics().stepOnce();
  EXPECT_FALSE(body(*pile[4]).sleeping());
  EXPECT_FALSE(body(*pile[1]).sleeping());
}

// A crate asleep on the floor follows whatever game code does to its object: it wakes, comes
// to rest where the object was put, with the shape the object now gives it.
TEST_F(PhysicsTest, ASleepingBodyFollowsWhatGameCodeDoesToItsObject) {
  struct Case {
    const char* name;
    bool onShelf;  // the crate a child of a shelf object where it rests
    std::function<void(GameObject& crate, GameObject& shelf)> act;
    Vec2 restsAt;
  };
  // Resting heights come from the floor's top at -2.5 plus half the crate's height: -2 for a crate
  // 1 high, -1.5 once it is 2 high, whether the growth comes from the collider, the rect, the
  // scale or a parent.
  const Case cases[] = {
      {"lifted by a finger and let go",
       false,
       [](GameObject& c, GameObject&) {
         c.localPosition = {-4, 1, 0};
       },
       {-4, -2}},
      {"dragged along through its world place",
       false,
       [](GameObject& c, GameObject&) {
         c.setPosition({3, 0, 0});
       },
       {3, -2}},
      {"hidden, moved and shown",
       false,
       [this](GameObject& c, GameObject&) {
         c.setActive(false);
         // The step between hiding and moving lets the simulation run without the crate, so the
         // new place is set while the body is out and has to be picked up when it returns.
         physics().stepOnce();
         c.localPosition = {5, 0, 0};
         c.setActive(true);
       },
       {5, -2}},
      {"given a larger parent elsewhere, its own fields kept",
       false,
       [this](GameObject& c, GameObject&) {
         GameObject& tray = world.create("tray");
         tray.localPosition = {-3, 2, 0};
         tray.localScale = {2, 2, 1};
         // With false the crate keeps its local place of about (0, -2). The tray at (-3, 2) with
         // scale 2 turns that into world (-3, -2) and a crate 2 wide and high, whose bottom at -3
         // is inside the floor. It has to be pushed up until its centre is at -1.5.
         c.setParent(&tray, false);
       },
       {-3, -1.5f}},
      {"carried by its moving parent", true, [](GameObject&, GameObject& s) { s.localPosition.x = 4; }, {4, -2}},
      {"its box made larger",
       false,
       [](GameObject& c, GameObject&) {
         c.req<BoxCollider2D>().setSize({2, 2});
       },
       {0, -1.5f}},
      {"its rect made larger",
       false,
       [](GameObject& c, GameObject&) {
         c.size = {2, 2};
       },
       {0, -1.5f}},
      {"scaled up",
       false,
       [](GameObject& c, GameObject&) {
         c.localScale = {2, 2, 1};
       },
       {0, -1.5f}},
      {"scaled up through its parent",
       true,
       [](GameObject&, GameObject& s) {
         s.localScale = {2, 2, 1};
       },
       {0, -1.5f}},
  };
  floor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& shelf = world.create("shelf");
    shelf.localPosition = {0, -2, 0};
    // Both forms put the crate at world (0, -2): a shelf child at local (0, 0) under a shelf at y
    // -2, or an object without a parent placed there directly.
    GameObject& crate = c.onShelf ? box("crate", {0, 0}, {1, 1}, BodyType::Dynamic, &shelf)
                                  : box("crate", {0, -2}, {1, 1}, BodyType::Dynamic);
    world.runSeconds(3);
    // An assertion that ends the test, since a crate that is still awake would make the waking
    // check after the change meaningless.
    ASSERT_TRUE(body(crate).sleeping());
    c.act(crate, shelf);
    physics().stepOnce();
    EXPECT_FALSE(body(crate).sleeping());
    world.runSeconds(2);
    EXPECT_NEAR(crate.position().x, c.restsAt.x, 0.05f);
    EXPECT_NEAR(crate.position().y, c.restsAt.y, 0.05f);
    // The object and its body are compared separately, because either one could be right while the
    // other was left behind.
    EXPECT_NEAR(body(crate).position().x, c.restsAt.x, 0.05f);
    EXPECT_NEAR(body(crate).position().y, c.restsAt.y, 0.05f);
    // The world and its floor are shared by the cases, so both objects are hidden to keep the next
    // crate from landing on this one.
    shelf.setActive(false);
    crate.setActive(false);
  }
}

TEST_F(PhysicsTest, BodySettingsDecideWhetherAndHowItMoves) {
  struct Case {
    const char* name;
    BodyType type;
    float gravityScale;
    Constraints constraints;
    Vec2 velocity;
    float fallFactor;  // of a body with gravity scale 1
    bool xMoves;
  };
  // The plain dynamic row has to stay first, since the others are measured against its fall. The
  // rows with a sideways speed show that freezing one axis stops that axis alone: frozen y still
  // travels along x, and frozen x still falls.
  const Case cases[] = {
      {"dynamic", BodyType::Dynamic, 1, Constraints::None, {}, 1, false},
      {"double gravity", BodyType::Dynamic, 2, Constraints::None, {}, 2, false},
      {"no gravity", BodyType::Dynamic, 0, Constraints::None, {}, 0, false},
      {"kinematic", BodyType::Kinematic, 1, Constraints::None, {}, 0, false},
      {"static", BodyType::Static, 1, Constraints::None, {}, 0, false},
      {"frozen y", BodyType::Dynamic, 2, Constraints::FreezePositionY, {3, 0}, 0, true},
      {"frozen x", BodyType::Dynamic, 1, Constraints::FreezePositionX, {3, 0}, 1, false},
      {"frozen all", BodyType::Dynamic, 2, Constraints::FreezeAll, {3, 3}, 0, false},
  };
  const float t = 0.4f;
  float reference = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    registerPhysics(w);
    GameObject& o = w.create("o");
    o.size = {1, 1};
    auto& rb = o.add<Rigidbody2D>();
    o.add<BoxCollider2D>();
    rb.setBodyType(c.type);
    rb.setGravityScale(c.gravityScale);
    rb.setConstraints(c.constraints);
    // The speed is set after the constraints, so it is handed to a body whose axes are already
    // frozen, and the frozen part must not lead to any movement.
    rb.setVelocity(c.velocity);
    w.runSeconds(t);
    float fall = -o.position().y;
    // Zero stands for not measured yet, so the first row sets the reference. Measuring it avoids
    // writing gravity or the solver's rounding into the test.
    if (reference == 0) reference = fall;
    // Guards the comparison below: if nothing fell at all, each product would be zero and the rows
    // would agree for the wrong reason.
    EXPECT_GT(reference, 0.5f);
    EXPECT_NEAR(fall, c.fallFactor * reference, 1e-3f);
    // A free x axis covers 3 units a second for 0.4 s, which is 1.2.
    if (c.xMoves)
      EXPECT_NEAR(o.position().x, 3 * t, 0.05f);
    else
      EXPECT_FLOAT_EQ(o.position().x, 0);
  }
}

TEST_F(PhysicsTest, BallToggleStopsAndStaysFrozen) {
  // Gravity 2 sets it going; gravity 0 with everything frozen stops it where it is; gravity 2
  // again leaves it frozen.
  GameObject& ball = box("ball", {0, 2}, {1, 1}, BodyType::Dynamic);
  Rigidbody2D& rb = body(ball);
  rb.setGravityScale(0);
  world.runSeconds(0.5);
  EXPECT_FLOAT_EQ(ball.position().y, 2);
  rb.setGravityScale(2);
  world.runSeconds(0.3);
  // The height reached while falling is kept as the mark that the frozen ball has to hold. At 9.81
  // and scale 2, 0.3 s of falling is roughly 0.88 units, well past the 1.5 checked next.
  float y = ball.position().y;
  EXPECT_LT(y, 1.5f);
  rb.setGravityScale(0);
  rb.freezeAll();
  // Checked before any step runs: freezing clears the velocity itself and does not wait for the
  // solver.
  EXPECT_EQ(rb.velocity(), (Vec2{0, 0}));
  world.runSeconds(0.5);
  EXPECT_FLOAT_EQ(ball.position().y, y);
  rb.setGravityScale(2);
  world.runSeconds(0.5);
  EXPECT_FLOAT_EQ(ball.position().y, y);
  // Setting constraints replaces the earlier ones, so naming rotation alone releases the position.
  // The gravity scale is still 2, and the ball falls again from rest.
  rb.setConstraints(Constraints::FreezeRotation);
  world.runSeconds(0.2);
  EXPECT_LT(ball.position().y, y - 0.1f);
}

TEST_F(PhysicsTest, TriggerReportsTheEnteringColliderAndBlocksNothing) {
  GameObject& zone = box("zone", {0, -1}, {4, 1});
  // The same box shape turned from a solid one into a zone that reports and does not block. It
  // spans y -1.5 to -0.5, in the ball's path.
  zone.req<BoxCollider2D>().setTrigger(true);
  GameObject& ball = box("ball", {0, 2}, {0.5f, 0.5f}, BodyType::Dynamic);
  world.runSeconds(2);
  ASSERT_EQ(rec(zone).hits.size(), 1u);
  EXPECT_TRUE(rec(zone).hits[0].trigger);
  EXPECT_EQ(rec(zone).hits[0].otherCollider, "ball");
  ASSERT_EQ(rec(ball).hits.size(), 1u);  // the entering side hears the trigger too
  EXPECT_EQ(rec(ball).hits[0].otherCollider, "zone");
  EXPECT_LT(ball.position().y, -3);  // fell through
}

TEST_F(PhysicsTest, TriggerInsideABodyHearsWhatItLandsOn) {
  // A character's zone is a trigger on a grandchild; it belongs to the character's body.
  GameObject& fl = floor();
  GameObject& ch = box("character", {0, 1}, {1, 1}, BodyType::Dynamic);
  // A plain object with neither body nor collider between the two, so finding the zone's body
  // means climbing more than one level.
  GameObject& mid = world.create("figure", &ch);
  // The zone reaches 0.6 below the character's centre and the character's box 0.5. With the
  // character resting at -2, the zone spans -2.6 to -2.4 and so crosses the floor's top at -2.5.
  GameObject& zone = box("zone", {0, -0.5f}, {0.8f, 0.2f}, std::nullopt, &mid);
  zone.req<BoxCollider2D>().setTrigger(true);
  world.runSeconds(2);
  // One hit only: the zone overlaps the character's own box all the time, but colliders of one
  // body do not report each other.
  ASSERT_EQ(rec(zone).hits.size(), 1u);
  EXPECT_TRUE(rec(zone).hits[0].trigger);
  EXPECT_EQ(rec(zone).hits[0].otherCollider, "floor");
  EXPECT_EQ(rec(ch).collisions(), 1);  // its own box on the floor
  EXPECT_NEAR(ch.position().y, -2, 0.05f);
  // The floor hears the character's box and the zone (as a trigger naming the character).
  ASSERT_EQ(rec(fl).hits.size(), 2u);
  // The zone has no body of its own, so both the solid contact and the trigger are put down to the
  // character that carries it.
  for (auto& h : rec(fl).hits) EXPECT_EQ(h.other, "character");
}

TEST_F(PhysicsTest, OtherObjectIsTheBodysObjectOrTheCollidersOwn) {
  struct Case {
    const char* name;
    std::optional<BodyType> parentBody;
    std::optional<BodyType> childBody;
    const char* expectedOther;
  };
  // The nearest body decides: the collider's own object if it has one, otherwise a parent with a
  // body, and with no body at all the collider's object itself.
  const Case cases[] = {
      {"child collider of a body", BodyType::Static, std::nullopt, "parent"},
      {"collider of no body", std::nullopt, std::nullopt, "child"},
      {"child with its own body", BodyType::Static, BodyType::Static, "child"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    registerPhysics(w);
    GameObject& parent = w.create("parent");
    if (c.parentBody) parent.add<Rigidbody2D>().setBodyType(*c.parentBody);
    GameObject& child = w.create("child", &parent);
    child.localPosition = {0, -3, 0};
    child.size = {10, 1};
    if (c.childBody) child.add<Rigidbody2D>().setBodyType(*c.childBody);
    // The shape is on the child in all three cases; only the objects that hold a body change.
    child.add<BoxCollider2D>();
    auto& parentRec = parent.add<Recorder>();
    auto& childRec = child.add<Recorder>();
    GameObject& ball = w.create("ball");
    ball.size = {1, 1};
    ball.add<Rigidbody2D>();
    ball.add<CircleCollider2D>();
    auto& ballRec = ball.add<Recorder>();
    w.runSeconds(2);
    ASSERT_EQ(ballRec.hits.size(), 1u);
    EXPECT_EQ(ballRec.hits[0].other, c.expectedOther);
    EXPECT_EQ(ballRec.hits[0].otherCollider, "child");
    // The collider's own object always hears it; the body's object too when it is another.
    EXPECT_EQ(childRec.hits.size(), 1u);
    // The parent listens only for its own body's contacts. In the other two cases the contact
    // belongs to the child alone and the parent's list stays empty.
    EXPECT_EQ(parentRec.hits.size(), std::string(c.expectedOther) == "parent" ? 1u : 0u);
    EXPECT_EQ(childRec.hits[0].other, "ball");
  }
}

TEST_F(PhysicsTest, IgnoredPairPassesThrough) {
  GameObject& fl = floor();
  GameObject& a = box("a", {-2, 0}, {1, 1}, BodyType::Dynamic);
  GameObject& b = box("b", {2, 0}, {1, 1}, BodyType::Dynamic);
  // Set before the first step, so this pair never touches and no contact is recorded. The crate b
  // on the same floor shows that the floor still holds others up.
  ignoreCollision(firstCollider(a), firstCollider(fl));
  world.runSeconds(1.5);
  EXPECT_LT(a.position().y, -4);
  EXPECT_TRUE(rec(a).hits.empty());
  EXPECT_NEAR(b.position().y, -2, 0.05f);
  ASSERT_EQ(rec(fl).hits.size(), 1u);
  // Ignoring a pair that touches now ends the touch.
  ignoreCollision(firstCollider(b), firstCollider(fl));
  world.runSeconds(1);
  EXPECT_LT(b.position().y, -3);
  // Asked in the opposite order to the call that set it: an ignored pair has no first or second
  // member.
  EXPECT_TRUE(physics().ignored(firstCollider(fl), firstCollider(b)));
  // Still the single hit from b's landing; ending a touch is not reported as a new one.
  EXPECT_EQ(rec(fl).hits.size(), 1u);
}

TEST_F(PhysicsTest, MovingAnObjectByHandMovesItsBody) {
  GameObject& fl = floor();
  GameObject& fig = box("figure", {0, 0}, {1, 1}, BodyType::Dynamic);
  world.runSeconds(1.5);
  ASSERT_EQ(rec(fig).hits.size(), 1u);
  // Lifted by hand: the next touch is a new contact.
  fig.setPosition({6, 1, 0});
  // A single step must already carry the new place over to the body, before falling hides a late
  // update.
  physics().stepOnce();
  EXPECT_NEAR(body(fig).position().x, 6, 1e-4f);
  world.runSeconds(1.5);
  EXPECT_NEAR(fig.position().x, 6, 1e-3f);
  EXPECT_NEAR(fig.position().y, -2, 0.05f);
  EXPECT_EQ(rec(fig).hits.size(), 2u);
  // Re-parenting keeps the world place and the touch: no new contact.
  GameObject& holder = world.create("holder");
  holder.localPosition = {3, 1, 0};
  // A turned and shifted parent changes the figure's local place and angle a great deal while its
  // world place stays put. A check on local values alone would take this for a move.
  holder.localEuler.z = 30;
  fig.setParent(&holder);
  world.runSeconds(0.5);
  EXPECT_NEAR(fig.position().x, 6, 1e-3f);
  EXPECT_EQ(rec(fig).hits.size(), 2u);
  // A moved parent carries the body along.
  holder.localPosition.x += 2;
  world.runSeconds(0.5);
  // The holder went 2 to the right in the world, so the figure goes from 6 to 8, whatever the
  // holder's own angle.
  EXPECT_NEAR(fig.position().x, 8, 0.01f);
  // Moving a floor that belongs to no body moves its shape.
  fl.localPosition.y = -6;
  world.runSeconds(1.5);
  // The floor's centre at -6 puts its top at -5.5, and half the figure's height brings it to -5.
  EXPECT_NEAR(fig.position().y, -5, 0.05f);
  // Three landings in all: the first, the one after being lifted, and the one on the lowered
  // floor. Being carried sideways by the parent added none.
  EXPECT_EQ(rec(fig).hits.size(), 3u);
}

TEST_F(PhysicsTest, AngularVelocityTurnsTheRotation) {
  struct Case {
    const char* name;
    BodyType type;
    Constraints constraints;
    float expectedDeg;
  };
  // 90 degrees a second for half a second give 45. Freezing only the position must leave the turn
  // alone, while freezing everything cancels it, even though the speed is set after the
  // constraints.
  const Case cases[] = {
      {"kinematic", BodyType::Kinematic, Constraints::None, 45},
      {"dynamic held in place", BodyType::Dynamic, Constraints::FreezePosition, 45},
      {"rotation frozen", BodyType::Dynamic, Constraints::FreezeAll, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    registerPhysics(w);
    GameObject& parent = w.create("parent");
    // The parent's own 10 degrees separate local from world angles: the local z has to read 45
    // while the world rotation stands for 55.
    parent.localEuler.z = 10;
    GameObject& o = w.create("pendulum", &parent);
    o.localPosition = {1, 2, 0};
    o.size = {0.2f, 2};
    auto& rb = o.add<Rigidbody2D>();
    o.add<BoxCollider2D>();
    rb.setBodyType(c.type);
    rb.setConstraints(c.constraints);
    rb.setAngularVelocity(90);
    Vec3 start = o.position();
    w.runSeconds(0.5);
    EXPECT_NEAR(o.localEuler.z, c.expectedDeg, 0.05f);
    // rotation() is a quaternion, whose z part for a turn about z is the sine of half the angle.
    // For 55 degrees in the world that is sin 27.5, about 0.462.
    EXPECT_NEAR(o.rotation().z, std::sin((10 + c.expectedDeg) * kDegToRad / 2), 1e-3f);
    EXPECT_NEAR((o.position() - start).xy().length(), 0, 1e-3f);
  }
  // The direction: positive is counter-clockwise, so z grows.
  World w;
  registerPhysics(w);
  GameObject& o = w.create("o");
  auto& rb = o.add<Rigidbody2D>();
  rb.setBodyType(BodyType::Kinematic);
  rb.setAngularVelocity(-90);
  w.runSeconds(0.5);
  EXPECT_NEAR(o.rotation().z, std::sin(-45 * kDegToRad / 2), 1e-3f);
  EXPECT_NEAR(rb.angularVelocity(), -90, 1e-3f);
}

// A floor that records its contacts and, above it, a falling figure whose collider is on its
// child "foot" (a body and its collider on different objects).
struct FigureOverFloor {
  Recorder& floor;
  GameObject& figure;
  Rigidbody2D& body;
  BoxCollider2D& foot;
};
FigureOverFloor figureOverFloor(World& w) {
  GameObject& fl = w.create("floor");
  fl.localPosition = {0, -3, 0};
  fl.size = {20, 1};
  fl.add<BoxCollider2D>();
  auto& floorRec = fl.add<Recorder>();
  GameObject& fig = w.create("figure");
  fig.size = {1, 1};
  // The figure's own object has a body but no collider; the shape is added to the child below, so
  // the two can be switched off separately.
  auto& rb = fig.add<Rigidbody2D>();
  GameObject& foot = w.create("foot", &fig);
  foot.size = {1, 1};
  auto& col = foot.add<BoxCollider2D>();
  return {floorRec, fig, rb, col};
}

TEST_F(PhysicsTest, DeactivatedOrDestroyedObjectsLeaveTheSimulation) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "deactivate");
    World w;
    registerPhysics(w);
    FigureOverFloor scene = figureOverFloor(w);
    auto& floorRec = scene.floor;
    GameObject& fig = scene.figure;
    // Just long enough for the bodies to exist while the figure is still in the air; it has 2
    // units to fall before it touches the floor.
    w.runSeconds(0.2);
    PhysicsSystem& ph = *w.system<PhysicsSystem>();
    // The floor has no Rigidbody2D and still counts as one body; the figure together with its foot
    // is the other.
    ASSERT_EQ(ph.bodyCount(), 2u);
    if (destroy) {
      w.destroy(fig);
      // Destruction needs a step before the body is gone, whereas deactivating takes it out at
      // once; the count below is read without a step in that case.
      w.step();
    } else {
      fig.setActive(false);
    }
    EXPECT_EQ(ph.bodyCount(), 1u);
    w.runSeconds(2);
    // Two seconds would be enough to land, so silence here means that the shape left along with
    // the body.
    EXPECT_TRUE(floorRec.hits.empty());
    // A destroyed figure cannot come back, and its reference must not be used past this point.
    if (destroy) continue;
    fig.setActive(true);
    w.runSeconds(2);
    EXPECT_EQ(ph.bodyCount(), 2u);
    EXPECT_EQ(floorRec.hits.size(), 1u);
    EXPECT_NEAR(fig.position().y, -2, 0.05f);
  }
}

// A body and its colliders leave one by one, in either order, and come back: the body is whole
// again and lands as before (a collider never keeps hold of a body that left).
TEST_F(PhysicsTest, ABodyAndItsCollidersLeaveAndComeBackInAnyOrder) {
  struct Case {
    const char* what;
    bool colliderFirst;  // leaves first
    bool colliderBackFirst;
  };
  const std::vector<Case> cases = {
      {"collider out first, back first", true, true},
      {"collider out first, back last", true, false},
      {"body out first, back first", false, false},
      {"body out first, back last", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    registerPhysics(w);
    FigureOverFloor scene = figureOverFloor(w);
    auto& floorRec = scene.floor;
    GameObject& fig = scene.figure;
    Rigidbody2D& rb = scene.body;
    BoxCollider2D& col = scene.foot;
    // A second collider that is never switched off. The body has to be put together again around a
    // shape that stayed as well as one that left.
    GameObject& hand = w.create("hand", &fig);
    hand.localPosition = {0, 0.5f, 0};
    hand.size = {0.5f, 0.5f};
    hand.add<BoxCollider2D>();
    w.runSeconds(0.1);
    PhysicsSystem& ph = *w.system<PhysicsSystem>();
    ASSERT_EQ(ph.bodyCount(), 2u);
    // The cast gives both branches a common base type, so a single expression can pick either
    // component; without it the conditional has no shared type.
    auto leave = [&](bool collider) { (collider ? static_cast<Component&>(col) : rb).setEnabled(false); };
    auto back = [&](bool collider) { (collider ? static_cast<Component&>(col) : rb).setEnabled(true); };
    leave(c.colliderFirst);
    // A step after each change makes the system deal with every in-between state, such as
    // colliders without their body, instead of seeing only the final one.
    w.step();
    leave(!c.colliderFirst);
    w.step();
    back(c.colliderBackFirst);
    w.step();
    back(!c.colliderBackFirst);
    w.runSeconds(2);
    EXPECT_EQ(ph.bodyCount(), 2u);
    // The changes take a few steps, during which the figure is still in the air, so the one
    // landing is the only contact the floor may hear.
    EXPECT_EQ(floorRec.collisions(), 1);
    EXPECT_NEAR(fig.position().y, -2, 0.05f);
  }
}

TEST_F(PhysicsTest, ContactNeverReachesAnObjectDeactivatedByTheOtherSide) {
  GameObject& fl = floor();
  GameObject& fig = box("figure", {0, 0}, {1, 1}, BodyType::Dynamic);
  // Whichever side hears it first hides the other.
  rec(fl).onHit = [](GameObject& other) { other.setActive(false); };
  // The test does not fix which side is told first. Whichever it is hides the other, so the engine
  // has to check again that the second side is active before telling it.
  rec(fig).onHit = [&](GameObject&) { fl.setActive(false); };
  world.runSeconds(1.5);
  // The sum is checked because the order is open: 1 means the second delivery was dropped, and 2
  // would mean a hidden object was called.
  EXPECT_EQ(rec(fl).hits.size() + rec(fig).hits.size(), 1u);
}

TEST_F(PhysicsTest, FailingHandlerStopsOnlyItself) {
  GameObject& fl = floor();
  GameObject& fig = box("figure", {0, 0}, {1, 1}, BodyType::Dynamic);
  rec(fl).onHit = [](GameObject&) { missing("nothing there"); };
  // A different failure on each side, so that neither the engine's own kind nor a standard
  // exception can end the step or keep the other side from hearing its contact.
  rec(fig).onHit = [](GameObject&) { throw std::runtime_error("broken handler"); };
  world.runSeconds(1.5);
  // The recorder stores the hit before the handler fails, so a count of 1 on both sides shows that
  // both were told, and told once.
  EXPECT_EQ(rec(fl).hits.size(), 1u);
  EXPECT_EQ(rec(fig).hits.size(), 1u);
  EXPECT_NEAR(fig.position().y, -2, 0.05f);
}

TEST_F(PhysicsTest, ReshapingATouchingColliderIsNoNewContact) {
  GameObject& fl = floor();
  GameObject& fig = box("figure", {0, 0}, {1, 1}, BodyType::Dynamic);
  world.runSeconds(1.5);
  ASSERT_EQ(rec(fl).hits.size(), 1u);
  firstCollider(fig).setFriction(0.9f);
  // A new scale changes the shape under a touch that goes on. If that were treated as an old
  // contact ending and a new one starting, the count below would rise.
  fig.localScale = {1.2f, 1, 1};
  world.runSeconds(0.5);
  EXPECT_EQ(rec(fl).hits.size(), 1u);
  // Becoming solid after being a trigger is a new kind of touch.
  firstCollider(fig).setTrigger(true);
  world.runSeconds(0.1);
  // The trigger touch is added to the solid one, although the figure never left the floor.
  EXPECT_EQ(rec(fl).hits.size(), 2u);
  EXPECT_TRUE(rec(fl).hits[1].trigger);
}

TEST_F(PhysicsTest, ShapesFollowRectSizeScaleAndOutline) {
  struct Case {
    const char* name;
    float dropX;
    float landsAt;  // the ball's y, or below -5 when it misses
  };
  // A rect-sized box 4 wide at x in [-2, 2] and, at x in [4, 8], a cup of 10 corners whose
  // inside floor is at y -2 and whose rims reach y 0.
  GameObject& plate = world.create("plate");
  plate.localPosition = {0, -3, 0};
  plate.size = {2, 1};
  plate.localScale = {2, 1, 1};
  // The plate's rect is 2 wide and its scale 2. A ball dropped at x 1.7 reaches in to 1.45, so it
  // would miss a box that ignored the scale and ended at 1.
  plate.add<BoxCollider2D>();
  GameObject& cup = world.create("cup");
  cup.localPosition = {6, -3, 0};
  // The numbers are x and y in turn, 20 of them for 10 corners. The outline is hollow and has more
  // corners than the eight Box2D allows in one convex polygon, so a single polygon could not stand
  // for it.
  cup.add<PolygonCollider2D>().setPoints(
      {-2, 0, 2, 0, 2, 3, 1.5f, 3, 1.5f, 1, 0, 1, -1.5f, 1, -1.5f, 3, -2, 3, -2, 1.5f});
  // The ball's radius of 0.25 is added to each surface: -2.5 gives -2.25 on the box, -2 gives
  // -1.75 in the cup, and 0 gives 0.25 on the rim, which runs from x 4 to 4.5. At 2.4 the ball
  // passes between the box's end at 2 and the cup's side at 4.
  const Case cases[] = {
      {"on the scaled box", 1.7f, -2.25f},
      {"beside the box", 2.4f, -6},
      {"into the cup", 6, -1.75f},
      {"on the cup's rim", 4.25f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& ball = world.create("ball");
    ball.localPosition = {c.dropX, 2, 0};
    ball.add<Rigidbody2D>();
    ball.add<CircleCollider2D>().setRadius(0.25f);
    world.runSeconds(2);
    if (c.landsAt < -5)
      EXPECT_LT(ball.position().y, -5);
    else
      EXPECT_NEAR(ball.position().y, c.landsAt, 0.05f);
    // Takes the ball out before the next one falls, so no ball lands on an earlier one.
    ball.setActive(false);
  }
}

TEST_F(PhysicsTest, CopyGetsItsOwnBodyWithTheSettings) {
  // Kinematic, so the original stays where it is and any movement seen later belongs to the copy.
  GameObject& tmpl = box("prop", {0, 0}, {1, 1}, BodyType::Kinematic);
  body(tmpl).setGravityScale(0.5f);
  body(tmpl).setConstraints(Constraints::FreezeRotation);
  tmpl.req<BoxCollider2D>().setSize({0.5f, 2});
  world.runSeconds(0.1);
  size_t before = physics().bodyCount();
  GameObject& copy = world.instantiate(tmpl, {5, 0, 0});
  Rigidbody2D& rb = body(copy);
  EXPECT_NE(&rb, &body(tmpl));
  EXPECT_EQ(rb.bodyType(), BodyType::Kinematic);
  EXPECT_FLOAT_EQ(rb.gravityScale(), 0.5f);
  EXPECT_EQ(rb.constraints(), Constraints::FreezeRotation);
  EXPECT_EQ(copy.req<BoxCollider2D>().size(), (Vec2{0.5f, 2}));
  world.runSeconds(0.1);
  // Exactly one more body, so the copy neither shares the original's nor makes two.
  EXPECT_EQ(physics().bodyCount(), before + 1);
  EXPECT_NEAR(rb.position().x, 5, 1e-5f);
  // The type is changed on the copy alone. The copy then falls and the original stays at 0, which
  // could not happen if they shared a body.
  rb.setBodyType(BodyType::Dynamic);
  world.runSeconds(0.3);
  EXPECT_LT(copy.position().y, -0.1f);
  EXPECT_FLOAT_EQ(tmpl.position().y, 0);
}

// Reading a body's fields (a dump, a copy) sees the motion it has now.
TEST_F(PhysicsTest, ACopyAndADumpSeeTheBodysLiveSpin) {
  GameObject& wheel = box("wheel", {0, 0}, {1, 1}, BodyType::Dynamic);
  body(wheel).setGravityScale(0);
  // A short run first, so the spin is given to a body that is already being simulated.
  world.runSeconds(0.05);
  body(wheel).setAngularVelocity(90);
  world.runSeconds(0.2);
  // Held still for a moment and let go: the simulation, not the last value set, has its spin.
  body(wheel).freezeAll();
  // Time has to pass while frozen for the simulation to lose the spin. Releasing the body
  // afterwards must not bring back the 90 set earlier.
  world.runSeconds(0.05);
  body(wheel).setConstraints(Constraints::None);
  world.runSeconds(0.05);
  struct Reader : FieldVisitor {
    using FieldVisitor::field;
    // -1 lies outside the tolerance around 0, so the check below also fails if the visitor never
    // meets the field.
    float spin = -1;
    // Overriding one overload would hide the others of the same name; the using declaration above
    // keeps them visible.
    void field(const char* n, float& v) override {
      if (std::string(n) == "angularVelocity") spin = v;
    }
  } reader;
  body(wheel).fields(reader);
  EXPECT_NEAR(body(wheel).angularVelocity(), 0, 0.5f);
  EXPECT_NEAR(reader.spin, 0, 0.5f);
  GameObject& copy = world.instantiate(wheel, {3, 0, 0});
  world.runSeconds(0.1);
  EXPECT_NEAR(body(copy).angularVelocity(), 0, 0.5f);
}

TEST_F(PhysicsTest, SceneDataSetsTheFields) {
  auto dir = std::filesystem::temp_directory_path() / "ls_physics_test";
  std::filesystem::create_directories(dir);
  auto path = (dir / "scene.json").string();
  // The file gives both ways a collider gets its shape, by numbers and by outline, along with the
  // freeze switches, which arrive as separate booleans and must end up in one set of constraints.
  std::ofstream(path) << R"({"scene": "S", "objects": [
    {"name": "ball", "id": "ball", "position": [0, 1], "size": [1, 1], "components": [
      {"type": "Rigidbody2D", "bodyType": "kinematic", "gravityScale": 2, "freezePositionX": true,
       "freezeRotation": true, "angularVelocity": 30, "mass": 3},
      {"type": "CircleCollider2D", "radius": 0.4, "isTrigger": true, "offset": [0.1, 0],
       "friction": 0.1, "bounciness": 0.8}]},
    {"name": "floor", "components": [{"type": "BoxCollider2D", "size": [4, 1]},
                                     {"type": "PolygonCollider2D", "points": [0, 0, 1, 0, 0, 1]}]}]})";
  world.addSceneFromFile(path);
  GameObject* ball = world.find("ball");
  ASSERT_NE(ball, nullptr);
  Rigidbody2D& rb = body(*ball);
  EXPECT_EQ(rb.bodyType(), BodyType::Kinematic);
  EXPECT_FLOAT_EQ(rb.gravityScale(), 2);
  EXPECT_EQ(rb.constraints(), Constraints::FreezePositionX | Constraints::FreezeRotation);
  EXPECT_FLOAT_EQ(rb.angularVelocity(), 30);
  auto& circle = ball->req<CircleCollider2D>();
  EXPECT_FLOAT_EQ(circle.radius(), 0.4f);
  EXPECT_TRUE(circle.isTrigger());
  EXPECT_EQ(circle.offset(), (Vec2{0.1f, 0}));
  EXPECT_FLOAT_EQ(circle.friction(), 0.1f);
  EXPECT_FLOAT_EQ(circle.bounciness(), 0.8f);
  EXPECT_EQ(&firstCollider(*ball), &circle);
  GameObject* fl = world.find("floor");
  ASSERT_NE(fl, nullptr);
  EXPECT_EQ(fl->req<BoxCollider2D>().size(), (Vec2{4, 1}));
  // The points are kept as a flat list of numbers, so a triangle has 6 entries and not 3.
  EXPECT_EQ(fl->req<PolygonCollider2D>().points().size(), 6u);
  EXPECT_THROW(firstCollider(world.create("bare")), Missing);
  world.runSeconds(0.5);
  // 30 degrees a second for half a second give 15. The scene also freezes rotation, but that does
  // not hold back a kinematic body, which turns by its set speed.
  EXPECT_NEAR(ball->localEuler.z, 15, 0.01f);
  std::filesystem::remove_all(dir);
}

// Values no scene should hold never reach Box2D's own checks, which would stop the program,
// nor leave a body at infinity, where it would take the floor away from every other body:
// forces and speeds are held to what the solver's sums hold, a body put out of the world
// starts at its edge, a shape too large or too far touches nothing (said once in the log).
TEST_F(PhysicsTest, HugeValuesNeverStopTheGame) {
  struct Case {
    const char* what;
    std::function<void(GameObject&)> set;
    // Text the single logged error must contain. With null the log is not checked, only that the
    // ball stays finite and the world goes on.
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a huge gravity scale", [](GameObject& o) { body(o).setGravityScale(3e38f); }, nullptr},
      {"a tiny mass",
       [](GameObject& o) {
         body(o).setMass(1e-38f);
         // Together with the tiny mass this tries a huge speed on a body that almost nothing can
         // slow down.
         body(o).setVelocity({0, -1e30f});
       },
       nullptr},
      {"an infinite velocity",
       [](GameObject& o) {
         body(o).setVelocity({INFINITY, 0});
       },
       nullptr},
      {"a huge box",
       [](GameObject& o) {
         o.size = {1e30f, 1e30f};
       },
       "is larger or farther away than 100000 units"},
      {"a huge scale",
       [](GameObject& o) {
         o.localScale = {1e20f, 1e20f, 1};
       },
       "is larger or farther away"},
      // A body put out of the world starts at its edge (or its centre, for no number at all).
      {"far away",
       [](GameObject& o) {
         o.localPosition = {1e37f, -1e37f, 0};
       },
       nullptr},
      {"not a number",
       [](GameObject& o) {
         o.localPosition = {NAN, 0, 0};
       },
       nullptr},
      {"a collider far from its body",
       [](GameObject& o) {
         // The ball's own box is switched off, so the arm's distant shape is the only one left to
         // complain about.
         o.get<BoxCollider2D>()->setEnabled(false);
         GameObject& arm = o.world().create("arm", &o);
         arm.localPosition = {1e37f, 0, 0};
         arm.size = {1, 1};
         arm.add<BoxCollider2D>();
       },
       "is larger or farther away"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    registerPhysics(w);
    std::vector<std::string> errors;
    // The sink holds a reference to the list above, so it has to be removed before that list goes
    // out of scope at the end of the case.
    int sink = log::addSink([&](log::Level l, const std::string& t) {
      if (l == log::Level::Error) errors.push_back(t);
    });
    log::setEcho(false);
    GameObject& fl = w.create("floor");
    fl.localPosition = {0, -3, 0};
    fl.size = {20, 1};
    fl.add<BoxCollider2D>();
    GameObject& ball = w.create("Ball");
    ball.size = {1, 1};
    ball.add<Rigidbody2D>();
    ball.add<BoxCollider2D>();
    c.set(ball);
    // 120 frames are two seconds, so a complaint repeated at each step would fill the list and
    // fail the check for a single message.
    w.runFrames(120);
    log::setEcho(true);
    log::removeSink(sink);
    EXPECT_TRUE(std::isfinite(ball.position().x) && std::isfinite(ball.position().y));
    if (c.says) {
      ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
      // The message has to name the object that holds the shape, which is the arm in the last case
      // and the ball in the others.
      EXPECT_TRUE(errors[0].find("\"Ball\"") != std::string::npos || errors[0].find("\"arm\"") != std::string::npos)
          << errors[0];
      EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
    // The rest of the world plays on.
    GameObject& other = w.create("Other");
    other.localPosition = {5, 0, 0};
    other.size = {1, 1};
    other.add<Rigidbody2D>();
    other.add<BoxCollider2D>();
    w.runSeconds(2);
    // The floor reaches from x -10 to 10, so a body at x 5 lands on it at -2, unless the bad value
    // damaged the floor or the solver.
    EXPECT_NEAR(other.position().y, -2, 0.05f) << ::testing::PrintToString(errors);
  }
}

}  // namespace

namespace {

// A figure like a child's: a narrow block, dropped from above or let go where it is.
struct Drop : PhysicsTest {
  GameObject& figure(Vec2 at) {
    GameObject& o = world.create("figure");
    o.localPosition = {at.x, at.y, 0};
    auto& rb = o.add<Rigidbody2D>();
    rb.setGravityScale(2);
    rb.setConstraints(Constraints::FreezeRotation);
    // The size is set on the collider, since the object has no rect. At 0.3 high the figure's
    // bottom is 0.15 below its centre, the offset used in the checks.
    o.add<BoxCollider2D>().setSize({0.12f, 0.3f});
    o.add<Recorder>();
    return o;
  }
  GameObject& trough(Vec2 at, float width, int hollows, float floorWidth) {
    GameObject& o = world.create("trough");
    o.localPosition = {at.x, at.y, 0};
    // The shape is described through plain fields, filled in right after the component is added
    // and before any step runs.
    auto& t = o.add<TroughCollider2D>();
    t.width = width;
    t.hollows = hollows;
    t.floor = floorWidth;
    o.add<Recorder>();
    return o;
  }
};

}  // namespace

TEST_F(Drop, ATroughSettlesWhatLandsOnItsWallsInAHollow) {
  floor();
  struct Case {
    int hollows;
    float floorWidth;
    std::vector<float> xs;      // where it is let go
    std::vector<float> settle;  // the hollow centres it may end in
  };
  // A trough 2 wide is split evenly: one hollow has its centre at 0, two are 1 wide each with
  // centres at -0.5 and 0.5. The starting places include spots near the outer ends and off to the
  // side of a hollow's centre.
  const Case cases[] = {
      {1, 0.2f, {-0.9f, -0.5f, 0, 0.3f, 0.9f}, {0}},
      {2, 0.2f, {-0.9f, -0.4f, 0.4f, 0.9f}, {-0.5f, 0.5f}},
  };
  for (const Case& c : cases)
    for (float x : c.xs)
      for (float height : {0.2f, 3.f}) {
        SCOPED_TRACE(std::to_string(c.hollows) + " hollows, x " + std::to_string(x) + ", from " +
                     std::to_string(height));
        GameObject& t = trough({0, -1}, 2.f, c.hollows, c.floorWidth);
        // The figure starts above the trough's base at y -1: a height of 0.2 gives y 1.2 and a
        // height of 3 gives y 4, so slow and fast landings are both tried.
        GameObject& f = figure({x, -1 + height + 2});
        world.runSeconds(2);
        // Starts larger than any distance that can occur here; the loop keeps the distance to the
        // closest hollow, since either one is a fair end.
        float nearest = 1e9f;
        for (float s : c.settle) nearest = std::min(nearest, std::fabs(f.position().x - s));
        EXPECT_LT(nearest, c.floorWidth / 2) << "at " << f.position().x;
        // Subtracting half the figure's height gives its bottom, which has to be at the trough's
        // own y of -1. The outer floor at -2.5 is far below, so a figure that slipped out would
        // fail here.
        EXPECT_NEAR(f.position().y - 0.15f, -1, 0.03f) << "on the floor of the hollow";
        EXPECT_LT(body(f).velocity().length(), 0.05f);
        EXPECT_EQ(rec(f).collisions(), 1) << "one contact with the trough, none with the floor";
        world.destroy(f);
        world.destroy(t);
        // Lets the destroyed pair leave the simulation, so the next figure does not meet the old
        // trough.
        world.runSeconds(0.1);
      }
}

TEST_F(Drop, LetGoInsideSomethingItRestsOnTop) {
  box("block", {0, 0}, {2, 1});
  box("low", {3, -0.75f}, {2, 0.5f});
  box("stacked", {3, -0.25f}, {2, 0.5f});  // right on top of "low"
  body(box("prop", {-3, 0}, {2, 1}, BodyType::Dynamic)).setGravityScale(0);
  GameObject& ignored = box("ignored", {6, 0}, {2, 1});
  // A step is needed for the shapes to be in the simulation before a figure asks what it is inside
  // of.
  physics().stepOnce();
  struct Case {
    Vec2 at;
    float bottom;  // where the figure's bottom ends
    const char* what;
  };
  // The second row is the telling one: out of the lower block the figure would be at -0.5 and
  // inside the upper one, so the lift has to go on to 0. In the rows left alone the bottom is
  // simply the starting y less 0.15.
  const Case cases[] = {
      {{0, -0.3f}, 0.5f, "inside a block: onto its top"},
      {{3, -0.9f}, 0.f, "inside two stacked: onto the upper one"},
      {{-3, 0}, -0.15f, "inside something that moves by itself: left where it is"},
      {{0, 2}, 2 - 0.15f, "in the clear: left where it is"},
      {{6, 0}, -0.15f, "inside a shape it ignores: left where it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& f = figure(c.at);
    ignoreCollision(firstCollider(f), firstCollider(ignored));
    // Called straight after the figure is made, with no step in between, so falling cannot affect
    // the result and the lift has to act at once.
    body(f).liftClear();
    EXPECT_NEAR(f.position().y - 0.15f, c.bottom, 2e-3f);
    // The lift has to set both places, or the next step would take the difference for a move by
    // hand.
    EXPECT_NEAR(body(f).position().y, f.position().y, 1e-5f);
    world.destroy(f);
    world.runSeconds(0.05);
  }
}

namespace {

// An item the hand moves, past a post, with or without swept moves.
struct Swept : PhysicsTest {
  Recorder* post = nullptr;
  GameObject* item = nullptr;
  Swept() {
    GameObject& p = box("post", {0, 0}, {0.2f, 2}, BodyType::Kinematic);
    post = &rec(p);
    item = &box("item", {-5, 0}, {1, 1}, BodyType::Dynamic);
    body(*item).setGravityScale(0);
    body(*item).setConstraints(Constraints::FreezeAll);
    world.runSeconds(0.1);
  }
};

}  // namespace

TEST_F(Swept, AQuickMoveBeginsTheContactsPassedBetweenSteps) {
  struct Case {
    bool swept;
    float to;  // where the hand puts it, from x = -5, in one jump
    int hits;  // contacts the post hears
    const char* what;
  };
  // The item is 1 wide. At -3 its front edge is at -2.5, well short of the post. At 5 it is clear
  // on the other side, so neither end of that jump overlaps the post and only the way between can
  // tell.
  const Case cases[] = {
      {true, 5, 1, "over the post and past it: the way is swept"},
      {false, 5, 0, "not swept: jumped over, nothing"},
      {true, 0, 1, "ends on the post: one contact, from the step"},
      {true, -3, 0, "stops short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sweeping is off for the way back to -5; otherwise the return from 5 would pass the post and
    // count as a contact. The run and the clearing that follow drop what an overlap at 0 may have
    // left.
    body(*item).setSweptMoves(false);
    item->setPosition({-5, 0, 0});
    world.runSeconds(0.1);
    post->hits.clear();
    body(*item).setSweptMoves(c.swept);
    item->setPosition({c.to, 0, 0});
    world.runSeconds(0.1);
    EXPECT_EQ(post->collisions(), c.hits);
  }
}

TEST_F(Swept, SwitchedOffBeforeAStepAPendingMoveIsSweptToItsEnd) {
  // Let go on the post and sent home in the same frame: the post still hears it.
  body(*item).setSweptMoves(true);
  item->setPosition({0, 0, 0});
  // Turning it off has to deal with the way from -5 to 0 that is still waiting. The next line puts
  // the item back before any step, so the step itself finds it far from the post.
  body(*item).setSweptMoves(false);
  item->setPosition({-5, 0, 0});
  world.runSeconds(0.1);
  EXPECT_EQ(post->collisions(), 1);
}

TEST_F(PhysicsTest, AColliderThatDoesNotPushIsTouchedButMovesNothing) {
  GameObject& body = box("body", {0, 0}, {1, 2});  // a figure's body, still
  // The shape stays solid in kind, and contacts are still reported as collisions, but it exerts no
  // push. This differs from a trigger, which the checks below tell apart.
  firstCollider(body).setPushes(false);
  GameObject& prop = box("prop", {0, 3}, {1, 1}, BodyType::Dynamic);
  world.runSeconds(1.5);
  ASSERT_EQ(rec(prop).hits.size(), 1u);
  EXPECT_EQ(rec(prop).hits[0].other, "body");
  EXPECT_FALSE(rec(prop).hits[0].trigger) << "a collision, not a trigger";
  EXPECT_EQ(rec(body).collisions(), 1);
  // The body's bottom is at y -1, so a prop below -2 has gone all the way through and is not
  // merely sunk into it.
  EXPECT_LT(prop.position().y, -2) << "it fell through";
}

namespace {

// Two copies of a scene with a floor and three piles of crates on it, asleep: in one the piles
// freeze (leave the step while nothing comes near), in the other they never do. Whatever
// happens to them, the frozen copy has to go on as the other one does.
struct Piles {
  World world;
  GameObject* floor = nullptr;
  std::vector<GameObject*> crates;
  explicit Piles(bool freezing) {
    registerPhysics(world);
    world.registry().add<Recorder>();
    // The first argument is what separates the two copies: with 0 the sleeping crates freeze, with
    // the largest size they stay in the step. It is set before any object exists, so both copies
    // share the same history otherwise.
    physics().setFreezing(freezing ? 0 : SIZE_MAX, 0.5f);
    floor = &make("floor", {0, -3}, {20, 1}, false);
    // Three columns at x -3, 0 and 3, four crates high, from y -2.25 up to -0.75. The remainder is
    // the column and the quotient the row: crate 1 is at the bottom of the middle pile, 4 and 7
    // above it, and 10 on top.
    for (int i = 0; i < 12; ++i)
      crates.push_back(&make("crate",
                             {-3.f + 3.f * static_cast<float>(i % 3), -2.25f + 0.5f * static_cast<float>(i / 3)},
                             {0.5f, 0.5f}, true));
    world.runSeconds(3);
  }
  PhysicsSystem& physics() { return *world.system<PhysicsSystem>(); }
  GameObject& make(const std::string& name, Vec2 pos, Vec2 size, bool dynamic) {
    GameObject& o = world.create(name);
    o.localPosition = {pos.x, pos.y, 0};
    o.size = size;
    if (dynamic) o.add<Rigidbody2D>();
    o.add<BoxCollider2D>();
    o.add<Recorder>();
    return o;
  }
  int contactsHeard() const {
    int n = 0;
    for (GameObject* c : crates)
      if (c->activeInHierarchy()) n += c->req<Recorder>().collisions();
    return n;
  }
};

}  // namespace

TEST(FrozenPiles, AFrozenPileThawsWhenAnythingReachesItAndGoesOnAsOneNeverFrozen) {
  // Each case acts on both copies in the same way. The flags say what the unfrozen copy is
  // expected to show, so they check the case itself as well as the freezing.
  struct Case {
    const char* name;
    std::function<void(Piles&)> act;
    bool moves;  // the pile is knocked, not only woken
    bool quiet;  // and no contact begins on it
  };
  const Case cases[] = {
      {"a crate falls on it",
       [](Piles& p) {
         // Falls on the left pile, whose top is at -0.5. It is not in the list of crates, so
         // neither its own movement nor the contacts it hears are counted.
         p.make("dropped", {-3.1f, 1.5f}, {0.5f, 0.5f}, true);
       },
       false, false},
      {"a ball rolls into it from the side",
       [](Piles& p) {
         // At y -2.25 the ball is level with the bottom row and meets the left pile's lowest
         // crate.
         GameObject& ball = p.make("ball", {-6, -2.25f}, {0.4f, 0.4f}, true);
         ball.req<Rigidbody2D>().setGravityScale(0);
         ball.req<Rigidbody2D>().setVelocity({4, 0});
       },
       true, false},
      {"game code moves one of its crates", [](Piles& p) { p.crates[10]->localPosition.x += 0.4f; }, true, false},
      {"game code gives one of its crates a push",
       [](Piles& p) {
         p.crates[7]->req<Rigidbody2D>().setVelocity({2, 3});
       },
       true, false},
      {"game code makes one of its crates larger",
       [](Piles& p) {
         // 0.8 is 0.5 times 1.6, so this case and the scaled one ask for the same larger crate in
         // two ways.
         p.crates[4]->size = {0.8f, 0.8f};
       },
       true, false},
      {"game code scales one of its crates up",
       [](Piles& p) {
         p.crates[4]->localScale = {1.6f, 1.6f, 1};
       },
       true, false},
      {"one of its crates given a parent elsewhere",
       [](Piles& p) {
         GameObject& tray = p.world.create("tray");
         tray.localPosition = {3, 1, 0};
         // Crate 9 tops the left pile at about local (-3, -0.75). Under the tray at (3, 1) that
         // becomes world (0, 0.25), above the middle pile, so it leaves one pile and drops onto
         // another.
         p.crates[9]->setParent(&tray, false);
       },
       true, false},
      {"one of its crates hidden, moved and shown",
       [](Piles& p) {
         p.crates[6]->setActive(false);
         p.physics().stepOnce();
         p.crates[6]->localPosition.x += 1;
         p.crates[6]->setActive(true);
       },
       true, false},
      {"its ground is removed", [](Piles& p) { p.floor->setActive(false); }, true, false},
      {"its ground is moved away", [](Piles& p) { p.floor->localPosition.x += 30; }, true, false},
      {"one of its crates is removed", [](Piles& p) { p.crates[1]->setActive(false); }, true, false},
      {"gravity turns sideways",
       [](Piles& p) {
         p.physics().setGravity({-9.81f, 0});
       },
       true, false},
      {"game code wakes one but leaves it where it is",
       [](Piles& p) {
         // A speed of zero counts as an act that wakes the crate, yet gives it nothing to move
         // with. The thawed pile must stay put and begin no contact.
         p.crates[5]->req<Rigidbody2D>().setVelocity({0, 0});
       },
       false, true},
      {"a prop flies past high above",
       [](Piles& p) {
         // Passes more than 3 units above the piles, which end at -0.5, and covers 45 units in the
         // 1.5 s, so it crosses over all three without coming near.
         GameObject& ball = p.make("ball", {-8, 3}, {0.4f, 0.4f}, true);
         ball.req<Rigidbody2D>().setGravityScale(0);
         ball.req<Rigidbody2D>().setVelocity({30, 0});
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Piles frozen(true), plain(false);
    // Both starting states are asserted: without a fully frozen copy and a wholly unfrozen one the
    // comparison would prove nothing.
    ASSERT_EQ(frozen.physics().frozenBodyCount(), frozen.crates.size());
    ASSERT_EQ(plain.physics().frozenBodyCount(), 0u);
    for (size_t i = 0; i < frozen.crates.size(); ++i) {
      ASSERT_TRUE(frozen.crates[i]->req<Rigidbody2D>().sleeping());
      // Exact equality is right here, since both copies settled through the same steps and
      // freezing must not shift a crate or change the mass it reports.
      EXPECT_EQ(frozen.crates[i]->position(), plain.crates[i]->position());
      EXPECT_EQ(frozen.crates[i]->req<Rigidbody2D>().mass(), plain.crates[i]->req<Rigidbody2D>().mass());
    }
    std::vector<Vec3> before;
    // Places are taken from the unfrozen copy, which serves as the measure for how far the act
    // itself moves things.
    for (GameObject* o : plain.crates) before.push_back(o->position());
    int heard = frozen.contactsHeard();
    ASSERT_EQ(heard, plain.contactsHeard());
    for (Piles* p : {&frozen, &plain}) {
      c.act(*p);
      p->world.runSeconds(1.5f);
    }
    float knocked = 0;
    for (size_t i = 0; i < frozen.crates.size(); ++i) {
      // A crate hidden by the act has no place worth comparing, and its distance must not count as
      // a knock.
      if (!plain.crates[i]->activeInHierarchy()) continue;
      Vec3 a = frozen.crates[i]->position(), b = plain.crates[i]->position();
      EXPECT_NEAR(a.x, b.x, 0.05f) << "crate " << i;
      EXPECT_NEAR(a.y, b.y, 0.05f) << "crate " << i;
      EXPECT_NEAR(frozen.crates[i]->rotationZ(), plain.crates[i]->rotationZ(), 3.f) << "crate " << i;
      // Keeps the largest distance a crate moved in the unfrozen copy, leaving out z.
      knocked = std::max(knocked, (b - before[i]).xy().length());
    }
    // Checks that the act did what its row claims. A knock that moved nothing would let the frozen
    // copy pass without ever being put to the test.
    EXPECT_EQ(knocked > 0.05f, c.moves) << knocked;
    // The crates resting on each other were touching all along: no contact begins again.
    EXPECT_EQ(frozen.contactsHeard(), plain.contactsHeard());
    if (c.quiet) {
      // Compared with the count from before the act, since both copies could agree and still have
      // begun contacts again on waking.
      EXPECT_EQ(frozen.contactsHeard(), heard);
    }
  }
}
