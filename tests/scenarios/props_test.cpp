// Props acting on contact, food and drink: glasses at the machines and the children, cones at
// the ice-cream machine and the mouths, fast food, food for the plate, and the drag steps every
// prop shares. A small room of props is laid over the real corridor (which keeps the count of
// ice creams) and played through the pointer.
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"
#include "game/actors/CorridorState.h"
#include "play.h"

namespace {

using game::ApplicatorListener;
using play::Sounds;

const std::string kProps = std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/props/Props.json";
constexpr float kFaintAlpha = 5.f / 255.f;

std::string pointer(const char* verb, eng::Vec2 world) {
  eng::Vec2 s = eng::worldToScreen(world);
  return std::string(verb) + " " + std::to_string(s.x) + " " + std::to_string(s.y);
}

// A finger presses on the object and moves through the given world points, ten steps a leg.
void drag(play::Game& g, eng::GameObject& what, std::initializer_list<eng::Vec2> via) { g.dragVia(what, via); }

struct PropsRoom : play::Fixture {
  explicit PropsRoom(play::Game& game) : Fixture(game, kProps) {}
  ApplicatorListener& prop(eng::GameObject& p) { return p.req<ApplicatorListener>(); }
  // The props of this room with a tag, in hierarchy order.
  std::vector<eng::GameObject*> tagged(const std::string& tag) {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* p : g.world().findWithTag(tag))
      if (p->scene() == fx) out.push_back(p);
    return out;
  }
  void drag(eng::GameObject& prop, std::initializer_list<eng::Vec2> via) { ::drag(g, prop, via); }
  // Onto a target from just below it, so the way there touches nothing else.
  void dragTo(eng::GameObject& prop, eng::GameObject& target) {
    eng::Vec2 t = target.position().xy();
    drag(prop, {t - eng::Vec2{0, 1.6f}, t});
  }
  bool pouring(const std::string& machine) { return o(machine).child(0).req<eng::ParticleSystem>().isPlaying(); }
  std::vector<bool> drinks(eng::GameObject& glass) {
    return {glass.child(0).activeSelf(), glass.child(1).activeSelf(), glass.child(2).activeSelf()};
  }
  // The mouth meets the prop where it is, as when a child is put down with its face on it.
  void mouthOnto(eng::GameObject& food) {
    eng::GameObject& kid = o("kid");
    eng::Vec3 lips = o("lips").position();
    eng::Vec3 p = food.position();
    kid.setPosition(kid.position() + eng::Vec3{p.x - lips.x, p.y - lips.y, 0});
    g.run("frames 2");
  }
};

struct Props : ::testing::Test {
  play::Game g{"SchoolCorridorScene"};
  PropsRoom r{g};
  int coneCount() { return game::CorridorState::current().coneCount; }
};

