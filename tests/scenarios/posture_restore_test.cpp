// Children shown again as they were left: the posture restores by code, children left on
// seats and rides in the real rooms and found there again after a visit elsewhere, and the two
// physics helpers (the floor at a child's feet, released food passing through).
#include "engine/media/Animation.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/actors/Character.h"
#include "play.h"

namespace {

constexpr auto px = &play::Game::px;
const std::string kHelpers = std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/helpers/Helpers.json";

bool seated(eng::GameObject& kid) { return !kid.child(0).activeSelf() && kid.child(1).activeSelf(); }
bool standing(eng::GameObject& kid) { return kid.child(0).activeSelf() && !kid.child(1).activeSelf(); }

TEST(PostureRestore, EachCodePutsTheChildBackWhereAndHowItSays) {
  struct Case {
    const char* kid;
    int code;
    const char* parent;  // expected parent
    bool seated;
    float scale;         // of the seated figure; the scene gives 0.5
    bool onSeat;         // put on the parent's point (a ride)
  };
  const Case cases[] = {
      {"Kid/helpers", 0, "box", true, 0.5f, false},      {"Kid/helpers", 1, "home", true, 0.5f, false},
      {"Kid/helpers", 2, "home", false, 0.5f, false},    {"Kid/helpers", 3, "home", true, 0.7f, false},
      {"Kid/helpers", 31, "home", true, 0.5f, false},    {"Kid/helpers", 4, "box", true, 0.5f, false},
      {"Kid/helpers", 5, "box", true, 0.5f, false},      {"Kid/helpers", 7, "box", true, 0.5f, false},
      {"Rider/helpers", 4, "copterSeat", true, 0.7f, true}, {"Rider/helpers", 5, "horseSeat", true, 0.7f, true},
      {"Rider/helpers", 3, "home", true, 0.7f, false},   {"Rider/helpers", 1, "home", true, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kid) + " with code " + std::to_string(c.code));
    play::Game g{"officeScene"};
    g.world().prefs().setInt(c.kid, c.code);
    g.world().addSceneFromFile(kHelpers);
    // As the scene data leaves her: seated, small.
    eng::GameObject& kid = g.obj(c.kid);
    kid.child(0).setActive(false);
    kid.child(1).setActive(true);
    kid.child(1).localScale = {0.5f, 0.5f, 0.5f};
    eng::Vec2 placed = kid.position().xy();
    g.take();
    g.run("frames 2");
    EXPECT_EQ(kid.parent(), &g.obj(c.parent));
    EXPECT_EQ(seated(kid), c.seated);
    EXPECT_EQ(standing(kid), !c.seated);
    EXPECT_FLOAT_EQ(kid.child(1).localScale.x, c.scale);
    eng::Vec2 want = c.onSeat ? g.obj(c.parent).position().xy() : placed;
    EXPECT_NEAR(kid.position().x, want.x, 1e-4);
    EXPECT_NEAR(kid.position().y, want.y, 1e-4);
    EXPECT_FALSE(kid.req<game::Character>().sit);
    EXPECT_TRUE(g.field("pref", "key").empty()) << "a restore only reads";
  }
}

// The first child of a room out of the panel onto a place, the panel shut again.
void placeKid(play::Game& g, const std::string& kid, eng::Vec2 at) {
  g.run({"tap characterButton", "wait 0.5"});
  g.run("drag \"" + kid + "\" to " + px(at));
  g.run({"wait 1.5", "tap characterButton", "wait 0.5"});
}

// Picked up from the panel and let go on the floor: the codes written on the way.
std::vector<int> pickUp(play::Game& g, const std::string& kid) {
  g.run({"tap characterButton", "wait 0.5"});
  g.take();
  g.run("drag \"" + kid + "\" to " + px({0.5f, -2.0f}));
  g.run("wait 1");
  std::vector<int> codes;
  for (auto& e : g.take())
    if (e["event"] == "pref" && e["key"] == kid) codes.push_back(e["value"].get<int>());
  return codes;
}

