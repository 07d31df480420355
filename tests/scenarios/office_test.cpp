// The office from its real scene file, played through the input path: its toggles, the stage
// that arms the first microphone for one voice (across a visit to the corridor too), and the
// seats a child is dropped on.
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/rooms/officeroom.h"
#include "play.h"
#include "room_table.h"
#include "targets.h"
#include "seats.h"

namespace {

using play::Sounds;

const char* kKid = "CharacterObject/office";
const char* kKid2 = "CharacterObject (1)/office";
constexpr auto px = &play::Game::px;

// Into the office with the first child out of the panel, standing on the floor, panel shut.
struct Office : ::testing::Test {
  play::Game g{"officeScene"};
  void SetUp() override {
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
    out(kKid, {0.0f, -2.5f});
    g.run({"tap characterButton", "wait 0.5"});
    g.take();
  }
  void out(const std::string& kid, eng::Vec2 to) {
    g.run("drag \"" + kid + "\" to " + px(to));
    g.run("wait 1.5");
  }
  // A drop onto the stage, between the microphones.
  void onStage(const std::string& kid) { out(kid, {g.obj("stage").position().x + 0.6f, 0.0f}); }
  bool armed() { return game::officeroom::isMic; }
  // The voices of the first microphone: any of its seven clips.
  int voices(const std::vector<std::string>& clips) {
    int n = 0;
    for (auto& c : clips) n += c.rfind("mic", 0) == 0;
    return n;
  }
};

TEST_F(Office, LampsComputerDrumAndMicrophonesAnswerAsTheyShould) {
  using namespace play::table;
  play::playRows(
      g, "officeroom",
      {
          {"",
           {},
           {active(child("lampButton", 0), false), active(child("lampButton (1)", 0), false), flag("isMic", false)}},
          {"computerImage", {"anim computer"}, {shown(child("computerImage", 0, 0), true)}, {"wait 0.5"}},
          {"lampButton", {"lightSwitch"}, {active(child("lampButton", 0), true), flag("lamplightOn", true)}},
          {"lampButton (1)", {"lightSwitch"}, {active(child("lampButton (1)", 0), true), flag("lamplightOn1", true)}},
          {"lampButton",
           {"lightSwitch"},
           {active(child("lampButton", 0), false), flag("lamplightOn", false),
            active(child("lampButton (1)", 0), true)}},
          {"drum", {"drum", "anim bop"}},
          {"drum", {"drum", "anim bop"}},
          // Unarmed, the first microphone only bobs; the second speaks its first voice every time.
          {"mic", {"anim bop"}, {flag("isMic", false)}},
          {"mic1", {"mic0", "anim bop"}},
          {"mic1", {"mic0", "anim bop"}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}, {"wait 0.5"}},
      });
  g.run({"wait 3", "back", "frames 2"});  // the office has no back key
  EXPECT_EQ(g.scene(), "officeScene");
  EXPECT_FALSE(g.obj("computerImage").child(0).child(0).activeSelf());  // the show is over
}

TEST_F(Office, AChildOnTheStageArmsOneVoiceEvenAfterAVisitToTheCorridor) {
  g.run("tap mic");
  EXPECT_EQ(voices(g.sounds()), 0);
  onStage(kKid);
  eng::GameObject& kid = g.obj(kKid);
  EXPECT_EQ(kid.parent(), &g.obj("stage"));
  EXPECT_FLOAT_EQ(kid.localScale.x, 0.9f);
  EXPECT_TRUE(armed());
  // Twice on the stage before a tap: still one voice.
  onStage(kKid);
  g.take();
  g.run({"tap mic", "tap mic", "tap mic"});
  EXPECT_EQ(voices(g.sounds()), 1);
  EXPECT_FALSE(armed());
  // Picked up, she is her own size again and back among the children.
  g.run("drag \"" + std::string(kKid) + "\" to " + px({0.0f, -2.5f}));
  EXPECT_FLOAT_EQ(kid.localScale.x, 1.f);
  EXPECT_EQ(kid.parent(), &g.obj("Characters"));

  // Armed, then out to the corridor and back in: the microphone still speaks, once.
  g.run("wait 1.5");
  onStage(kKid);
  ASSERT_TRUE(armed());
  g.run({"tap wayBackButton", "wait 3"});
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  g.run({"tap officeCloseDoor", "tap officeButton", "wait 3"});
  ASSERT_EQ(g.scene(), "officeScene");
  EXPECT_TRUE(armed());
  g.take();
  g.run({"frames 2", "tap mic", "tap mic"});
  EXPECT_EQ(voices(g.sounds()), 1);
}

