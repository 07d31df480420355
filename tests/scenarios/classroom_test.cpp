// The classroom from its real scene file, tapped and drawn on through the input path: the door,
// the light and the lamp, the board close-up and back, the way out, and finger drawing.

#include "engine/media/LineRenderer.h"
#include "engine/platform/Canvas.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "game/actors/DrawLine.h"
#include "game/rooms/classroom.h"
#include "play.h"
#include "room_table.h"
#include "seats.h"
#include "targets.h"

namespace {

using play::Sounds;
using namespace play::table;

constexpr auto px = &play::Game::px;

struct Classroom : ::testing::Test {
  play::Game g{"classroomScene"};
  void SetUp() override { g.run("frames 2"); }
  game::DrawLine& drawing() { return g.obj("drawSurface").req<game::DrawLine>(); }
  std::vector<eng::LineRenderer*> strokes() {
    std::vector<eng::LineRenderer*> out;
    for (eng::GameObject* s : g.obj("strokes").children()) out.push_back(&s->req<eng::LineRenderer>());
    return out;
  }
  eng::LineRenderer& last() { return *strokes().back(); }
  // The finger straight on the input path, between frames.
  eng::Input& finger() { return g.world().input(); }
  void frame() { g.run("frames 1"); }
};

TEST_F(Classroom, DoorLightLampPanelAndBoardAnswerAsTheyShould) {
  const eng::Color faint = game::kFaint, opaque = game::kOpaque;
  // The door's way out sits in its middle; its top half closes it.
  std::string door = px({g.obj("closedoorButton").position().x, 1.4f});
  play::playRows(
      g, "classroom",
      {
          {"",
           {},
           {colour("closedoorButton", faint), active("corridorButton", true), flag("doorOpen", true),
            colour("Light", faint), active(child("Light", 0), false), flag("lightOn", false),
            active(child("lampButton", 0), false), flag("lamplight", false), shown("BoardView", false),
            shown("ClassroomView", true), active("drawSurface", false)}},
          // The door starts open: the first tap closes it.
          {door,
           {"doorClose"},
           {colour("closedoorButton", opaque), active("corridorButton", false), flag("doorOpen", false)}},
          {door,
           {"doorOpen"},
           {colour("closedoorButton", faint), active("corridorButton", true), flag("doorOpen", true)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", opaque), active(child("Light", 0), true), flag("lightOn", true)}},
          {"lightButton",
           {"lightSwitch"},
           {colour("Light", faint), active(child("Light", 0), false), flag("lightOn", false)}},
          {"lampButton", {"lightSwitch"}, {active(child("lampButton", 0), true), flag("lamplight", true)}},
          {"lampButton", {"lightSwitch"}, {active(child("lampButton", 0), false), flag("lamplight", false)}},
          {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
          {"characterButton", {"grid", "anim gridClose"}, {flag("gridOpen", false)}, {"wait 0.5"}},
          // The close-up and back are silent.
          {"board", {}, {shown("BoardView", true), active("drawSurface", true), active("ClassroomView", false)}},
          {"classButton",
           {},
           {shown("BoardView", false), active("drawSurface", false), active("ClassroomView", true),
            flag("doorOpen", true), flag("lightOn", false)}},
      });
  g.run({"back", "frames 2"});
  EXPECT_EQ(g.scene(), "classroomScene");
}

TEST_F(Classroom, TheWayOutLeadsToTheUpperCorridorAtOnce) {
  g.take();
  g.run("tap corridorButton");
  EXPECT_EQ(g.sounds(), Sounds{"home"});
  EXPECT_FALSE(g.obj("LoadingOverlay").activeSelf());
  EXPECT_EQ(g.scene(), "SchoolUpperCorridorScene");
}

TEST_F(Classroom, StrokesStayThroughTheBoardAndBackAndPressesOnItsButtonsDrawToo) {
  g.run({"tap board", "drag " + px({-5, 1}) + " to " + px({0, 2}) + " steps 12"});
  ASSERT_EQ(strokes().size(), 1u);
  EXPECT_EQ(last().positionCount(), 14);  // the press, twelve steps of 0.4 units, the release
  g.run("tap classButton");               // the press on the way back starts a stroke as well
  ASSERT_EQ(strokes().size(), 2u);
  EXPECT_FALSE(g.obj("strokes").activeInHierarchy());
  g.run({"tap 720 500", "drag 200 200 to 400 400"});  // in the classroom view nothing draws
  EXPECT_EQ(strokes().size(), 2u);
  EXPECT_EQ(strokes()[0]->positionCount(), 14);
  g.run({"tap board", "tap " + px({3, -1})});
  EXPECT_EQ(strokes().size(), 3u);
  EXPECT_TRUE(g.obj("strokes").activeInHierarchy());
  // A tap without moving: two points at the same place.
  std::vector<eng::Vec3> dot = last().points();
  ASSERT_EQ(dot.size(), 2u);
  EXPECT_EQ(dot[0], dot[1]);
  EXPECT_NEAR(dot[0].x, 3, 1e-4);
  EXPECT_NEAR(dot[0].y, -1, 1e-4);
  EXPECT_EQ(drawing().currentLine.get(), &last().gameObject());
}

// The finger must move more than 0.1 units from the last point: a move of exactly 0.1, as the
// game measures it (a float distance on the camera's conversion of two canvas points), adds
// nothing; the next canvas point beyond adds one.
TEST_F(Classroom, APointOnlyWhenTheFingerMovedMoreThanATenth) {
  g.run("tap board");
  const eng::Vec2 start{720, 300};
  const eng::Camera& cam = eng::Camera::main();
  auto dist = [&](eng::Vec2 p) { return (cam.screenToWorld(p).xy() - cam.screenToWorld(start).xy()).length(); };
  // Straight moves cannot land on 0.1 exactly (canvas points are too coarse); slanted ones can.
  eng::Vec2 at{}, beyond{};
  for (float x = start.x; x < start.x + 1 && at.x == 0; x = std::nextafter(x, 1e9f)) {
    float y = start.y + std::sqrt(7.2f * 7.2f - (x - start.x) * (x - start.x));
    for (int k = 0; k < 8; ++k) y = std::nextafter(y, 0.f);
    for (int k = 0; k < 16 && at.x == 0; ++k, y = std::nextafter(y, 1e9f))
      if (dist({x, y}) == game::DrawLine::kMinStep) at = {x, y}, beyond = {x, std::nextafter(y, 1e9f)};
  }
  ASSERT_NE(at.x, 0) << "no canvas point exactly 0.1 away";
  ASSERT_GT(dist(beyond), game::DrawLine::kMinStep);
  finger().press(start);
  frame();
  finger().move(at);
  frame();
  EXPECT_EQ(last().positionCount(), 2) << "exactly 0.1 away";
  finger().move(beyond);
  frame();
  EXPECT_EQ(last().positionCount(), 3) << "0.1 and a little away";
  EXPECT_EQ(last().position(2).y, cam.screenToWorld(beyond).y);
  // From the new point on, the next must again be more than 0.1 from it.
  finger().move(beyond + eng::Vec2{0, 7.1f});
  frame();
  EXPECT_EQ(last().positionCount(), 3);
  finger().move(beyond + eng::Vec2{0, 7.3f});
  frame();
  EXPECT_EQ(last().positionCount(), 4);
}

TEST_F(Classroom, AtMostOnePointAFrameHoweverFastTheFinger) {
  g.run("tap board");
  finger().press({200, 300});
  frame();
  // Many moves between two frames: one point, where the finger is at the frame.
  for (float x = 220; x <= 600; x += 20) finger().move({x, 300});
  frame();
  ASSERT_EQ(last().positionCount(), 3);
  EXPECT_NEAR(last().position(2).x, eng::screenToWorld({600, 300}).x, 1e-5);
  // Big jumps, one a frame: one point each, long straight segments between them.
  for (int i = 1; i <= 5; ++i) {
    finger().move({600.f + i * 100, 300.f + (i % 2) * 200});
    frame();
  }
  EXPECT_EQ(last().positionCount(), 8);
  // A held finger that does not move adds nothing.
  g.run("frames 10");
  EXPECT_EQ(last().positionCount(), 8);
  EXPECT_EQ(drawing().fingerPosition.size(), 8u);
  finger().release({1100, 300});
  frame();
  EXPECT_EQ(strokes().size(), 1u);
}

TEST_F(Classroom, AFingerAlreadyDownWhenTheSurfaceWakesDrawsNothing) {
  finger().press({700, 300});  // pressed in the classroom view: no surface yet
  frame();
  g.obj("drawSurface").setActive(true);
  finger().move({800, 350});
  g.run("frames 3");
  EXPECT_TRUE(strokes().empty());
  finger().release({800, 350});
  frame();
  g.run("tap 600 300");
  EXPECT_EQ(strokes().size(), 1u);
}

// The chalk line: a wide, light stroke on the dark board.
TEST_F(Classroom, StrokesLookLikeChalkOnTheBoard) {
  g.run({"tap board", "drag " + px({-4, 0}) + " to " + px({4, 0}) + " steps 16"});
  auto canvas = eng::Canvas::headless();
  canvas->draw(g.world());
  int x = static_cast<int>(eng::worldToScreen({0, 0}).x), chalk = 0, board = 0;
  for (int y = 330; y < 390; ++y) {
    eng::Color c = canvas->pixel(x, y);
    if (c.r > 0.7f && c.g > 0.7f && c.b > 0.6f)
      ++chalk;
    else if (c.g > c.r + 0.15f)
      ++board;
  }
  EXPECT_GE(chalk, 9) << "a line a finger's chalk wide";
  EXPECT_LE(chalk, 18);
  EXPECT_GE(board, 40) << "on the green board";
  auto& line = last();
  EXPECT_GT(line.grain, 0);
  EXPECT_TRUE(line.useWorldSpace);
}

// Children dropped all over the three chairs, the two stools and the floor between them; the
// teacher's table and the bookshelf, which hold books, let them through to the floor.
TEST_F(Classroom, WhereverAChildIsDroppedFigureCodeAndPlaceAgree) {
  const char* kid = "CharacterObject (1)/classroom";
  g.run({"tap characterButton", "wait 0.5"});
  g.run({"drag \"" + std::string(kid) + "\" to " + px({-7.5f, -2.5f}), "wait 1.5", "tap characterButton", "wait 0.5"});
  seats::checkDrops(g, kid,
                    {{"chairCollider", "chair"},
                     {"chairCollider", "chair (1)"},
                     {"chairCollider", "chair (2)"},
                     {"stool", "teacherStool"},
                     {"stool", "readingStool"}});
}

// The books can be picked up from the teacher's table and come to rest where they are put: on
// the shelf "books", back on the table, or on the floor.
TEST_F(Classroom, BooksLieWhereTheyArePutOnTheShelfTheTableOrTheFloor) {
  struct Put {
    const char* book;
    eng::Vec2 over;
    const char* onto;
  };
  for (const Put& p :
       {Put{"BookImage", {9.35f, 2.4f}, "books"}, Put{"bookImage", {9.35f, 2.4f}, "books"},
        Put{"BookImage", {6.4f, 0.3f}, "tableCollider"}, Put{"bookImage", {-3.f, 0.f}, "indoorfloorCollider"}}) {
    SCOPED_TRACE(std::string(p.book) + " onto " + p.onto);
    eng::GameObject& book = g.obj(p.book);
    g.dragVia(book, {p.over});
    g.run("wait 1.5");
    eng::GameObject& under = g.obj(p.onto);
    float top = under.position().y + under.size.y / 2;
    EXPECT_NEAR(book.position().x, p.over.x, 0.3f);
    EXPECT_GT(book.position().y, top) << "resting on it";
    EXPECT_LT(book.position().y, top + book.size.y) << "resting on it";
  }
}

// Every control a child can reach, in each view, is at least 80 x 80 canvas pixels.
TEST_F(Classroom, EveryControlIsBigEnoughForAFinger) {
  auto check = [&](int atLeast) {
    std::vector<play::Target> all = play::targets(g);
    EXPECT_EQ(play::tooSmallForAFinger(all), std::vector<std::string>{});
    EXPECT_GE(play::controls(all), atLeast);
  };
  g.run("wait 1");  // the panel's button has popped in
  check(6);         // board, door, way out, light, lamp, panel button
  g.run("tap board");
  check(2);
}

}  // namespace
