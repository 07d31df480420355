// The library from its real scene file, played through the input path: the desk's toggles, a
// book opened on the reading table and its pages turned by the corner and by a swipe, the
// books carried from the shelves, the reading corner's seats and the children left on them
// found there again after a visit to the corridor and after a restart.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "engine/physics/Rigidbody2D.h"
#include "game/rooms/library.h"
#include "play.h"
#include "room_table.h"
#include "seats.h"
#include "targets.h"

namespace {

using play::Sounds;

const char* kKid = "CharacterObject/library";
constexpr auto px = &play::Game::px;

bool seated(eng::GameObject& kid) { return !kid.child(0).activeSelf() && kid.child(1).activeSelf(); }

struct Library : ::testing::Test {
  play::Game g{"libraryScene"};
  void SetUp() override {
    g.run("frames 2");
    g.take();
  }
  // The page the open book shows, -1 when none or more than one is shown.
  int pageShown() {
    eng::GameObject& pages = g.obj("pages");
    int shown = -1;
    for (int i = 0; i < static_cast<int>(pages.children().size()); ++i)
      if (pages.child(i).activeInHierarchy()) shown = shown == -1 ? i : -2;
    return shown < 0 ? -1 : shown;
  }
  // A finger drawn sideways across the pages, `dx` canvas px from the middle of the book.
  void swipe(float dx, float dy = 0) {
    eng::Vec2 at = eng::worldToScreen(g.obj("pages").position().xy());
    g.run("drag " + std::to_string(at.x) + " " + std::to_string(at.y) + " to " + std::to_string(at.x + dx) + " " +
          std::to_string(at.y + dy));
    g.run("frames 2");
  }
};

TEST_F(Library, TheDeskLampGlobeClockAndStampAnswerAsTheyShould) {
  using namespace play::table;
  play::playRows(
      g, "library",
      {
          {"",
           {},
           {colour("lampGlow", game::kFaint), active(child("lampGlow", 0), false), flag("lampOn", false),
            active(child("stampMarks", 0), false), flag("stamps", 0)}},
          {"lampButton",
           {"lightSwitch"},
           {colour("lampGlow", game::kOpaque), active(child("lampGlow", 0), true), flag("lampOn", true)}},
          {"lampButton",
           {"lightSwitch"},
           {colour("lampGlow", game::kFaint), active(child("lampGlow", 0), false), flag("lampOn", false)}},
          {"globeButton", {"anim spin"}, {}, {"wait 1.3"}},
          {"clockButton", {"bell", "anim ring"}, {}, {"wait 0.7"}},
          // Each stamp leaves the next mark on the card.
          {"stampButton",
           {"stamp", "anim stamp"},
           {active(child("stampMarks", 0), true), active(child("stampMarks", 1), false), flag("stamps", 1)}},
          {"stampButton", {"stamp", "anim stamp"}, {active(child("stampMarks", 1), true), flag("stamps", 2)}},
          {"stampButton", {"stamp", "anim stamp"}, {active(child("stampMarks", 2), true), flag("stamps", 3)}},
          {"stampButton", {"stamp", "anim stamp"}, {active(child("stampMarks", 3), true), flag("stamps", 4)}},
          // A full card is a fresh one: the fifth stamp leaves one mark.
          {"stampButton",
           {"stamp", "anim stamp"},
           {active(child("stampMarks", 0), true), active(child("stampMarks", 3), false), flag("stamps", 1)}},
          {"plantButton", {"anim wiggle"}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}, {"wait 0.5"}},
      });
  g.run({"back", "frames 2"});  // the library has no back key
  EXPECT_EQ(g.scene(), "libraryScene");
}

TEST_F(Library, ABookOnTheReadingTableOpensTurnsItsPagesAndCloses) {
  using namespace play::table;
  EXPECT_FALSE(g.obj("BookView").activeSelf());
  play::playRows(
      g, "library",
      {
          {"readingBook", {"pageTurn"}, {shown("BookView", true), shown("pageCornerBack", false), flag("page", 0)}},
          {"pageCorner", {"pageTurn"}, {flag("page", 1), shown("pageCornerBack", true)}},
          {"pageCorner", {"pageTurn"}, {flag("page", 2)}},
          {"pageCornerBack", {"pageTurn"}, {flag("page", 1)}},
          {"pageCornerBack", {"pageTurn"}, {flag("page", 0), shown("pageCornerBack", false)}},
          {"pageCorner", {"pageTurn"}, {flag("page", 1)}},
          {"pageCorner", {"pageTurn"}, {flag("page", 2)}},
          {"pageCorner", {"pageTurn"}, {flag("page", 3)}},
          // After the last page the story begins again.
          {"pageCorner", {"pageTurn"}, {flag("page", 0), shown("pageCornerBack", false)}},
          {"closeBookButton", {}, {shown("BookView", false)}},
      });
  EXPECT_EQ(pageShown(), -1);
  // Opened again, it starts at its first page.
  g.run({"tap readingBook", "tap pageCorner", "tap closeBookButton", "tap readingBook", "frames 1"});
  EXPECT_EQ(pageShown(), 0);
}

