// The pictures that are no controls answer a tap, in the real rooms, through the input path:
// the decoration moves and comes back with its sound, the chalk pieces choose the chalk, the
// duster puffs, the doors answer over their whole picture and the locked unicorn wiggles.
#include <algorithm>
#include <cmath>

#include "engine/media/LineRenderer.h"
#include "engine/media/ParticleSystem.h"
#include "engine/platform/Canvas.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "engine/services/Ads.h"
#include "game/rooms/SchoolCorridor.h"
#include "play.h"

namespace {

using play::Sounds;
constexpr auto px = &play::Game::px;

struct Look {
  eng::Vec3 scale;
  float turn;
  std::string sprite;
};

Look look(eng::GameObject& o) {
  auto* img = o.get<eng::Image>();
  return {o.localScale, o.localEuler.z, img && img->sprite() ? img->sprite()->ref : ""};
}

bool same(const Look& a, const Look& b) {
  return std::abs(a.scale.x - b.scale.x) < 1e-4f && std::abs(a.scale.y - b.scale.y) < 1e-4f &&
         std::abs(a.turn - b.turn) < 0.01f && a.sprite == b.sprite;
}

// Each row taps one picture by name: within two frames its sound plays and it moves (or shows
// something), and a second later it is back as it was.
TEST(Answers, ThingsThatLookTouchableAnswerAndComeBackToRest) {
  struct Row {
    const char* scene;
    const char* tap;
    Sounds sounds;
    const char* moves;  // what moves or changes; "" for an answer that only sounds
    const char* shows = "";
    const char* puffs = "";  // the effect whose particles are out within the two frames
  };
  const Row rows[] = {
      {"MainScene", "bus", {"beep"}, "bus"},
      {"MainScene", "school", {"bell"}, "school"},
      {"outdoorScene", "bellTower", {"bell"}, "bellTower"},
      {"outdoorScene", "sun", {"lab2"}, "", "sunGlow"},  // it turns by itself: its glow shows
      {"outdoorScene", "flag", {"grid"}, "flag"},
      {"SchoolCorridorScene", "chair", {"machinebtnTap"}, "chair"},
      {"SchoolUpperCorridorScene", "floorSign", {"machinebtnTap"}, "floorSign"},
      {"SchoolUpperCorridorScene", "noticeBoard", {"cupboardClose"}, "noticeBoard"},
      {"classroomScene", "globe", {"play"}, "globe"},
      {"classroomScene", "map", {"grid"}, "map"},
      {"classroomScene", "doorSign", {"cupboardClose"}, "doorSign"},
      {"labScene", "lampShade", {"machinebtnTap"}, "lampShade"},
      {"officeScene", "cabinet", {"cupboardClose"}, "cabinet"},
      {"washroomScene", "mirror", {"lab2"}, "mirror", "mirrorGlint"},
      {"washroomScene", "commode1", {"flush"}, "commode1"},
      {"washroomScene", "soapDispenser", {"play"}, "soapDispenser", "", "soapBubble"},
      {"washroomScene", "towelCloth", {"grid"}, "towel"},
      {"groundScene", "carouselHorse", {"neigh"}, "carouselHorse"},
      {"groundScene", "swingSeat", {"squeak"}, ""},
      {"groundScene", "fuselage", {"grid"}, "plane"},
      {"groundScene", "sun", {"lab2"}, "", "sunGlow"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.scene) + ": " + r.tap);
    play::Game g{r.scene};
    g.run("wait 4");  // the menu's start-up panel has gone
    eng::GameObject* moving = *r.moves ? &g.obj(r.moves) : nullptr;
    Look rest = moving ? look(*moving) : Look{};
    g.take();
    g.run({"tap " + px(g.obj(r.tap).position().xy()), "frames 2"});
    EXPECT_EQ(g.sounds(), r.sounds);
    if (moving) {
      EXPECT_FALSE(same(look(*moving), rest)) << r.moves << " answers with a move";
    }
    if (*r.shows) {
      EXPECT_TRUE(g.obj(r.shows).activeInHierarchy()) << r.shows;
    }
    if (*r.puffs) {
      EXPECT_FALSE(g.obj(r.puffs).req<eng::ParticleSystem>().particles().empty()) << r.puffs;
    }
    g.run("wait 1.5");
    if (moving) {
      EXPECT_TRUE(same(look(*moving), rest)) << r.moves << " is back at rest";
    }
    if (*r.shows) {
      EXPECT_FALSE(g.obj(r.shows).activeInHierarchy()) << r.shows;
    }
  }
}