// Dropped on a child, an instrument is hers for four seconds, then back on its peg; one at a
// time.
TEST_F(Office, AChildPlaysAnInstrumentFromTheBoardForFourSecondsOneAtATime) {
  eng::GameObject& kid = g.obj(kKid);
  // The props by their homes: a child's playing figures have the same names.
  eng::GameObject& trumpet = g.obj("trumpetHome").child(0);
  eng::GameObject& guitar = g.obj("guitarHome").child(0);
  ASSERT_FALSE(kid.child(2).activeSelf());
  eng::Vec2 peg = trumpet.position().xy();
  // Let go above her head, it falls onto her.
  auto dropOnKid = [&](eng::GameObject& prop) {
    g.dragVia(prop, {kid.position().xy() + eng::Vec2{0, 3.0f}});
    g.run("wait 0.6");
  };
  dropOnKid(trumpet);
  EXPECT_TRUE(kid.child(2).activeSelf()) << "she plays the trumpet";
  EXPECT_FALSE(trumpet.req<eng::Image>().enabled());
  EXPECT_EQ(trumpet.parent(), &g.obj("trumpetHome"));
  dropOnKid(guitar);
  EXPECT_FALSE(kid.child(3).activeSelf()) << "one instrument at a time";
  EXPECT_TRUE(guitar.req<eng::Image>().enabled());
  g.run("wait 3.2");
  EXPECT_FALSE(kid.child(2).activeSelf());
  EXPECT_TRUE(trumpet.req<eng::Image>().enabled());
  EXPECT_NEAR(trumpet.position().x, peg.x, 1e-3) << "back on its peg";
  EXPECT_NEAR(trumpet.position().y, peg.y, 1e-3);
  // Now the guitar is hers.
  dropOnKid(guitar);
  EXPECT_TRUE(kid.child(3).activeSelf());
}

TEST_F(Office, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  seats::checkDrops(g, kKid, {{"officechairCollider", "officeChair"}, {"couchImage", "couchImage"}}, {"stage"});
}

// Four children let go at the same point of the stage: each finds a place of her own on it, or
// when it is full stands beside it; no face covers another.
TEST_F(Office, ChildrenLetGoAtOnePointOfTheStageStandApartOrBesideIt) {
  const std::vector<std::string> kids = {kKid, kKid2, "CharacterObject (2)/office", "CharacterObject (3)/office"};
  g.run({"tap characterButton", "wait 0.5"});
  eng::GameObject& stage = g.obj("stage");
  for (size_t i = 0; i < kids.size(); ++i) {
    SCOPED_TRACE(kids[i]);
    onStage(kids[i]);
    eng::GameObject& k = g.obj(kids[i]);
    bool onIt = k.isDescendantOf(stage);
    if (i < 2) {
      EXPECT_TRUE(onIt) << "there is room on the stage, at x " << k.position().x;
    }
    if (!onIt) {
      EXPECT_LT(k.position().x, stage.position().x - stage.size.x / 2) << "beside the stage";
      EXPECT_LT(k.position().y, -3.2f) << "on the floor";
    }
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(seats::facesOverlap(k, g.obj(kids[j])))
          << "at x " << k.position().x << ", " << kids[j] << " at x " << g.obj(kids[j]).position().x;
  }
}

TEST_F(Office, TheWayBackLeadsToTheCorridorThroughTheOverlay) {
  g.run("tap wayBackButton");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_TRUE(g.obj("LoadingOverlay").activeSelf());
  g.run("wait 3");
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
}

// Every control and every thing a child can drag is at least 80 x 80 canvas pixels.
TEST_F(Office, EveryTargetIsBigEnoughForAFinger) {
  g.run({"tap characterButton", "wait 0.5"});  // the children in the panel too
  std::vector<play::Target> all = play::targets(g);
  EXPECT_EQ(play::controls(all), 8);  // way back, computer, two lamps, drum, two microphones, panel button
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
}

}  // namespace