TEST_F(Props, AGlassFillsAtTheTapIsDrunkByAChildAndFillsAgain) {
  eng::GameObject& glass = r.o("glass");
  r.dragTo(glass, r.o("tap"));
  EXPECT_EQ(glass.tag, "waterglass");
  EXPECT_EQ(r.drinks(glass), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(r.pouring("tap"));
  EXPECT_EQ(r.prop(glass).obj.get(), &r.o("tap"));
  g.run("wait 2.6");
  EXPECT_TRUE(r.pouring("tap"));
  g.run("wait 0.6");
  EXPECT_FALSE(r.pouring("tap"));  // three seconds after the fill

  r.dragTo(glass, r.o("kid"));
  EXPECT_EQ(glass.tag, "glass");
  EXPECT_EQ(r.drinks(glass), (std::vector<bool>{false, false, false}));
  r.dragTo(glass, r.o("kid"));  // an empty glass at a child does nothing
  EXPECT_EQ(glass.tag, "glass");

  r.dragTo(glass, r.o("tap"));
  EXPECT_EQ(glass.tag, "waterglass");
  EXPECT_TRUE(glass.child(0).activeSelf());
  EXPECT_EQ(g.sounds(), Sounds{});  // nothing here makes a sound
}

TEST_F(Props, AFilledGlassDoesNotFillAgain) {
  eng::GameObject& glass = r.o("glass");
  r.dragTo(glass, r.o("orange"));
  ASSERT_EQ(glass.tag, "orangejuiceglass");
  g.run("wait 3.5");
  r.dragTo(glass, r.o("tap"));
  EXPECT_EQ(glass.tag, "orangejuiceglass");
  EXPECT_EQ(r.drinks(glass), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(r.pouring("tap"));
}

TEST_F(Props, EachMachinePoursItsOwnDrinkAndEachDrinkIsDrunkEmpty) {
  struct Case {
    const char* machine;
    int child;
    const char* tag;
  };
  eng::GameObject& glass = r.o("glass");
  auto& listener = r.prop(glass);
  auto touch = [&](eng::GameObject& other) {
    eng::Collision2D c;
    c.other = &other;
    listener.onCollisionEnter2D(c);
  };
  for (Case c : {Case{"tap", 0, "waterglass"}, Case{"tap1", 0, "waterglass"}, Case{"green", 1, "grenjuiceglass"},
                 Case{"orange", 2, "orangejuiceglass"}}) {
    SCOPED_TRACE(c.machine);
    touch(r.o(c.machine));
    EXPECT_EQ(glass.tag, c.tag);
    std::vector<bool> want{false, false, false};
    want[c.child] = true;
    EXPECT_EQ(r.drinks(glass), want);
    EXPECT_TRUE(r.pouring(c.machine));
    EXPECT_EQ(listener.obj.get(), &r.o(c.machine));
    touch(r.o("kid"));
    EXPECT_EQ(glass.tag, "glass");
    EXPECT_EQ(r.drinks(glass), (std::vector<bool>{false, false, false}));
  }
}

TEST_F(Props, AMachineStopsThreeSecondsAfterItsOwnFillWhateverTheGlassDoesMeanwhile) {
  eng::GameObject& glass = r.o("glass");
  r.dragTo(glass, r.o("tap"));
  r.dragTo(glass, r.o("kid"));
  r.dragTo(glass, r.o("green"));  // about a second later, at another machine
  ASSERT_EQ(glass.tag, "grenjuiceglass");
  g.run("wait 2.4");
  EXPECT_FALSE(r.pouring("tap"));
  EXPECT_TRUE(r.pouring("green"));
  g.run("wait 1");
  EXPECT_FALSE(r.pouring("green"));
}

// Serves the cone waiting at the stand and puts it down on the floor at x.
eng::GameObject& serve(PropsRoom& r, float x) {
  auto waiting = r.tagged("cone");
  EXPECT_EQ(waiting.size(), 1u);
  eng::GameObject& cone = *waiting.at(0);
  r.drag(cone, {r.o("iceCream").position().xy(), {x, 2.5f}});
  r.g.run("wait 1");
  return cone;
}

TEST_F(Props, FiveIceCreamsAreOutAtMostAndEatingOneLetsAnotherBeServed) {
  eng::GameObject& stand = r.o("stand");
  const float spots[] = {-9.3f, -7.7f, -4.8f, 1.0f, 1.8f};
  std::vector<eng::GameObject*> served;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    eng::GameObject& cone = serve(r, spots[i]);
    served.push_back(&cone);
    EXPECT_EQ(cone.tag, "conewithicecream");
    EXPECT_TRUE(cone.child(0).activeSelf());
    EXPECT_EQ(coneCount(), i + 1);
    // A faint empty cone waits at the stand, frozen there.
    auto waiting = r.tagged("cone");
    ASSERT_EQ(waiting.size(), 1u);
    eng::GameObject& copy = *waiting[0];
    EXPECT_EQ(copy.parent(), &stand);
    EXPECT_NEAR(copy.position().x, stand.position().x, 1e-4);
    EXPECT_NEAR(copy.position().y, stand.position().y, 1e-4);
    EXPECT_FLOAT_EQ(copy.localScale.x, 1.f);
    EXPECT_FLOAT_EQ(copy.req<eng::Image>().color().a, kFaintAlpha);
    EXPECT_FALSE(copy.child(0).activeSelf());
    EXPECT_EQ(copy.req<eng::Rigidbody2D>().constraints(), eng::Constraints::FreezeAll);
    EXPECT_EQ(copy.layer, 5);
  }
  EXPECT_EQ(r.tagged("conewithicecream").size(), 5u);

  // The sixth stays empty and leaves no copy.
  eng::GameObject& sixth = *r.tagged("cone").at(0);
  serve(r, -9.3f);
  EXPECT_EQ(sixth.tag, "cone");
  EXPECT_FALSE(sixth.child(0).activeSelf());
  EXPECT_EQ(r.tagged("cone").size(), 1u);
  EXPECT_EQ(coneCount(), 5);

  // One eaten at a mouth: gone at the end of the frame, with the sound and the chewing.
  g.take();
  r.dragTo(*served[4], r.o("lips"));
  EXPECT_EQ(r.tagged("conewithicecream").size(), 4u);
  EXPECT_EQ(coneCount(), 4);
  auto events = g.take();
  int eats = 0, chews = 0;
  for (auto& e : events) {
    if (e["event"] == "sound" && e["clip"] == "eating") ++eats;
    if (e["event"] == "anim" && e["object"] == "lips" && e["state"] == "eating") ++chews;
  }
  EXPECT_EQ(eats, 1);
  EXPECT_EQ(chews, 1);

  eng::GameObject& again = serve(r, -7.7f);
  EXPECT_EQ(again.tag, "conewithicecream");
  EXPECT_EQ(coneCount(), 5);
}

TEST_F(Props, TheFaintCopyShowsItselfOnItsFirstDragStep) {
  serve(r, -9.3f);
  eng::GameObject& copy = *r.tagged("cone").at(0);
  ASSERT_FLOAT_EQ(copy.req<eng::Image>().color().a, kFaintAlpha);
  eng::Vec2 at = copy.position().xy();
  g.run({pointer("press", at), pointer("move", at + eng::Vec2{0.1f, 0})});
  EXPECT_FLOAT_EQ(copy.req<eng::Image>().color().a, kFaintAlpha);  // still inside the drag threshold
  g.run(pointer("move", at + eng::Vec2{0.5f, 0}));
  EXPECT_EQ(copy.req<eng::Image>().color(), (eng::Color{1, 1, 1, 1}));
  g.run("release");
}

TEST_F(Props, AConeOffTheEdibleLayerIsNotEaten) {
  eng::GameObject& cone = serve(r, 1.8f);
  cone.layer = 0;
  g.take();
  eng::Ref<eng::GameObject> held(cone);
  r.dragTo(cone, r.o("lips"));
  g.run("frames 2");
  ASSERT_TRUE(held);
  EXPECT_EQ(cone.tag, "conewithicecream");
  EXPECT_EQ(coneCount(), 1);
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Props, FastFoodIsEatenEvenLyingOnTheFloor) {
  eng::GameObject& fries = r.o("fries");
  r.drag(fries, {{-4.8f, 1.2f}});
  g.run("wait 1.5");
  ASSERT_EQ(fries.req<eng::Rigidbody2D>().gravityScale(), 2.f);
  ASSERT_LT(fries.position().y, 0.3f);  // on the floor
  ASSERT_NE(fries.layer, 5);
  g.take();
  eng::Ref<eng::GameObject> ref(fries);
  r.mouthOnto(fries);
  EXPECT_FALSE(ref);
  EXPECT_EQ(g.sounds(), Sounds{"eating"});
}

TEST_F(Props, FoodForThePlateIsEatenFromTheHandOrThePlateButNotWhenDropped) {
  eng::GameObject& cake = r.o("cake");
  ASSERT_TRUE(eng::firstCollider(cake).isTrigger());
  // Let go above a child, it falls past the figure onto the mouth and is not eaten.
  r.drag(cake, {{0.5f, 3.6f}});
  EXPECT_EQ(cake.layer, 6);
  EXPECT_FALSE(eng::firstCollider(cake).isTrigger());
  g.run("wait 1.5");
  EXPECT_TRUE(cake.activeSelf());
  EXPECT_LT(cake.position().y, 2.4f);  // it fell past the top of the figure

  // Dropped on the plate it sits there, smaller, edible again.
  r.drag(cake, {{-1.5f, 1.4f}});
  g.run("wait 1.5");
  EXPECT_EQ(cake.parent(), &r.o("plate"));
  EXPECT_EQ(cake.req<eng::Rigidbody2D>().bodyType(), eng::BodyType::Kinematic);
  EXPECT_FLOAT_EQ(cake.localScale.x, 0.8f);
  EXPECT_EQ(cake.layer, 5);

  // A child dragged with its mouth onto the plate eats it silently.
  g.take();
  eng::GameObject& kid = r.o("kid");
  eng::Vec3 lipsOffset = r.o("lips").position() - kid.position();
  eng::Vec3 target = cake.position() - lipsOffset;
  r.drag(kid, {target.xy()});
  EXPECT_FALSE(cake.activeSelf());
  EXPECT_TRUE(cake.alive());
  auto events = g.take();
  for (auto& e : events) EXPECT_NE(e["event"], "sound") << e.dump();
  EXPECT_TRUE(r.o("lips").req<eng::Animation>().isPlaying());
  EXPECT_EQ(r.o("lips").req<eng::Animation>().currentState(), "eating");
}

TEST_F(Props, PlateFoodPickedUpIsFullSizeAndFollowsTheFingerAgain) {
  eng::GameObject& cake = r.o("cake");
  r.drag(cake, {{-1.5f, 1.4f}});
  g.run("wait 1.5");
  ASSERT_EQ(cake.parent(), &r.o("plate"));
  r.drag(cake, {{-6.5f, 2.5f}});
  EXPECT_FLOAT_EQ(cake.localScale.x, 1.f);
  EXPECT_EQ(cake.req<eng::Rigidbody2D>().bodyType(), eng::BodyType::Dynamic);
  EXPECT_EQ(cake.parent(), &r.o("room"));
}

TEST_F(Props, DragStepsFollowTheFingerUnclampedAndDropUnderGravity) {
  eng::GameObject& seed = r.o("seed");
  auto& p = r.prop(seed);
  EXPECT_FLOAT_EQ(p.distFromCam, 10.f);
  seed.localScale = {0.5f, 0.5f, 0.5f};
  seed.localEuler = {0, 0, 45};
  p.onBeginDrag({});
  EXPECT_FLOAT_EQ(seed.localScale.x, 1.f);
  EXPECT_EQ(seed.req<eng::Rigidbody2D>().constraints(), eng::Constraints::FreezeRotation);
  p.onDrag({{-200, 900}, {0, 0}, 0});  // beyond the canvas: no clamp
  EXPECT_NEAR(seed.position().x, eng::screenToWorld({-200, 900}).x, 1e-4);
  EXPECT_NEAR(seed.position().y, eng::screenToWorld({-200, 900}).y, 1e-4);
  auto& body = seed.req<eng::Rigidbody2D>();
  EXPECT_EQ(body.bodyType(), eng::BodyType::Dynamic);
  EXPECT_EQ(body.gravityScale(), 0.f);
  EXPECT_EQ(r.o("room").children().back(), &seed);  // drawn last in its container
  p.onEndDrag({});
  EXPECT_EQ(body.gravityScale(), 2.f);
  EXPECT_EQ(body.constraints(), eng::Constraints::FreezeRotation);
  EXPECT_FLOAT_EQ(seed.localEuler.z, 0.f);  // the seed lies straight again
  EXPECT_EQ(seed.parent(), &r.o("room"));
}

TEST_F(Props, AContainerLeftEmptyIsTheBackgroundImage) {
  eng::GameObject& loose = r.o("loose");
  auto& p = r.prop(loose);
  ASSERT_TRUE(p.parentObj);
  EXPECT_EQ(p.parentObj->name, "BackgroundImage");
  r.drag(loose, {{2.f, 1.f}});
  EXPECT_EQ(loose.parent(), p.parentObj.get());
}

TEST_F(Props, CounterFoodClimbsALevelPerPickUpAndIsFullSizeAtOnce) {
  eng::GameObject& fries = r.o("fries");
  auto& p = r.prop(fries);
  fries.localScale = {0.5f, 0.5f, 0.5f};                      // as the counter makes it
  const char* levels[] = {"inner", "outer", "room", "room"};  // the room is at the top
  for (const char* level : levels) {
    SCOPED_TRACE(level);
    p.onBeginDrag({});
    EXPECT_FLOAT_EQ(fries.localScale.x, 1.f);
    EXPECT_EQ(fries.parent(), &r.o(level));
    EXPECT_EQ(p.parentObj.get(), &r.o(level));
    p.onEndDrag({});
  }
}

TEST_F(Props, EatenFoodIsGoneAtTheEndOfTheFrameAndASecondMouthFindsNothing) {
  eng::GameObject& fries = r.o("fries");
  auto& p = r.prop(fries);
  eng::Collision2D c;
  c.other = &r.o("lips");
  p.onCollisionEnter2D(c);
  EXPECT_TRUE(fries.alive());  // until the frame ends
  p.onCollisionEnter2D(c);
  EXPECT_EQ(g.sounds(), Sounds{"eating"});
  g.run("frames 1");
  EXPECT_TRUE(r.tagged("fastfood").empty());
}

TEST_F(Props, AConeEatenBeforeTheMachineStopsStillStopsIt) {
  eng::GameObject& cone = *r.tagged("cone").at(0);
  r.drag(cone, {r.o("iceCream").position().xy(), r.o("lips").position().xy()});
  EXPECT_EQ(coneCount(), 0);
  EXPECT_TRUE(r.pouring("iceCream"));
  g.run("wait 3");
  EXPECT_FALSE(r.pouring("iceCream"));
}

TEST(PropsWithoutCorridor, TheConeRuleStopsWhileNoCorridorHasStarted) {
  play::Game g;  // the menu: no corridor yet
  PropsRoom r(g);
  eng::GameObject& cone = r.o("cone");
  r.dragTo(cone, r.o("iceCream"));
  EXPECT_EQ(cone.tag, "cone");
  EXPECT_FALSE(cone.child(0).activeSelf());
  EXPECT_EQ(r.tagged("cone").size(), 1u);
  EXPECT_FALSE(r.pouring("iceCream"));
}

// A whole visit to the corridor's kitchen: a child out of the panel drinks, eats five ice
// creams and a dish of fries, and snacks from the plate.
struct CorridorKitchen : ::testing::Test {
  play::Game g{"SchoolCorridorScene"};
  eng::GameObject* kid = nullptr;
  void SetUp() override {
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
    kid = &g.obj("CharacterObject (1)/corridor");
    drag(g, *kid, {{0.2f, -1.0f}});  // standing on the floor by the stairs
    g.run({"wait 1.5", "tap characterButton", "wait 0.5"});
    g.take();
  }
  eng::Vec2 mouth() { return kid->child(0).child(2).position().xy(); }
  int coneCount() { return game::CorridorState::current().coneCount; }
  std::vector<eng::GameObject*> tagged(const std::string& tag) { return g.world().findWithTag(tag); }
  bool pouring(const std::string& machine) { return g.obj(machine).child(0).req<eng::ParticleSystem>().isPlaying(); }
  // The eating sounds and the chewing mouths since the last look.
  std::pair<int, int> meals() {
    int eats = 0, chews = 0;
    for (auto& e : g.take()) {
      if (e["event"] == "sound" && e["clip"] == "eating") ++eats;
      if (e["event"] == "anim" && e["object"] == "lips" && e["state"] == "eating") ++chews;
    }
    return {eats, chews};
  }
};

TEST_F(CorridorKitchen, AGlassOfWaterFromTheFilterForAChild) {
  ASSERT_EQ(kid->child(0).child(2).name, "lips");
  auto glasses = tagged("glass");
  ASSERT_EQ(glasses.size(), 2u);
  eng::GameObject& glass = *glasses[0];
  eng::Vec2 tap = g.obj("tapButton").position().xy();
  drag(g, glass, {{tap.x, 2.0f}, {tap.x, tap.y + 0.3f}, {tap.x, 2.0f}});
  EXPECT_EQ(glass.tag, "waterglass");
  EXPECT_TRUE(glass.child(0).activeSelf());
  EXPECT_TRUE(pouring("tapButton"));
  EXPECT_FALSE(pouring("tapButton (1)"));
  g.run("wait 1");  // it stands on the filter
  drag(g, glass, {kid->position().xy() + eng::Vec2{0, 0.3f}});
  EXPECT_EQ(glass.tag, "glass");
  EXPECT_FALSE(glass.child(0).activeSelf());
  g.run("wait 3");
  EXPECT_FALSE(pouring("tapButton"));
}

TEST_F(CorridorKitchen, FiveIceCreamsOneAfterAnotherEachEatenAtTheMouth) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    auto waiting = tagged("cone");
    ASSERT_EQ(waiting.size(), 1u);
    eng::GameObject& cone = *waiting[0];
    EXPECT_EQ(cone.parent(), &g.obj("ConeStand"));
    drag(g, cone, {g.obj("iceCream").position().xy() + eng::Vec2{0, -0.2f}});
    EXPECT_EQ(cone.tag, "conewithicecream");
    EXPECT_EQ(coneCount(), 1);
    EXPECT_TRUE(pouring("iceCream"));
    eng::Ref<eng::GameObject> held(cone);
    drag(g, cone, {mouth()});
    g.run("frames 1");
    EXPECT_FALSE(held);
    EXPECT_EQ(coneCount(), 0);
    EXPECT_EQ(meals(), (std::pair<int, int>{1, 1}));
  }
  g.run("wait 3");
  EXPECT_FALSE(pouring("iceCream"));
}