struct Board : ::testing::Test {
  play::Game g{"classroomScene"};
  void SetUp() override { g.run({"frames 2", "tap board", "frames 1"}); }
  std::vector<eng::LineRenderer*> strokes() {
    std::vector<eng::LineRenderer*> out;
    for (eng::GameObject* s : g.obj("strokes").children()) out.push_back(&s->req<eng::LineRenderer>());
    return out;
  }
  // Pixels close to `c` down the middle of a stroke drawn across the board at y 0.
  int pixelsOf(eng::Color c) {
    auto canvas = eng::Canvas::headless();
    canvas->draw(g.world());
    int x = static_cast<int>(eng::worldToScreen({0, 0}).x), n = 0;
    for (int y = 330; y < 390; ++y) {
      eng::Color p = canvas->pixel(x, y);
      if (std::abs(p.r - c.r) < 0.12f && std::abs(p.g - c.g) < 0.12f && std::abs(p.b - c.b) < 0.12f) ++n;
    }
    return n;
  }
  void strokeAcross() { g.run("drag " + px({-4, 0}) + " to " + px({4, 0}) + " steps 16"); }
};

// A piece of chalk on the ledge makes the strokes that follow its colour, with the chalk's
// sound; the stroke its own tap starts keeps the chalk it was begun with.
TEST_F(Board, AChalkPieceColoursTheStrokesThatFollow) {
  struct Piece {
    const char* name;
    eng::Color colour;
  };
  const eng::Color white = eng::Assets::parseColor("#f4f1e6");
  const Piece pieces[] = {{"pinkChalk", eng::Assets::parseColor("#ffafc5")},
                          {"yellowChalk", eng::Assets::parseColor("#ffe066")},
                          {"blueChalk", eng::Assets::parseColor("#8ecae6")},
                          {"whiteChalk", white}};
  strokeAcross();
  ASSERT_GE(pixelsOf(white), 9) << "the template's white first";
  for (const Piece& p : pieces) {
    SCOPED_TRACE(p.name);
    g.take();
    eng::Color before = strokes().back()->color;
    g.run("tap " + std::string(p.name));
    EXPECT_EQ(g.sounds(), Sounds{"chalk"});
    EXPECT_EQ(strokes().back()->color, before) << "the tap's own stroke keeps the chalk it began with";
    strokeAcross();
    EXPECT_GE(pixelsOf(p.colour), 9) << "the new stroke is drawn in that chalk";
  }
}

TEST_F(Board, TheDusterPuffsChalkDustAndErasesNothing) {
  strokeAcross();
  size_t drawn = strokes().size();
  auto& dust = g.obj("chalkDust").req<eng::ParticleSystem>();
  ASSERT_FALSE(dust.isPlaying());
  g.take();
  g.run({"tap bigDuster", "frames 2"});
  EXPECT_EQ(g.sounds(), Sounds{"grid"});
  EXPECT_TRUE(dust.isPlaying());
  EXPECT_FALSE(dust.particles().empty());
  g.run("wait 2");
  EXPECT_FALSE(dust.isPlaying()) << "one puff";
  EXPECT_EQ(strokes().size(), drawn + 1) << "every stroke stays; the tap drew its own";
  EXPECT_GE(pixelsOf(eng::Assets::parseColor("#f4f1e6")), 9);
}

