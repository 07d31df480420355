// The four draggable children: posture codes, seats and rides, the clamp, costume carry-over,
// the slide, and a real drag onto the corridor's chair.
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Image.h"
#include "game/actors/Character.h"
#include "play.h"

namespace {

const char* kKid = "CharacterObject/corridor";

struct Seats : ::testing::Test {
  play::Game g{"SchoolCorridorScene"};
  eng::GameObject* kid = nullptr;
  game::Character* ch = nullptr;
  void SetUp() override {
    g.world().addSceneFromFile(std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/seats/Seats.json");
    g.run("frames 2");
    kid = &g.obj(kKid);
    ch = &kid->req<game::Character>();
    ch->slider = &g.obj("theSlide");
  }
  void touch(const std::string& name) {
    eng::Collision2D c;
    c.other = &g.obj(name);
    ch->onCollisionEnter2D(c);
  }
  eng::Image& costumeOf(int figure) { return kid->child(figure).child(1).req<eng::Image>(); }
  bool seated() { return !kid->child(0).activeSelf() && kid->child(1).activeSelf(); }
  float seatScale() { return kid->child(1).localScale.x; }
};

TEST_F(Seats, EverySeatAndRideByItsRule) {
  struct Case {
    const char* seat;
    bool seated;
    float scale;  // of the seated figure, which was 0.5 before (the last seat's); 0: unchanged
    bool carries;
    int code;  // -1: none written
    const char* parent;
    std::vector<long> parentPath;  // below the seat
  };
  const Case cases[] = {
      {"benchCollider", true, 1, true, 31, nullptr, {}},  // her own size on the bench
      {"couchImage", true, 1, false, -1, nullptr, {}},    // and on the couch
      {"indoorfloorCollider", false, 0, false, -1, nullptr, {}},
      {"chairCollider", true, 0.8f, true, 3, "chairCollider", {}},
      {"officechairCollider", true, 0.8f, true, 4, "officechairCollider", {}},
      {"stool", true, 0.7f, true, 3, nullptr, {}},
      {"stooll (1)", true, 0.9f, true, 3, "stooll (1)", {}},
      {"stooll", true, 1, true, 3, nullptr, {}},  // and on "stooll"
      {"commodeImage", true, 0.6f, false, 3, "commodeImage", {}},
      {"horseObject", true, 0.7f, false, 5, "horseObject", {1}},
      {"planeObject", true, 0.7f, false, 4, "planeObject", {1, 0}},
      {"slidelyer", true, 0.6f, false, 3, nullptr, {}},
  };
  eng::Sprite crown = g.world().assets().sprite("emoji:👑");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seat);
    // A fresh standing child in the room, wearing a crown, just picked up.
    kid->setParent(&g.obj("Characters"));
    ch->onBeginDrag({});
    ch->sit = false;
    kid->child(1).localScale = {0.5f, 0.5f, 0.5f};
    costumeOf(0).setEnabled(true);
    costumeOf(0).setSprite(crown);
    costumeOf(1).setEnabled(false);
    costumeOf(1).setSprite(nullptr);
    ASSERT_EQ(g.pref(kKid), 1);

    touch(c.seat);
    EXPECT_EQ(seated(), c.seated);
    EXPECT_FLOAT_EQ(seatScale(), c.scale ? c.scale : 0.5f);
    EXPECT_EQ(costumeOf(1).enabled(), c.carries);
    if (c.carries) {
      EXPECT_EQ(costumeOf(1).sprite(), crown);
    }
    EXPECT_EQ(g.pref(kKid), c.code < 0 ? 1 : c.code);
    EXPECT_EQ(ch->sit, c.code >= 0);
    eng::GameObject* want = c.parent ? &g.obj(c.parent) : &g.obj("Characters");
    for (long i : c.parentPath) want = &want->child(i);
    EXPECT_EQ(kid->parent(), want);
  }
  EXPECT_TRUE(g.obj("stooll (1)").child(0).req<eng::ParticleSystem>().isPlaying());
  EXPECT_TRUE(g.obj("horseObject").req<eng::Animation>().isPlaying());
}

TEST_F(Seats, PostureCodesAcrossPickUpsAndTheSlideSwitchesOffASecondLater) {
  ch->onBeginDrag({});
  EXPECT_EQ(g.pref(kKid), 1);
  touch("slidelyer");
  EXPECT_EQ(g.pref(kKid), 3);
  g.run("wait 0.9");
  EXPECT_TRUE(g.obj("theSlide").req<eng::BoxCollider2D>().enabled());
  g.run("wait 0.2");
  EXPECT_FALSE(g.obj("theSlide").req<eng::BoxCollider2D>().enabled());
  // Picked up from a seat: standing at once, 1, then 2 on the first drag step only.
  ch->onBeginDrag({});
  EXPECT_FALSE(seated());
  EXPECT_EQ(g.pref(kKid), 1);
  ch->onDrag({{720, 360}, {720, 360}, 0});
  EXPECT_EQ(g.pref(kKid), 2);
  EXPECT_FALSE(ch->sit);
  ch->onDrag({{730, 360}, {720, 360}, 0});
  EXPECT_EQ(g.pref(kKid), 2);
  ch->onEndDrag({});
  // From the couch: seated picture, but no code and no sit, so the next drag writes only 1.
  touch("couchImage");
  EXPECT_TRUE(seated());
  ch->onBeginDrag({});
  ch->onDrag({{720, 360}, {720, 360}, 0});
  EXPECT_EQ(g.pref(kKid), 1);
}

