// Children shown again as they were left: the posture restores by code, children left on
// seats and rides in the real rooms and found there again after a visit elsewhere, and the two
// physics helpers (the floor at a child's feet, released food passing through).
#include <unistd.h>

#include <filesystem>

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
    float scale;  // of the seated figure; the scene gives 0.5
    bool onSeat;  // put on the parent's point (a ride)
  };
  const Case cases[] = {
      {"Kid/helpers", 0, "box", true, 0.5f, false},         {"Kid/helpers", 1, "home", true, 0.5f, false},
      {"Kid/helpers", 2, "home", false, 0.5f, false},       {"Kid/helpers", 3, "home", true, 0.7f, false},
      {"Kid/helpers", 31, "home", true, 0.5f, false},       {"Kid/helpers", 4, "box", true, 0.5f, false},
      {"Kid/helpers", 5, "box", true, 0.5f, false},         {"Kid/helpers", 7, "box", true, 0.5f, false},
      {"Rider/helpers", 4, "copterSeat", true, 0.7f, true}, {"Rider/helpers", 5, "horseSeat", true, 0.7f, true},
      {"Rider/helpers", 3, "home", true, 0.7f, false},      {"Rider/helpers", 1, "home", true, 0.5f, false},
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

TEST(PostureRestore, ChildrenLeftOnTheCorridorsSeatsSitOnThemAgainWhenTheyComeBack) {
  play::Game g{"SchoolCorridorScene"};
  const std::string chair = "CharacterObject/corridor", bench = "CharacterObject (1)/corridor";
  g.run("frames 2");
  placeKid(g, chair, g.obj("chair").position().xy());
  placeKid(g, bench, g.obj("benchCollider").position().xy());
  ASSERT_EQ(g.pref(chair), 3);
  ASSERT_EQ(g.pref(bench), 31);
  eng::Vec2 onChairAt = g.obj(chair).position().xy(), onBenchAt = g.obj(bench).position().xy();
  // To the office and back.
  g.run({"tap officeCloseDoor", "tap officeButton", "wait 3"});
  ASSERT_EQ(g.scene(), "officeScene");
  g.run({"tap wayBackButton", "wait 3"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  g.run("frames 2");
  eng::GameObject& onChair = g.obj(chair);
  eng::GameObject& onBench = g.obj(bench);
  struct Case {
    eng::GameObject* kid;
    eng::Vec2 at;
    const char* parent;
    float scale;
  };
  for (const Case& c :
       {Case{&onChair, onChairAt, "chairCollider", 0.8f}, Case{&onBench, onBenchAt, "Characters", 1.f}}) {
    SCOPED_TRACE(c.kid->name);
    EXPECT_TRUE(seated(*c.kid));
    EXPECT_EQ(c.kid->parent(), &g.obj(c.parent));
    EXPECT_FLOAT_EQ(c.kid->child(1).localScale.x, c.scale) << "as she sat";
    EXPECT_NEAR((c.kid->position().xy() - c.at).length(), 0, 0.02f) << "where she was left";
  }
  // Taken from her seat she stands and stores 1, and no 2: the restore did not set `sit`.
  g.take();
  g.run("drag \"" + chair + "\" to " + px({0.5f, -2.0f}));
  std::vector<int> codes;
  for (auto& e : g.take())
    if (e["event"] == "pref" && e["key"] == chair) codes.push_back(e["value"].get<int>());
  EXPECT_EQ(codes, std::vector<int>{1});
  EXPECT_TRUE(standing(onChair));
}

TEST(PostureRestore, AChildLeftOnTheOfficeChairSitsOnItAgainOutsideThePlayground) {
  play::Game g{"officeScene"};
  const std::string kid = "CharacterObject/office";
  g.run("frames 2");
  placeKid(g, kid, g.obj("officeChair").position().xy());
  ASSERT_EQ(g.pref(kid), 4);
  eng::Vec2 at = g.obj(kid).position().xy();
  g.run({"tap wayBackButton", "wait 3", "tap officeCloseDoor", "tap officeButton", "wait 3"});
  ASSERT_EQ(g.scene(), "officeScene");
  g.run("frames 2");
  eng::GameObject& k = g.obj(kid);
  EXPECT_TRUE(seated(k));
  EXPECT_FLOAT_EQ(k.child(1).localScale.x, 0.8f);
  EXPECT_EQ(k.parent(), &g.obj("officechairCollider"));
  EXPECT_NEAR((k.position().xy() - at).length(), 0, 0.02f);
}

// Every seat of every room: a child left on it is on it again after going out of the room and
// back, and again when the game starts afresh with the same store. Standing on the floor, she
// is found standing where she was left.
TEST(PostureRestore, AChildLeftOnAnySeatIsOnItAfterALeaveAndAfterARestart) {
  struct Case {
    const char* scene;
    const char* room;     // the children's room word
    const char* picture;  // where the finger lets her go: the seat's picture ("" for the floor)
    const char* parent;   // what she hangs from
    bool seated;
  };
  const Case cases[] = {
      {"SchoolCorridorScene", "corridor", "chair", "chairCollider", true},
      {"SchoolCorridorScene", "corridor", "benchCollider", "Characters", true},
      {"SchoolCorridorScene", "corridor", "", "Characters", false},
      {"SchoolUpperCorridorScene", "upper", "benchCollider", "Characters", true},
      {"classroomScene", "classroom", "chair", "chairCollider", true},
      {"classroomScene", "classroom", "chair (1)", "chairCollider", true},
      {"classroomScene", "classroom", "chair (2)", "chairCollider", true},
      {"classroomScene", "classroom", "teacherStool", "Characters", true},
      {"classroomScene", "classroom", "readingStool", "Characters", true},
      {"labScene", "lab", "labStool", "Characters", true},
      {"labScene", "lab", "labStool (1)", "Characters", true},
      {"labScene", "lab", "labStool (2)", "stooll (1)", true},
      {"officeScene", "office", "officeChair", "officechairCollider", true},
      {"officeScene", "office", "couchImage", "Characters", true},
      {"washroomScene", "washroom", "commode1", "commodeImage", true},
      {"washroomScene", "washroom", "commode2", "commodeImage", true},
      {"washroomScene", "washroom", "commode3", "commodeImage", true},
      {"washroomScene", "washroom", "commode4", "commodeImage", true},
      {"groundScene", "ground", "benchCollider", "Characters", true},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + (*c.picture ? c.picture : "the floor"));
    fs::path store = fs::temp_directory_path() / ("restore_" + std::to_string(getpid()) + ".sqlite");
    fs::remove(store);
    const std::string kid = std::string("CharacterObject/") + c.room;
    eng::Vec2 at;
    float scale = 0;
    eng::GameObject* seatWas = nullptr;
    {
      play::Game g{c.scene, 5, LS_SOURCE_DATA_DIR, {}, store.string()};
      g.run("frames 2");
      eng::Vec2 drop = *c.picture ? g.obj(c.picture).position().xy() : eng::Vec2{-0.2f, -2.5f};
      placeKid(g, kid, drop);
      eng::GameObject& k = g.obj(kid);
      ASSERT_EQ(seated(k), c.seated);
      at = k.position().xy();
      scale = k.child(1).localScale.x;
      seatWas = k.parent();
      ASSERT_EQ(seatWas->name, c.parent);
      auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        eng::GameObject& again = g.obj(kid);
        EXPECT_EQ(seated(again), c.seated);
        EXPECT_EQ(standing(again), !c.seated);
        EXPECT_EQ(again.parent()->name, c.parent);
        if (c.seated) {
          EXPECT_FLOAT_EQ(again.child(1).localScale.x, scale);
        }
        EXPECT_NEAR((again.position().xy() - at).length(), 0, 0.02f) << "where she was left";
      };
      g.run({"load outdoorScene", "wait 1", std::string("load ") + c.scene, "frames 2"});
      ASSERT_EQ(g.scene(), c.scene);
      check("back in the room");
    }
    play::Game g{c.scene, 5, LS_SOURCE_DATA_DIR, {}, store.string()};
    g.run("frames 2");
    eng::GameObject& again = g.obj(kid);
    EXPECT_EQ(seated(again), c.seated) << "after a restart";
    EXPECT_EQ(again.parent()->name, c.parent) << "after a restart";
    if (c.seated) {
      EXPECT_FLOAT_EQ(again.child(1).localScale.x, scale) << "after a restart";
    }
    EXPECT_NEAR((again.position().xy() - at).length(), 0, 0.02f) << "after a restart";
    // She stays put: nothing under her moves her.
    g.run("wait 1");
    EXPECT_NEAR((again.position().xy() - at).length(), 0, 0.02f) << "a second after a restart";
    fs::remove(store);
  }
}

// A store written before places were kept (only the posture code): the seated child comes
// back in the panel, as the scene places her.
TEST(PostureRestore, AnOlderStoreWithOnlyTheCodePutsHerInThePanel) {
  play::Game g{"SchoolCorridorScene"};
  g.world().prefs().setInt("CharacterObject/corridor", 3);
  g.run({"load officeScene", "wait 0.5", "load SchoolCorridorScene", "frames 2"});
  eng::GameObject& k = g.obj("CharacterObject/corridor");
  EXPECT_TRUE(seated(k));
  EXPECT_FLOAT_EQ(k.child(1).localScale.x, 0.7f);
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
    if (c.frozen)
      EXPECT_LT(moved, 1e-3) << "she stays where her feet met the floor";
    else
      EXPECT_GT(moved, 0.3f) << "she slides down";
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