// Doors answer over their whole picture: the rim and the open doorway close the door, and the
// way in sits apart from the middle of the doorway.
TEST(Doors, AnswerWhereverTheyAreDrawn) {
  struct Row {
    const char* scene;
    std::vector<std::string> before;  // script lines that open the door
    eng::Vec2 at;                     // world point tapped
    Sounds sounds;
  };
  const Row rows[] = {
      {"outdoorScene", {}, {1.4f, -1.15f}, {"doorOpen"}},                           // the rim, closed
      {"outdoorScene", {}, {0.0f, -2.85f}, {"doorOpen"}},                           // the rim's foot
      {"outdoorScene", {"tap Button", "wait 0.6"}, {0.6f, -1.0f}, {"doorClose"}},   // the open doorway
      {"outdoorScene", {"tap Button", "wait 0.6"}, {-1.45f, 0.3f}, {"doorClose"}},  // the rim, open
      {"classroomScene", {}, {-8.45f, 0.0f}, {"doorClose"}},                        // the doorway's middle
      {"classroomScene", {}, {-7.45f, 0.5f}, {"doorClose"}},                        // the rim
      {"classroomScene", {}, {-8.45f, -1.2f}, {"doorClose"}},                       // the doorway's foot
      {"labScene", {}, {-8.6f, 0.0f}, {"doorClose"}},
      {"labScene", {}, {-7.45f, 0.5f}, {"doorClose"}},
      {"labScene", {}, {-8.6f, -1.3f}, {"doorClose"}},
      {"washroomScene", {}, {-8.55f, 0.5f}, {"doorClose"}},  // in the open cubicle
      // The wardrobe: its top and its foot open it; the open hanging space closes it, beside
      // the costume and below it, and so does its rim.
      {"SchoolCorridorScene", {}, {-8.7f, 2.85f}, {"cupboardOpen"}},
      {"SchoolCorridorScene", {}, {-9.9f, -1.6f}, {"cupboardOpen"}},
      {"SchoolCorridorScene", {"tap closedoor"}, {-8.0f, 0.9f}, {"cupboardClose"}},
      {"SchoolCorridorScene", {"tap closedoor"}, {-8.7f, -1.2f}, {"cupboardClose"}},
      {"SchoolCorridorScene", {"tap closedoor"}, {-7.4f, -0.4f}, {"cupboardClose"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.scene) + " at " + px(r.at));
    play::Game g{r.scene};
    g.run("frames 2");
    for (auto& line : r.before) g.run(line);
    g.take();
    g.run({"tap " + px(r.at), "frames 1"});
    EXPECT_EQ(g.sounds(), r.sounds);
    EXPECT_EQ(g.scene(), r.scene) << "nobody leaves the room";
  }
  // The way in stands apart from what closes the door: on the path, a finger's half below it.
  play::Game g{"outdoorScene"};
  g.run({"frames 2", "tap Button", "wait 0.6"});
  eng::WorldRect enter = eng::worldRect(g.obj("enterButton")), frame = eng::worldRect(g.obj("doorFrame"));
  float gapPx = ((frame.center.y - frame.size.y / 2) - (enter.center.y + enter.size.y / 2)) * eng::kPixelsPerUnit;
  EXPECT_GE(gapPx, 20);
  g.take();
  g.run({"tap enterButton", "frames 1"});
  EXPECT_EQ(g.scene(), "SchoolCorridorScene");
}