TEST_F(Library, ASwipeTurnsThePageTheWayTheFingerGoes) {
  g.run({"tap readingBook", "frames 2"});
  ASSERT_EQ(pageShown(), 0);
  struct Case {
    float dx, dy;
    int page;
    bool turns;  // with the page-turn sound
    const char* what;
  };
  const Case cases[] = {
      {300, 0, 0, false, "rightwards on the first page: there is none before it"},
      {-300, 0, 1, true, "leftwards: the next page"},
      {-300, 40, 2, true, "a little slanted still turns"},
      {-40, 0, 2, false, "too short to be a swipe"},
      {-120, 200, 2, false, "more up than across"},
      {300, 0, 1, true, "rightwards: the page before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.take();
    swipe(c.dx, c.dy);
    EXPECT_EQ(pageShown(), c.page);
    EXPECT_EQ(g.sounds(), c.turns ? Sounds{"pageTurn"} : Sounds{});
  }
  // Under the finger the pages lean its way, and settle back when it lets go.
  eng::GameObject& pages = g.obj("pages");
  float rest = pages.localPosition.x;
  eng::Vec2 at = eng::worldToScreen(pages.position().xy());
  auto point = [&](float dx) { return std::to_string(at.x + dx) + " " + std::to_string(at.y); };
  g.run({"press " + point(0), "frames 1", "move " + point(60), "frames 1", "move " + point(120), "frames 1"});
  EXPECT_GT(pages.localPosition.x, rest + 0.1f);
  g.run({"release", "frames 1"});
  EXPECT_FLOAT_EQ(pages.localPosition.x, rest);
}

// A book off the shelf goes where the finger takes it and stays where it is let go.
TEST_F(Library, ABookCarriedFromTheShelfStaysOnTheFloorWhereItLands) {
  eng::GameObject& book = g.obj("blueBook");
  g.dragVia(book, {{-1.0f, -2.0f}});
  g.run("wait 2");
  EXPECT_NEAR(book.position().x, -1.0f, 0.3f);
  EXPECT_LT(book.position().y, -2.4f) << "it fell to the floor";
  float restY = book.position().y;
  g.run("wait 2");
  EXPECT_NEAR(book.position().y, restY, 1e-3);
}

TEST_F(Library, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  g.run({"tap characterButton", "wait 0.5"});
  g.run("drag \"" + std::string(kKid) + "\" to " + px({-0.2f, -2.5f}));
  g.run({"wait 1.5", "tap characterButton", "wait 0.5"});
  seats::checkDrops(g, kKid, {{"benchCollider", "sofa"}, {"stool", "cushion"}});
}

TEST_F(Library, TheWayBackLeadsToTheUpperCorridorThroughTheOverlay) {
  g.run("tap wayBackButton");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_TRUE(g.obj("LoadingOverlay").activeSelf());
  g.run("wait 3");
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
}

TEST_F(Library, EveryTargetIsBigEnoughForAFinger) {
  g.run({"tap characterButton", "wait 0.5"});
  std::vector<play::Target> all = play::targets(g);
  // way back, reading book, globe, stamp, lamp, clock, plant, panel button
  EXPECT_EQ(play::controls(all), 8);
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
  g.run({"tap characterButton", "wait 0.5", "tap readingBook", "frames 2"});
  all = play::targets(g);
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
}

// Children left on the sofa and the cushions are seated again when the library is entered
// again from the corridor, and after the game starts anew with the same store.
TEST(LibrarySeats, ChildrenLeftOnTheReadingCornersSeatsAreSeatedAgainAfterAReturnAndARestart) {
  struct Case {
    const char* kid;
    const char* seat;  // the seat's picture
    int code;
  };
  const Case cases[] = {
      {"CharacterObject/library", "sofa", 31},
      {"CharacterObject (1)/library", "cushion", 3},
  };
  auto dir = std::filesystem::temp_directory_path() / ("ls-library-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string store = (dir / "prefs.sqlite").string();
  std::map<std::string, eng::Vec2> leftAt;
  auto check = [&](play::Game& g, const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.kid) + " " + when);
      eng::GameObject& k = g.obj(c.kid);
      EXPECT_EQ(g.pref(c.kid), c.code);
      EXPECT_TRUE(seated(k));
      if (leftAt.count(c.kid) == 0) leftAt[c.kid] = k.position().xy();
      // Back where she was left, on the seat's picture.
      EXPECT_NEAR(k.position().x, leftAt[c.kid].x, 0.02f);
      EXPECT_NEAR(k.position().y, leftAt[c.kid].y, 0.02f);
      eng::GameObject& seat = g.obj(c.seat);
      EXPECT_LT(std::fabs(k.position().x - seat.position().x), seat.size.x / 2);
    }
  };
  {
    play::Game g{"libraryScene", 5, LS_SOURCE_DATA_DIR, {}, store};
    g.run({"frames 2", "tap characterButton", "wait 0.5"});
    for (const Case& c : cases) {
      eng::Vec2 at = g.obj(c.seat).position().xy() + eng::Vec2{0, 0.4f};
      g.run("drag \"" + std::string(c.kid) + "\" to " + px(at));
      g.run("wait 1.5");
    }
    g.run({"tap characterButton", "wait 0.5"});
    check(g, "left there");
    g.run({"tap wayBackButton", "wait 3"});
    ASSERT_EQ(g.scene(), "SchoolUpperCorridorScene");
    g.run({"tap liberaryCloseDoor", "tap liberaryButton", "wait 3", "frames 2"});
    ASSERT_EQ(g.scene(), "libraryScene");
    check(g, "after a visit to the corridor");
  }
  {
    play::Game g{"libraryScene", 5, LS_SOURCE_DATA_DIR, {}, store};
    g.run("frames 2");
    check(g, "after a restart");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