TEST_F(Seats, ACostumePutOnWhileSeatedGoesBackToTheStandingFigure) {
  eng::Sprite crown = g.world().assets().sprite("emoji:👑"), cap = g.world().assets().sprite("emoji:🧢");
  struct Case {
    const char* seat;
    bool dressedWhileSeated;  // a cap put on her seated figure
    const char* standsUpIn;   // what her standing figure then wears
  };
  const Case cases[] = {
      {"chairCollider", true, "🧢"},  // the cap stays on
      {"chairCollider", false, "👑"},    // the crown went onto the seat and comes back
      {"horseObject", false, "👑"},      // a ride keeps an old seated costume: not carried back
      {"horseObject", true, "🧢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seat) + (c.dressedWhileSeated ? " dressed" : ""));
    ch->onBeginDrag({});
    costumeOf(0).setEnabled(true);
    costumeOf(0).setSprite(crown);
    costumeOf(1).setEnabled(true);
    costumeOf(1).setSprite(g.world().assets().sprite("emoji:🎓"));  // left from an earlier seat
    touch(c.seat);
    if (c.dressedWhileSeated) costumeOf(1).setSprite(cap);
    ch->onBeginDrag({});  // stands up
    EXPECT_TRUE(kid->child(0).activeSelf());
    EXPECT_TRUE(costumeOf(0).enabled());
    EXPECT_EQ(costumeOf(0).sprite()->text, c.standsUpIn);
    kid->setParent(&g.obj("Characters"));
  }
}

TEST_F(Seats, TheDragIsClampedToTheRoom) {
  struct Case {
    eng::Vec2 px;
    float x, y;
  };
  for (Case c :
       {Case{{-500, -500}, -9, 2.5f}, Case{{5000, 5000}, 9, -2.5f}, Case{{720, 360}, 0, 0}, Case{{1440, 0}, 9, 2.5f}}) {
    ch->onDrag({c.px, c.px, 0});
    EXPECT_NEAR(kid->position().x, c.x, 1e-4) << c.px.x;
    EXPECT_NEAR(kid->position().y, c.y, 1e-4) << c.px.y;
  }
  EXPECT_EQ(kid->req<eng::Rigidbody2D>().bodyType(), eng::BodyType::Kinematic);
  EXPECT_EQ(kid->parent(), &g.obj("Characters"));
  ch->onEndDrag({});
  EXPECT_EQ(kid->req<eng::Rigidbody2D>().bodyType(), eng::BodyType::Dynamic);
  EXPECT_EQ(kid->req<eng::Rigidbody2D>().gravityScale(), 2.f);
}

TEST_F(Seats, OnlyACharacterTaggedSoSitsAndReleasedFoodPassesThrough) {
  kid->tag = "Untagged";
  touch("chairCollider");
  EXPECT_FALSE(seated());
  EXPECT_EQ(g.pref(kKid), 0);
  kid->tag = "character";
  auto* physics = g.world().system<eng::PhysicsSystem>();
  ASSERT_FALSE(physics->ignored(eng::firstCollider(g.obj("food")), eng::firstCollider(*kid)));
  touch("food");  // layer 6: the pair is ignored from now on
  EXPECT_TRUE(physics->ignored(eng::firstCollider(g.obj("food")), eng::firstCollider(*kid)));
}

TEST(CharacterDrag, AChildDraggedOntoTheCorridorChairSitsThereAndRemembersIt) {
  play::Game g("SchoolCorridorScene");
  g.run({"frames 2", "tap characterButton", "wait 0.5"});
  eng::GameObject& chair = g.obj("chairCollider");
  eng::Vec2 above = eng::worldToScreen({chair.position().x, chair.position().y + 2.2f});
  g.run("drag \"" + std::string(kKid) + "\" to " + std::to_string(above.x) + " " + std::to_string(above.y));
  EXPECT_EQ(g.pref(kKid), 1);
  g.run("wait 1.5");  // it falls onto the seat
  EXPECT_EQ(g.pref(kKid), 3);
  eng::GameObject& kid = g.obj(kKid);
  EXPECT_EQ(kid.parent(), &chair);
  EXPECT_TRUE(kid.child(1).activeSelf());
  EXPECT_FLOAT_EQ(kid.child(1).localScale.x, 0.8f);
  EXPECT_NEAR(kid.position().x, chair.position().x, 0.8);
}

}  // namespace