TEST_F(CorridorKitchen, FriesOrderedAtTheCounterAreEaten) {
  g.run({"tap friesButton", "tap enterButton", "frames 1"});
  auto fries = tagged("fastfood");
  ASSERT_EQ(fries.size(), 1u);
  eng::Ref<eng::GameObject> item(fries[0]);
  EXPECT_GE(eng::worldRect(item->child(0)).size.x * eng::kPixelsPerUnit, 80.f);  // easy to pick up at half size
  eng::Vec2 at = item->position().xy();
  g.run({pointer("press", at), pointer("move", at + eng::Vec2{-0.5f, 0})});
  EXPECT_FLOAT_EQ(item->localScale.x, 1.f);  // full size once picked up
  g.run("release");
  drag(g, *item, {mouth()});
  g.run("frames 1");
  EXPECT_FALSE(item);
  EXPECT_EQ(meals(), (std::pair<int, int>{1, 1}));
}

TEST_F(CorridorKitchen, ASnackFromThePlateIsEatenSilently) {
  auto snacks = tagged("eating");
  ASSERT_EQ(snacks.size(), 2u);
  eng::GameObject& cookie = *snacks[0];
  eng::GameObject& apple = *snacks[1];
  ASSERT_EQ(apple.parent(), &g.obj("plateImage"));
  eng::Vec3 lipsOffset = kid->child(0).child(2).position() - kid->position();
  drag(g, *kid, {apple.position().xy() - lipsOffset.xy()});
  EXPECT_FALSE(apple.activeSelf());
  EXPECT_TRUE(cookie.activeSelf());
  EXPECT_EQ(meals(), (std::pair<int, int>{0, 1}));
}

}  // namespace