// A door's way in (the wardrobe's next costume) stands a finger's width and more apart from
// everything that toggles the door, big enough for a small finger and clear of the banner, and
// a tap on its middle does its own thing and never closes the door.
TEST(Doors, TheirWaysInStandApartFromWhatClosesThem) {
  struct Row {
    const char* scene;
    std::vector<std::string> before;    // opens the door
    const char* control;                // the way in
    std::vector<std::string> toggling;  // what toggles the door while it is open; "NAME#0": its child 0
    const char* leadsTo;                // the scene the control leads to; "" for the costume change
  };
  const Row rows[] = {
      {"classroomScene", {}, "corridorButton", {"doorFrame", "closedoorButton"}, "SchoolUpperCorridorScene"},
      {"labScene", {}, "labDoorButton", {"doorFrame", "closedoorButton"}, "SchoolUpperCorridorScene"},
      {"SchoolCorridorScene", {"tap closedoor"}, "nextButton", {"closedoor#0"}, ""},
  };
  auto apartPx = [](const eng::WorldRect& a, const eng::WorldRect& b) {
    return std::max(std::abs(a.center.x - b.center.x) - (std::abs(a.size.x) + std::abs(b.size.x)) / 2,
                    std::abs(a.center.y - b.center.y) - (std::abs(a.size.y) + std::abs(b.size.y)) / 2) *
           eng::kPixelsPerUnit;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.scene) + ": " + r.control);
    play::Game g;
    g.run({"wait 3", "load " + std::string(r.scene), "wait 2"});  // the banner is up
    for (auto& line : r.before) g.run(line);
    eng::GameObject& control = g.obj(r.control);
    ASSERT_TRUE(control.activeInHierarchy());
    eng::WorldRect c = eng::worldRect(control);
    EXPECT_GE(std::abs(c.size.x) * eng::kPixelsPerUnit, 80);
    EXPECT_GE(std::abs(c.size.y) * eng::kPixelsPerUnit, 80);
    for (const std::string& name : r.toggling) {
      auto hash = name.find('#');
      eng::GameObject& o = hash == std::string::npos ? g.obj(name) : g.obj(name.substr(0, hash)).child(0);
      EXPECT_GE(apartPx(c, eng::worldRect(o)), 20) << name;
    }
    auto banners = eng::ads::network(g.world()).visibleBanners();
    ASSERT_FALSE(banners.empty());
    eng::Vec2 topLeft = eng::worldToScreen(c.center + eng::Vec2{-std::abs(c.size.x), std::abs(c.size.y)} * 0.5f);
    for (auto& b : banners) {
      float gap = std::max({b.x - (topLeft.x + std::abs(c.size.x) * eng::kPixelsPerUnit), topLeft.x - (b.x + b.w),
                            topLeft.y - (b.y + b.h)});
      EXPECT_GE(gap, 40) << "canvas px from the banner";
    }
    auto* corridor = g.world().findComponent<game::SchoolCorridor>();
    int costume = corridor ? corridor->costume : -1;
    g.take();
    g.run({"tap " + std::string(r.control), "wait 3"});
    for (auto& e : g.take()) {
      std::string clip = e["event"] == "sound" ? e.value("clip", "") : "";
      EXPECT_EQ(clip.find("lose"), std::string::npos) << "the door stays open: " << e;
    }
    if (*r.leadsTo) {
      EXPECT_EQ(g.scene(), r.leadsTo);
    } else {
      EXPECT_EQ(g.scene(), r.scene);
      ASSERT_NE(corridor, nullptr);
      EXPECT_EQ(corridor->costume, costume + 1) << "the next costume";
      EXPECT_TRUE(control.activeInHierarchy()) << "the wardrobe stays open";
    }
  }
}

// The locked toy answers with a wiggle and a bounce of its badge, never with the ad; the badge
// stands beside it, so a finger on the toy never lands on it.
TEST(LockedUnicorn, WigglesAndBouncesItsBadgeAndTheBadgeStandsApart) {
  play::Game g;
  g.run({"wait 3", "load SchoolCorridorScene", "wait 1"});
  eng::GameObject& toy = g.obj("bonusUnicorn");
  eng::GameObject& badge = g.obj("unicornVideoBadge");
  eng::WorldRect a = eng::worldRect(toy), b = eng::worldRect(badge);
  float apart = std::max(std::abs(a.center.x - b.center.x) - (a.size.x + b.size.x) / 2,
                         std::abs(a.center.y - b.center.y) - (a.size.y + b.size.y) / 2);
  EXPECT_GE(apart * eng::kPixelsPerUnit, 20) << "canvas px between toy and badge";
  Look toyRest = look(toy), badgeRest = look(badge);
  g.take();
  g.run({"tap bonusUnicorn", "frames 2"});
  auto events = g.take();
  for (auto& e : events) {
    EXPECT_NE(e["event"], "sound") << "no squeak while locked: " << e;
    EXPECT_NE(e.value("format", ""), "rewarded") << e;
  }
  EXPECT_FALSE(same(look(toy), toyRest)) << "it wiggles";
  g.run("frames 6");
  EXPECT_GT(badge.localScale.x, badgeRest.scale.x) << "its badge bounces";
  g.run("wait 1.2");
  EXPECT_TRUE(same(look(toy), toyRest));
  EXPECT_TRUE(same(look(badge), badgeRest));
  EXPECT_FALSE(eng::ads::network(g.world()).fullScreenShowing()) << "the tap never reaches the ad";
}

}  // namespace