TEST(PostureRestore, ChildrenLeftOnTheCorridorsSeatsSitInThePanelWhenTheyComeBack) {
  play::Game g{"SchoolCorridorScene"};
  const std::string chair = "CharacterObject/corridor", bench = "CharacterObject (1)/corridor";
  g.run("frames 2");
  eng::Vec2 panelPlace = g.obj(chair).position().xy();
  placeKid(g, chair, g.obj("chair").position().xy());
  placeKid(g, bench, g.obj("benchCollider").position().xy());
  ASSERT_EQ(g.pref(chair), 3);
  ASSERT_EQ(g.pref(bench), 31);
  // To the office and back.
  g.run({"tap officeCloseDoor", "tap officeButton", "wait 3"});
  ASSERT_EQ(g.scene(), "officeScene");
  g.run({"tap wayBackButton", "wait 3"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  g.run("frames 2");
  eng::GameObject& onChair = g.obj(chair);
  eng::GameObject& onBench = g.obj(bench);
  for (eng::GameObject* kid : {&onChair, &onBench}) {
    SCOPED_TRACE(kid->name);
    EXPECT_TRUE(seated(*kid));
    EXPECT_EQ(kid->parent(), &g.obj("grid")) << "on the panel's shelf, where the scene puts her";
  }
  EXPECT_FLOAT_EQ(onChair.child(1).localScale.x, 0.7f);
  EXPECT_FLOAT_EQ(onBench.child(1).localScale.x, 1.f) << "the bench keeps the scene's scale";
  EXPECT_NEAR(onChair.position().x, panelPlace.x, 1e-4);
  // Taken from the panel she stands and stores 1, and no 2: the restore did not set `sit`.
  EXPECT_EQ(pickUp(g, chair), std::vector<int>{1});
  EXPECT_TRUE(standing(onChair));
  EXPECT_EQ(g.pref(chair), 1);
}

TEST(PostureRestore, AChildLeftOnTheOfficeChairComesBackUnchangedOutsideThePlayground) {
  play::Game g{"officeScene"};
  const std::string kid = "CharacterObject/office";
  g.run("frames 2");
  placeKid(g, kid, g.obj("officeChair").position().xy());
  ASSERT_EQ(g.pref(kid), 4);
  g.run({"tap wayBackButton", "wait 3", "tap officeCloseDoor", "tap officeButton", "wait 3"});
  ASSERT_EQ(g.scene(), "officeScene");
  g.run("frames 2");
  eng::GameObject& k = g.obj(kid);
  EXPECT_TRUE(standing(k));
  EXPECT_FLOAT_EQ(k.child(1).localScale.x, 1.f);
  EXPECT_EQ(k.parent(), &g.obj("grid"));
}

TEST(PostureRestore, RidersLeftOnTheHorseAndThePlaneRideThemAgainAfterAVisitToTheFront) {
  play::Game g{"groundScene"};
  const std::string onHorse = "CharacterObject/ground", onPlane = "CharacterObject (1)/ground";
  g.run("frames 2");
  placeKid(g, onHorse, g.obj("horseObject").position().xy() + eng::Vec2{0, 0.8f});
  placeKid(g, onPlane, g.obj("planeObject").position().xy() + eng::Vec2{0, 0.8f});
  ASSERT_EQ(g.pref(onHorse), 5);
  ASSERT_EQ(g.pref(onPlane), 4);
  // Out to the school front, in through the corridor and back out to the ground.
  g.run({"tap outdoorButton", "frames 2", "tap Button", "wait 1", "tap enterButton", "frames 2"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  g.run({"tap outdoorCloseDoor", "tap outdoorButton", "wait 3", "frames 2"});
  ASSERT_EQ(g.scene(), "groundScene");
  struct Case {
    const std::string& kid;
    const char* seat;
  };
  for (Case c : {Case{onHorse, "saddle"}, Case{onPlane, "cockpit"}}) {
    SCOPED_TRACE(c.kid);
    eng::GameObject& k = g.obj(c.kid);
    EXPECT_TRUE(seated(k));
    EXPECT_FLOAT_EQ(k.child(1).localScale.x, 0.7f);
    EXPECT_EQ(k.parent(), &g.obj(c.seat));
    EXPECT_NEAR(k.position().x, g.obj(c.seat).position().x, 1e-3) << "on her seat";
    EXPECT_NEAR(k.position().y, g.obj(c.seat).position().y, 1e-3);
  }
  // The rides wait for the next child who lands on them.
  EXPECT_FALSE(g.obj("horseObject").req<eng::Animation>().isPlaying());
  EXPECT_FALSE(g.obj("planeObject").req<eng::Animation>().isPlaying());
  // Taken off the horse, she stores 1 only.
  g.take();
  g.run("drag \"" + onHorse + "\" to " + px({0.5f, -2.0f}));
  std::vector<int> codes;
  for (auto& e : g.take())
    if (e["event"] == "pref" && e["key"] == onHorse) codes.push_back(e["value"].get<int>());
  EXPECT_EQ(codes, std::vector<int>{1});
}

struct Helpers : ::testing::Test {
  play::Game g{"officeScene"};
  void SetUp() override {
    g.world().addSceneFromFile(kHelpers);
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
  }
};

TEST_F(Helpers, OnASlopeThatIsAFloorAChildStopsDeadOnOneThatIsNotSheSlides) {
  struct Case {
    const char* slope;
    bool frozen;
  };
  const std::string kid = "CharacterObject/office";
  for (Case c : {Case{"floorSlope", true}, Case{"plainSlope", false}}) {
    SCOPED_TRACE(c.slope);
    eng::GameObject& slope = g.obj(c.slope);
    g.run("drag \"" + kid + "\" to " + px(slope.position().xy() + eng::Vec2{0, 1.0f}));
    g.run("wait 0.6");
    eng::GameObject& k = g.obj(kid);
    eng::Vec2 landed = k.position().xy();
    g.run("wait 1");
    auto& body = k.req<eng::Rigidbody2D>();
    EXPECT_EQ(body.constraints() == eng::Constraints::FreezeAll, c.frozen);
    float moved = (k.position().xy() - landed).length();
    if (c.frozen) EXPECT_LT(moved, 1e-3) << "she stays where her feet met the floor";
    else EXPECT_GT(moved, 0.3f) << "she slides down";
  }
}

TEST_F(Helpers, ReleasedFoodFallsThroughWhatLetsItThroughAndIsReportedOnceAtAChildsFeet) {
  g.run("wait 1.5");
  auto food = g.world().findWithTag("Untagged");  // the two dropped foods, by place
  std::vector<eng::GameObject*> dropped;
  for (auto* o : food)
    if (o->name == "droppedFood") dropped.push_back(o);
  ASSERT_EQ(dropped.size(), 2u);
  eng::GameObject* throughPass = dropped[0]->position().x < -7 ? dropped[0] : dropped[1];
  eng::GameObject* onBare = throughPass == dropped[0] ? dropped[1] : dropped[0];
  EXPECT_LT(throughPass->position().y, -2.5f) << "through the shelf that lets food through, to the floor";
  EXPECT_GT(onBare->position().y, -1.0f) << "the bare shelf holds it";
  EXPECT_GT(g.obj("block").position().y, -1.0f) << "what is not dropped food stays on the shelf";

  // Dropped food falling through a child's feet: the pair is ignored after the first touch.
  eng::GameObject& kid = g.obj("CharacterObject (1)/office");
  g.run("drag \"CharacterObject (1)/office\" to " + px({-4.4f, -2.5f}));
  g.run("wait 1.5");
  eng::GameObject& feet = kid.child(0).child(3);
  ASSERT_EQ(feet.name, "feet");
  auto* physics = g.world().system<eng::PhysicsSystem>();
  ASSERT_FALSE(physics->ignored(eng::firstCollider(*onBare), eng::firstCollider(feet)));
  onBare->setPosition({kid.position().x, kid.position().y + 0.5f, 0});
  g.run("wait 1");
  EXPECT_TRUE(physics->ignored(eng::firstCollider(*onBare), eng::firstCollider(feet)));
}

}  // namespace
