// The upper corridor from its real scene file, tapped through the input path: three doors that
// open and close each on its own, the ways into the rooms and down the stairs, and the loading
// overlay on the way up from the corridor, as the screen shows it.
#include "engine/platform/Canvas.h"
#include "engine/ui/Image.h"
#include "game/rooms/SchoolUpperCorridor.h"
#include "game/shell/LoadingScene.h"
#include "play.h"
#include "room_table.h"
#include "seats.h"
#include "targets.h"

namespace {

using play::Sounds;
using namespace play::table;

struct Door {
  const char* control;
  const char* flag;
  const char* wayIn;
  const char* leadsTo;
};
const Door kDoors[] = {
    {"classroomCloseDoor", "classroomdooropen", "classroomButton", "classroomScene"},
    {"labCloseDoor", "labdooropen", "labButton", "labScene"},
    {"liberaryCloseDoor", "librarydooropen", "liberaryButton", "libraryScene"},
};

std::vector<Check> doorIs(const Door& d, bool open) {
  return {image(d.control, !open), active(child(d.control, 0), open), active(child(d.control, 1), open),
          flag(d.flag, open)};
}
std::vector<Check> operator+(std::vector<Check> a, const std::vector<Check>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Check> doorsAre(bool classroom, bool lab, bool library) {
  return doorIs(kDoors[0], classroom) + doorIs(kDoors[1], lab) + doorIs(kDoors[2], library);
}

// A point on the open door above its way-in control, in canvas pixels for a tap.
std::string above(play::Game& g, const char* door) {
  eng::GameObject& d = g.obj(door);
  return play::Game::px({d.position().x, d.position().y + 1.4f});
}

struct Upper : ::testing::Test {
  play::Game g{"SchoolUpperCorridorScene"};
  void SetUp() override { g.run("frames 2"); }
  void untilScene(const std::string& name, double seconds = 6) {
    double end = g.world().time() + seconds;
    while (g.scene() != name && g.world().time() < end) g.run("frames 1");
  }
};

TEST_F(Upper, EachDoorOpensAtTheFirstTapClosesAtTheNextAndLeavesTheOthersAlone) {
  play::playRows(g, "SchoolUpperCorridor",
                 {
                     {"", {}, doorsAre(false, false, false) + std::vector<Check>{flag("gridOpen", false)}},
                     {"classroomCloseDoor", {"doorOpen"}, doorsAre(true, false, false)},
                     {"labCloseDoor", {"doorOpen"}, doorsAre(true, true, false)},
                     // A tap on the open doorway, away from the way in, closes that door only.
                     {above(g, "classroomCloseDoor"), {"doorClose"}, doorsAre(false, true, false)},
                     {"liberaryCloseDoor", {"doorOpen"}, doorsAre(false, true, true)},
                     {above(g, "labCloseDoor"), {"doorClose"}, doorsAre(false, false, true)},
                     {above(g, "liberaryCloseDoor"), {"doorClose"}, doorsAre(false, false, false)},
                     {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
                     {"characterButton",
                      {"grid", "anim gridClose"},
                      doorsAre(false, false, false) + std::vector<Check>{flag("gridOpen", false)}},
                 });
  g.run({"back", "frames 2"});  // no back key here
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
  EXPECT_EQ(g.sounds(), Sounds{});
}

// The way in is a control of its own: the dispatch knows no branch for its name, so the door
// stays as it is while the overlay takes the child into the room.
TEST(UpperCorridor, EveryWayInAndTheWayDownLeadThroughTheOverlayToTheirRoom) {
  struct Way {
    const char* door;  // opened first; "" for none
    const char* control;
    const char* leadsTo;
  };
  std::vector<Way> ways;
  for (const Door& d : kDoors) ways.push_back({d.control, d.wayIn, d.leadsTo});
  ways.push_back({"", "downstairsButton", "SchoolCorridorScene"});
  for (const Way& w : ways) {
    SCOPED_TRACE(w.control);
    play::Game g("SchoolUpperCorridorScene");
    g.run("frames 2");
    std::vector<Check> before = doorsAre(false, false, false);
    if (*w.door) {
      g.run(std::string("tap ") + w.door);
      for (const Door& d : kDoors)
        if (std::string(d.control) == w.door) before = doorsAre(&d == &kDoors[0], &d == &kDoors[1], &d == &kDoors[2]);
    }
    play::playRows(g, "SchoolUpperCorridor", {{w.control, {"home"}, before}});
    auto& room = g.comp<game::SchoolUpperCorridor>("UpperCorridor");
    EXPECT_TRUE(g.obj("LoadingOverlay").activeSelf());
    EXPECT_EQ(room.loading->sceneToLoad, w.leadsTo);
    EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");  // the room runs on meanwhile
    g.run("wait 2.6");
    EXPECT_EQ(g.scene(), w.leadsTo);
  }
}

TEST_F(Upper, OnlyTheDoorsOwnNamesOpenThem) {
  eng::GameObject& door = g.obj("liberaryCloseDoor");
  g.take();
  // The library door answers to its own spelling only.
  for (const char* nearMiss : {"libraryCloseDoor", "LiberaryCloseDoor", "liberaryCloseDoor ", "liberaryclosedoor"}) {
    door.name = nearMiss;
    play::playRows(
        g, "SchoolUpperCorridor",
        {{nearMiss, {}, {image(nearMiss, true), active(child(nearMiss, 0), false), flag("librarydooropen", false)}}});
  }
  door.name = "liberaryCloseDoor";
  play::playRows(g, "SchoolUpperCorridor", {{"liberaryCloseDoor", {"doorOpen"}, doorsAre(false, false, true)}});
}

TEST_F(Upper, LeavingAndComingBackFindsEveryDoorClosed) {
  g.run({"tap classroomCloseDoor", "tap labCloseDoor", "tap liberaryCloseDoor"});
  play::playRows(g, "SchoolUpperCorridor", {{"", {}, doorsAre(true, true, true)}});
  g.run("tap downstairsButton");
  untilScene("SchoolCorridorScene");
  ASSERT_EQ(g.scene(), "SchoolCorridorScene");
  g.run({"frames 2", "tap stairsButton"});
  untilScene("SchoolUpperCorridorScene");
  ASSERT_EQ(g.scene(), "SchoolUpperCorridorScene");
  g.run("frames 2");
  play::playRows(g, "SchoolUpperCorridor",
                 {{"", {}, doorsAre(false, false, false) + std::vector<Check>{flag("gridOpen", false)}}});
}

// Up the corridor's stairs: the child sees the corridor through the overlay's first wait, then
// the progress screen with its bar growing in twenty steps, and arrives a second after the
// bar is full; the home sound plays as she taps.
TEST(UpperCorridor, TheStairsUpShowTheWholeLoadingOverlay) {
  play::Game g("SchoolCorridorScene");
  g.run("frames 2");
  auto canvas = eng::Canvas::headless();
  g.take();
  g.run("tap stairsButton");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  auto& overlay = g.comp<game::LoadingScene>("LoadingOverlay");
  ASSERT_EQ(overlay.sceneToLoad, "SchoolUpperCorridorScene");
  const double wait = overlay.wait;  // the overlay goes with its scene
  // The progress screen's own colour in a corner it leaves bare, and the bar's row.
  const eng::Color screen{0xff / 255.f, 0xf3 / 255.f, 0xc4 / 255.f, 1};
  eng::GameObject& bar = g.obj("Progressbar");
  eng::Vec2 left = eng::worldToScreen({bar.position().x - bar.size.x / 2, bar.position().y});
  float barPx = bar.size.x * 72;
  auto near = [](eng::Color a, eng::Color b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
  };
  auto shown = [&] {
    canvas->draw(g.world());
    return near(canvas->pixel(60, 60), screen);
  };
  auto filledTo = [&] {  // how far the bar's green reaches, as a fraction
    int x = static_cast<int>(left.x) + 2;
    while (x < left.x + barPx && canvas->pixel(x, static_cast<int>(left.y)).g > 0.6f &&
           canvas->pixel(x, static_cast<int>(left.y)).r < 0.5f)
      ++x;
    return (x - left.x) / barPx;
  };
  EXPECT_FALSE(shown()) << "the first wait shows the corridor";
  std::vector<float> steps;
  long lastStep = 0, firstShown = 0, start = g.world().frameCount();
  while (g.scene() == "SchoolCorridorScene" && g.world().frameCount() - start < 400) {
    g.run("frames 1");
    if (g.scene() != "SchoolCorridorScene") break;
    if (!shown()) continue;
    if (!firstShown) firstShown = g.world().frameCount();
    float f = filledTo();
    if (steps.empty() || f > steps.back() + 0.01f) {
      steps.push_back(f);
      lastStep = g.world().frameCount();
    }
  }
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
  EXPECT_NEAR((firstShown - start) / 60.0, wait, 0.05);
  ASSERT_EQ(steps.size(), 20u);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 0.05 * (i + 1), 0.02) << i;
  EXPECT_NEAR((g.world().frameCount() - lastStep) / 60.0, 1.05, 0.05);  // its step, then a second
  EXPECT_EQ(g.sounds(), Sounds{});
}

TEST_F(Upper, WhereverAChildIsDroppedOnTheBenchOrTheFloorFigureCodeAndPlaceAgree) {
  const char* kid = "CharacterObject (2)/upper";
  g.run({"tap characterButton", "wait 0.5"});
  g.run({"drag \"" + std::string(kid) + "\" to " + play::Game::px({-7.5f, -2.5f}), "wait 1.5", "tap characterButton",
         "wait 0.5"});
  seats::checkDrops(g, kid, {{"benchCollider", "benchCollider"}});
}

// Every control a child can reach, in every state of the room, is at least 80 x 80 canvas pixels.
TEST_F(Upper, EveryControlIsBigEnoughForAFinger) {
  g.run({"tap classroomCloseDoor", "tap labCloseDoor", "tap liberaryCloseDoor"});
  std::vector<play::Target> all = play::targets(g);
  EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
  EXPECT_GE(play::controls(all), 11);  // three doors, their doorways and ways in, the way down, the panel's button
}

}  // namespace
