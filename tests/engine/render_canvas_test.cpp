// The headless canvas: what lands on which pixel, and screenshots.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <thread>

#include "engine/core/Draw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/media/LineRenderer.h"
#include "engine/media/ParticleSystem.h"
#include "engine/platform/Blend.h"
#include "engine/platform/Canvas.h"
#include "engine/platform/Png.h"
#include "engine/platform/SpriteCache.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

::testing::AssertionResult near(Color got, Color want, float tol = 2.5f / 255) {
  if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol && std::fabs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                       << ") want (" << want.r * 255 << ", " << want.g * 255 << ", " << want.b * 255
                                       << ")";
}

Color rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }

// What a canvas shows, pixel by pixel.
std::vector<Color> allPixels(Canvas& c) {
  std::vector<Color> px;
  px.reserve(1440 * 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1440; ++x) px.push_back(c.pixel(x, y));
  return px;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a cached picture shows, copied as the canvas copies it onto an opaque ground.
std::string shows(const SurfaceView& v) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, v.w, v.h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(out, nullptr, 0xff204060);
  SDL_BlitSurface(v.surface, nullptr, out, nullptr);
  std::string px(static_cast<const char*>(out->pixels), static_cast<size_t>(out->pitch) * out->h);
  SDL_FreeSurface(out);
  return px;
}

// A software renderer over a small surface, for sprite caches made on their own.
struct SmallRenderer {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  SmallRenderer() = default;
  SmallRenderer(const SmallRenderer&) = delete;
  SmallRenderer& operator=(const SmallRenderer&) = delete;
  ~SmallRenderer() {
    if (r) SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
  }
};

struct RenderCanvas : ::testing::Test {
  World w;
  std::unique_ptr<Canvas> canvas = Canvas::headless();
  void SetUp() override {
    registerUi(w);
    w.addEmptyScene("Room");
  }
  Image& pic(const std::string& sprite, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = w.create(sprite, parent);
    o.setPosition({pos.x, pos.y, 0});
    o.size = size;
    Image& img = o.add<Image>();
    img.setSprite(w.assets().sprite(sprite));
    return img;
  }
  Color at(float x, float y) {
    Vec2 p = Camera::main().worldToScreen(Vec3{x, y, 0});
    return canvas->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(RenderCanvas, ShapesShowTheirColourAtTheirCentre) {
  struct Case {
    const char* sprite;
    Vec2 pos;
    Color want;
  };
  std::vector<Case> cases = {
      {"shape:rect:#ff0000", {-6, 2}, rgb(255, 0, 0)},
      {"shape:round:#2060c0:30", {-2, 2}, rgb(0x20, 0x60, 0xc0)},
      {"shape:ellipse:#30a040", {2, 2}, rgb(0x30, 0xa0, 0x40)},
  };
  for (auto& c : cases) pic(c.sprite, c.pos, {3, 2});
  canvas->draw(w);
  for (auto& c : cases) {
    EXPECT_TRUE(near(at(c.pos.x, c.pos.y), c.want)) << c.sprite;
    // Just outside the shape: the background.
    EXPECT_TRUE(near(at(c.pos.x + 1.6f, c.pos.y), Canvas::background())) << c.sprite;
  }
  // A rounded corner and the ellipse's corner region leave the background showing.
  EXPECT_TRUE(near(at(-2 - 1.48f, 2 + 0.98f), Canvas::background()));
  EXPECT_TRUE(near(at(2 + 1.4f, 2 + 0.9f), Canvas::background()));
}

TEST_F(RenderCanvas, OrderTintFillAndRotation) {
  pic("shape:rect:#0000ff", {0, 0}, {4, 4});
  pic("shape:rect:#ffffff", {0, 0}, {2, 2}).setColor({1, 1, 0, 1});  // yellow tint, on top
  Image& bar = pic("shape:rect:#00ff00", {-6, -3}, {4, 1});
  bar.setFillAmount(0.5f);
  Image& faint = pic("shape:rect:#000000", {6, -3}, {2, 1});
  faint.setColor({1, 1, 1, 5 / 255.f});
  Image& turned = pic("shape:rect:#ff00ff", {6, 3}, {3, 0.5f});
  turned.gameObject().localEuler.z = 90;
  Image& hidden = pic("shape:rect:#ff0000", {-6, 3}, {1, 1});
  hidden.setEnabled(false);
  canvas->draw(w);
  EXPECT_TRUE(near(at(0, 0), rgb(255, 255, 0)));
  EXPECT_TRUE(near(at(1.5f, 0), rgb(0, 0, 255)));
  EXPECT_TRUE(near(at(-7, -3), rgb(0, 255, 0)));
  EXPECT_TRUE(near(at(-5, -3), Canvas::background()));  // the right half is cropped
  Color bg = Canvas::background();
  float k = 1 - 5 / 255.f;
  EXPECT_TRUE(near(at(6, -3), {bg.r * k, bg.g * k, bg.b * k, 1}, 1.5f / 255));
  EXPECT_TRUE(near(at(6, 4.2f), rgb(255, 0, 255)));  // upright after a quarter turn
  EXPECT_TRUE(near(at(7.2f, 3), bg));
  EXPECT_TRUE(near(at(-6, 3), bg));
}

TEST_F(RenderCanvas, PressedButtonIsDarkerWithItsChildren) {
  Image& img = pic("shape:rect:#ffffff", {0, 0}, {3, 3});
  img.gameObject().add<Button>();
  pic("shape:rect:#ffffff", {1, 1}, {0.5f, 0.5f}, &img.gameObject());
  w.input().press({720, 360});
  w.step();
  canvas->draw(w);
  EXPECT_TRUE(near(at(0, 0), rgb(204, 204, 204)));
  EXPECT_TRUE(near(at(1, 1), rgb(204, 204, 204)));
  w.input().release({720, 360});
  w.step();
  canvas->draw(w);
  EXPECT_TRUE(near(at(0, 0), rgb(255, 255, 255)));
}

// A type the engine has never heard of draws once it registers its step: a square of its
// colour on its object, after the object's picture (a later stage), shaded by a pressed button.
struct Swatch : Component {
  LS_COMPONENT(Swatch)
  Color colour{1, 0, 0, 1};
};
const bool kSwatchDraws = registerDrawStep(Swatch::kType, [] {
  DrawStep d;
  d.stage = DrawStep::Stage::Lines;
  d.draw = [](Component& c, Painter& p, Color tint) {
    auto& s = static_cast<Swatch&>(c);
    Vec2 centre = Camera::main().worldToScreen(s.gameObject().position());
    Color k{s.colour.r * tint.r, s.colour.g * tint.g, s.colour.b * tint.b, s.colour.a * tint.a};
    p.picture(Sprite(), centre, 72, 72, 0, false, false, 1, k, 0);
  };
  return d;
}());

TEST_F(RenderCanvas, ARegisteredDrawStepDrawsItsType) {
  ASSERT_TRUE(kSwatchDraws);
  struct Case {
    const char* what;
    bool enabled, underPressedButton, withPicture;
    Color want;
  };
  const std::vector<Case> cases = {
      {"drawn", true, false, false, rgb(255, 0, 0)},
      {"switched off", false, false, false, Canvas::background()},
      {"on top of its object's picture", true, false, true, rgb(255, 0, 0)},
      {"under a pressed button", true, true, false, rgb(204, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    registerUi(world);
    world.addEmptyScene("Room");
    GameObject* parent = nullptr;
    if (c.underPressedButton) {
      GameObject& b = world.create("button");
      b.size = {4, 4};
      b.add<Image>().setSprite(world.assets().sprite("shape:rect:#ffffff00"));
      b.add<Button>();
      parent = &b;
    }
    GameObject& o = world.create("swatch", parent);
    if (c.withPicture) {
      o.size = {2, 2};
      o.add<Image>().setSprite(world.assets().sprite("shape:rect:#0000ff"));
    }
    o.add<Swatch>().setEnabled(c.enabled);
    if (c.underPressedButton) world.input().press({720, 360});
    world.step();
    canvas->draw(world);
    EXPECT_TRUE(near(canvas->pixel(720, 360), c.want));
  }
}

TEST_F(RenderCanvas, EmojiTextOverlaysAndStrokesLeaveInk) {
  pic("emoji:🍎", {-4, 0}, {2, 2});
  GameObject& label = w.create("label");
  label.size = {6, 1};
  label.setPosition({3, 0, 0});
  Text& t = label.add<Text>();
  t.setText("Little School");
  t.setFontSize(48);
  t.setColor({0, 0, 0, 1});
  struct Box : Overlay {
    void draw(std::vector<DrawCmd>& out) override {
      DrawCmd d;
      d.kind = DrawCmd::Kind::Rect;
      d.x = 0, d.y = 0, d.w = 40, d.h = 40;
      d.color = {0, 0, 1, 1};
      out.push_back(d);
    }
    bool pointer(Vec2, bool) override { return false; }
  } box;
  w.addOverlay(&box);
  pic("shape:rect:#ffffff", {-9.8f, 4.8f}, {1, 1});  // under the overlay
  canvas->draw(w);
  w.removeOverlay(&box);
  Color apple = at(-4, -0.2f);
  EXPECT_GT(apple.r, apple.g + 0.2f) << "a red apple";
  int dark = 0;
  for (int x = 3 * 72 + 720 - 216; x < 3 * 72 + 720 + 216; ++x)
    if (canvas->pixel(x, 360).r < 0.3f) ++dark;
  EXPECT_GT(dark, 10) << "text pixels along the middle line";
  EXPECT_TRUE(near(canvas->pixel(10, 10), rgb(0, 0, 255)));
  canvas->drawStroke({{100, 600}, {300, 600}, {300, 700}}, 12, {1, 0, 0, 1});
  EXPECT_TRUE(near(canvas->pixel(200, 600), rgb(255, 0, 0)));
  EXPECT_TRUE(near(canvas->pixel(300, 650), rgb(255, 0, 0)));
  EXPECT_TRUE(near(canvas->pixel(200, 620), Canvas::background()));
}

TEST_F(RenderCanvas, StrokesAndParticlesAreDrawnWithTheirObjects) {
  GameObject& board = w.create("board");
  board.localPosition = {-5, 0, 0};
  LineRenderer& world = board.add<LineRenderer>();
  world.width = 0.25f;
  world.color = {1, 0, 0, 1};
  world.setPositions({{-2, 1, 0}, {2, 1, 0}});
  LineRenderer& local = board.add<LineRenderer>();  // relative to the board
  local.useWorldSpace = false;
  local.width = 0.25f;
  local.color = {0, 0, 1, 1};
  local.setPositions({{0, -1, 0}, {0, -3, 0}});
  GameObject& tap = w.create("tap");
  tap.localPosition = {5, 0, 0};
  ParticleSystem& ps = tap.add<ParticleSystem>();
  ps.sprite = w.assets().sprite("shape:ellipse:#00c000");
  ps.size = ps.sizeEnd = 0.5f;
  ps.speed = 0;
  ps.play();
  ps.simulate(0);  // the first particle comes out at once
  ASSERT_FALSE(ps.particles().empty());
  canvas->draw(w);
  EXPECT_TRUE(near(at(0, 1), rgb(255, 0, 0)));
  EXPECT_TRUE(near(at(-5, -2), rgb(0, 0, 255)));
  EXPECT_TRUE(near(at(0, -2), Canvas::background()));
  EXPECT_TRUE(near(at(5, 0), rgb(0, 0xc0, 0)));
  tap.setActive(false);
  canvas->draw(w);
  EXPECT_TRUE(near(at(5, 0), Canvas::background()));
}

// Strokes under one parent are kept drawn between frames; whatever changes in them, the frame
// must show what a canvas drawing them for the first time shows, and what drawing each stroke
// on its own (not kept) shows.
TEST_F(RenderCanvas, KeptStrokesShowEveryChangeAsAFreshDrawingWould) {
  pic("shape:rect:#2f6b4f", {0, 0}, {16, 8});  // a board under the strokes
  GameObject& strokes = w.create("strokes");
  strokes.size = {12, 6};
  auto line = [&](std::vector<Vec3> pts, Color c = {0.96f, 0.95f, 0.9f, 1}) -> LineRenderer& {
    LineRenderer& l = w.create("stroke", &strokes).add<LineRenderer>();
    l.width = 0.18f;
    l.color = c;
    l.setPositions(pts);
    return l;
  };
  LineRenderer& a = line({{-5, 2, 0}, {-3, 2.5f, 0}, {-1, 1, 0}});
  LineRenderer* b = &line({{0, -1, 0}, {1, -1.5f, 0}});
  auto grow = [](LineRenderer& l, Vec3 p) {
    l.setPositionCount(l.positionCount() + 1);
    l.setPosition(l.positionCount() - 1, p);
  };
  // Pixels that differ by more than a faint seam where pieces of a stroke meet.
  auto differing = [](const std::vector<Color>& p, const std::vector<Color>& q) {
    int n = 0;
    for (size_t i = 0; i < p.size(); ++i)
      if (!near(p[i], q[i], 12.f / 255)) ++n;
    return n;
  };
  const Color chalk{0.96f, 0.95f, 0.9f, 1}, yellow{1, 0.85f, 0.3f, 1}, blue{0.2f, 0.4f, 1, 1};
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec2 shows;  // a point that colour must cover now
    Color colour;
  };
  const std::vector<Step> steps = {
      {"as drawn first", [] {}, {-3, 2.5f}, chalk},
      {"the last stroke grows",
       [&] {
         grow(*b, {3, 0, 0});
       },
       {2, -0.75f},
       chalk},
      {"its last point moves",
       [&] {
         b->setPosition(2, {3, -3, 0});
       },
       {2, -2.25f},
       chalk},
      {"a new stroke in another colour",
       [&] {
         b = &line({{-4, -2, 0}, {-2, -3, 0}}, yellow);
       },
       {-3, -2.5f},
       yellow},
      {"an earlier stroke grows under a later one",
       [&] {
         grow(a, {-3, -3.5f, 0});
       },
       {-2, -1.25f},
       chalk},
      {"a middle point moves",
       [&] {
         a.setPosition(1, {-3, 3.5f, 0});
       },
       {-3, 3.5f},
       chalk},
      {"a stroke runs far off the board",
       [&] {
         grow(*b, {9.5f, 4.5f, 0});
       },
       {9.5f, 4.5f},
       yellow},
      {"a stroke is hidden", [&] { a.gameObject().setActive(false); }, {1, -1.5f}, chalk},
      {"a stroke is gone",
       [&] {
         w.destroy(b->gameObject());
         w.step();
         b = &line({{6, 3, 0}, {7, 2, 0}});
       },
       {6.5f, 2.5f},
       chalk},
      {"width and colour",
       [&] {
         b->width = 0.4f;
         b->color = blue;
       },
       {6.5f, 2.64f},
       blue},
      {"grain", [&] { b->grain = 0.5f; }, {6.5f, 2.5f}, blue},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    canvas->draw(w);
    auto kept = allPixels(*canvas);
    std::unique_ptr<Canvas> fresh = Canvas::headless();
    fresh->draw(w);
    auto first = allPixels(*fresh);
    EXPECT_LE(differing(kept, first), 8);
    if (b->grain == 0) {
      EXPECT_TRUE(near(at(st.shows.x, st.shows.y), st.colour, 0.05f));
    }
  }
  EXPECT_TRUE(near(at(-1, 1), rgb(0x2f, 0x6b, 0x4f))) << "the hidden stroke is not shown";
  // Each stroke drawn on its own, as a line on an object with more in it.
  auto kept = allPixels(*canvas);
  for (GameObject* s : strokes.children()) w.create("mark", s);
  canvas->draw(w);
  EXPECT_LE(differing(kept, allPixels(*canvas)), 8);
}

// A board covered in strokes that an earlier canvas drew shows at once on a new one, from
// the layer that canvas left: byte for byte the frame a canvas drawing every point shows,
// for chalks of every colour, widths and grain, strokes off the board's edge, and never the
// layer of strokes that have changed since.
TEST_F(RenderCanvas, AFinishedChalkLayerShowsOnANewCanvasAsAFullDrawing) {
  pic("shape:rect:#2f6b4f", {0, 0}, {16, 8});
  struct Chalk {
    Color colour;
    float width, grain;
  };
  struct Case {
    const char* what;
    std::vector<Chalk> chalks;  // one long stroke each, in this order
    float reach;                // how far from the centre the strokes may wander
  };
  // The ledge's chalks (white, pink, yellow, blue) as the classroom's board draws them.
  const Color white = rgb(0xf4, 0xf1, 0xe6), pink = rgb(0xff, 0xaf, 0xc5), yellow = rgb(0xff, 0xe0, 0x66),
              blue = rgb(0x8e, 0xca, 0xe6);
  const std::vector<Case> cases = {
      {"white chalk", {{white, 0.2f, 0.4f}}, 7},
      {"every chalk in turn", {{white, 0.2f, 0.4f}, {pink, 0.2f, 0.4f}, {yellow, 0.2f, 0.4f}, {blue, 0.2f, 0.4f}}, 6},
      {"one chalk, thin and thick", {{yellow, 0.1f, 0.4f}, {yellow, 0.45f, 0.4f}, {yellow, 0.2f, 0.7f}}, 6},
      {"solid, running over the board's edge and off the canvas", {{pink, 0.3f, 0}}, 13},
  };
  auto same = [](const std::vector<Color>& a, const std::vector<Color>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  };
  uint32_t seed = 11;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.f;
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    GameObject& strokes = w.create("strokes");
    strokes.size = {16, 8};
    std::vector<LineRenderer*> lines;
    for (const Chalk& ch : cs.chalks) {
      LineRenderer& l = w.create("stroke", &strokes).add<LineRenderer>();
      l.width = ch.width;
      l.color = ch.colour;
      l.grain = ch.grain;
      std::vector<Vec3> pts;
      Vec3 p{0, 0, 0};
      float dir = 6.283f * rnd();
      for (int i = 0; i < 2200; ++i) {  // enough for each colour's layer to be kept
        pts.push_back(p);
        dir += (rnd() - 0.5f) * 1.2f;
        p = {std::clamp(p.x + std::cos(dir) * 0.2f, -cs.reach, cs.reach),
             std::clamp(p.y + std::sin(dir) * 0.2f, -cs.reach / 2, cs.reach / 2), 0};
      }
      l.setPositions(pts);
      lines.push_back(&l);
    }
    // Every point drawn, by a canvas that stays.
    auto full = Canvas::headless();
    full->draw(w);
    auto want = allPixels(*full);
    // An earlier canvas sees the strokes with one point elsewhere, and goes.
    Vec3 was = lines[0]->position(700);
    lines[0]->setPosition(700, {was.x + 1, was.y, 0});
    Canvas::headless()->draw(w);
    lines[0]->setPosition(700, was);
    {
      auto next = Canvas::headless();
      next->draw(w);
      EXPECT_TRUE(same(allPixels(*next), want)) << "the layer of strokes since changed";
    }
    // The last canvas went with the strokes as they stand: the next one copies its layer.
    auto last = Canvas::headless();
    last->draw(w);
    EXPECT_TRUE(same(allPixels(*last), want));
    w.destroy(strokes);
    w.step();
  }
}

// A turn is rounded on its outer side, where the two segments' ends leave a wedge open, both
// ways round; a sharp turn back is capped too.
// A canvas drawing frame after frame starts from its copy of what stood still; whatever
// changes, anywhere in the drawing order, each frame is the one a fresh canvas draws.
TEST_F(RenderCanvas, EveryFrameIsWhatAFreshCanvasDraws) {
  Image& wall = pic("shape:rect:#d9c9a3", {0, 0}, {20, 10});
  Image& door = pic("shape:round:#8fb8de:12", {-4, 0}, {2, 4});
  Image& lamp = pic("shape:ellipse:#f2c14e", {3, 2}, {1, 1});
  GameObject& label = w.create("label");
  label.size = {4, 1};
  label.setPosition({0, -3, 0});
  Text& text = label.add<Text>();
  text.setText("Hello");
  Image& child = pic("shape:round:#c45b4a:8", {5, -2}, {1, 2});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"still", [] {}},
      {"still again", [] {}},
      {"the last picture moves",
       [&] {
         child.gameObject().setPosition({4, -2, 0});
       }},
      {"a middle one changes colour",
       [&] {
         lamp.setColor({0.5f, 0.5f, 1, 1});
       }},
      {"still", [] {}},
      {"the first one changes",
       [&] {
         wall.setColor({0.9f, 0.9f, 0.9f, 1});
       }},
      {"one goes", [&] { door.gameObject().setActive(false); }},
      {"the text changes", [&] { text.setText("Bye"); }},
      {"it comes back", [&] { door.gameObject().setActive(true); }},
      {"still", [] {}},
      {"still", [] {}},
  };
  fs::path dir = fs::temp_directory_path() / ("ls-fresh-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    for (int i = 0; i < 3; ++i) {
      w.step();
      canvas->draw(w);
    }
    auto fresh = Canvas::headless();
    fresh->draw(w);
    ASSERT_TRUE(canvas->savePng((dir / "kept.png").string()));
    ASSERT_TRUE(fresh->savePng((dir / "fresh.png").string()));
    EXPECT_TRUE(readFile(dir / "kept.png") == readFile(dir / "fresh.png"));
  }
  fs::remove_all(dir);
}

// Frames redrawn only where they changed: whatever a seeded run of changes does (pictures
// moved, turned, mirrored, cropped, tinted, hidden, brought back, resized; texts moved and
// nudged, strokes drawn anew or grown, overlays), with a picture that keeps turning, each
// frame is byte for byte what a canvas drawing every frame whole draws, and a window shown
// only its changed areas holds the same picture. (A fresh canvas may differ: a picture whose
// size keeps changing is drawn scaled from the texture it already has.)
TEST_F(RenderCanvas, FramesRedrawnWhereTheyChangedAreWhatAWholeDrawingShows) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* win = SDL_CreateWindow("t", 0, 0, 1440, 720, SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr) << SDL_GetError();
  auto shown = Canvas::forWindow(win, Canvas::WindowDrawing::Software);
  Image& wall = pic("shape:rect:#d9c9a3", {0, 0}, {20, 10});  // a wall under everything
  std::vector<Image*> pics;
  const char* sprites[] = {
      "shape:rect:#8fb8de",    "shape:round:#c45b4a:8", "shape:ellipse:#f2c14e", "emoji:🍎", "emoji:🚲",
      "shape:round:#4a8c5c:20"};
  std::mt19937 rng(38);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  for (int i = 0; i < 14; ++i)
    pics.push_back(&pic(sprites[i % 6], {uni(-9, 9), uni(-4.5f, 4.5f)}, {uni(0.5f, 4), uni(0.5f, 3)}));
  Image& spinner = pic("emoji:🚲", {6, 3}, {1.5f, 1.5f});  // keeps turning, drawn from its steps
  GameObject& label = w.create("label");
  label.size = {5, 1};
  label.setPosition({-2, -3, 0});
  Text& text = label.add<Text>();
  text.setText("Hello");
  GameObject& loose = w.create("loose");  // a line beside a picture: drawn each frame
  loose.add<Image>().setSprite(w.assets().sprite("shape:ellipse:#335577"));
  loose.size = {0.5f, 0.5f};
  LineRenderer& wire = loose.add<LineRenderer>();
  wire.width = 0.2f;
  wire.color = {0.2f, 0.2f, 0.6f, 1};
  wire.setPositions({{-6, 2, 0}, {-3, 3, 0}});
  GameObject& board = w.create("board");  // strokes kept drawn in a layer
  board.size = {8, 4};
  LineRenderer& chalk = w.create("stroke", &board).add<LineRenderer>();
  chalk.width = 0.15f;
  chalk.color = {1, 1, 1, 1};
  chalk.setPositions({{0, 0, 0}, {1, 1, 0}});
  struct Card : Overlay {
    DrawCmd box, caption;
    bool on = true;
    void draw(std::vector<DrawCmd>& out) override {
      if (!on) return;
      out.push_back(box);
      out.push_back(caption);
    }
    bool pointer(Vec2, bool) override { return false; }
  } card;
  card.box.kind = DrawCmd::Kind::RoundRect;
  card.box.x = 900, card.box.y = 500, card.box.w = 300, card.box.h = 120, card.box.radius = 20;
  card.box.color = {1, 1, 1, 0.9f};
  card.caption.kind = DrawCmd::Kind::Text;
  card.caption.x = 900, card.caption.y = 500, card.caption.w = 300, card.caption.h = 120;
  card.caption.color = {0, 0, 0, 1};
  card.caption.text = "Hi";
  w.addOverlay(&card);
  const std::vector<std::function<void()>> changes = {
      [&] {
        pics[pick(pics.size())]->gameObject().setPosition({uni(-9, 9), uni(-4.5f, 4.5f), 0});
      },
      [&] {
        Image& p = *pics[pick(pics.size())];
        Vec3 at = p.gameObject().localPosition;
        p.gameObject().setPosition({at.x + uni(-0.1f, 0.1f), at.y + uni(-0.1f, 0.1f), 0});  // a nudge
      },
      [&] { pics[pick(pics.size())]->gameObject().setRotationZ(uni(-180, 180)); },
      [&] { pics[pick(pics.size())]->gameObject().localScale.x *= -1; },
      [&] { pics[pick(pics.size())]->setFillAmount(uni(0.1f, 1)); },
      [&] {
        pics[pick(pics.size())]->setColor({uni(0, 1), uni(0, 1), uni(0, 1), uni(0.3f, 1)});
      },
      [&] {
        GameObject& o = pics[pick(pics.size())]->gameObject();
        o.setActive(!o.activeSelf());
      },
      [&] {
        pics[pick(pics.size())]->gameObject().size = {uni(0.3f, 6), uni(0.3f, 4)};
      },
      [&] { text.setText(pick(2) ? "Hello" : "Good morning"); },
      [&] {
        label.setPosition({uni(-6, 6), uni(-4, 4), 0});
      },
      [&] {
        Vec3 at = label.localPosition;  // less than a pixel or just across one
        label.setPosition({at.x + uni(-0.01f, 0.01f), at.y + uni(-0.01f, 0.01f), 0});
      },
      [&] {
        wire.setPositions({{uni(-9, 9), uni(-4, 4), 0}, {uni(-9, 9), uni(-4, 4), 0}});
      },
      [&] {
        // Drawn anew (a stroke grown point by point may differ from a fresh one by a few
        // pixels of its joins, which the kept strokes' own test allows).
        std::vector<Vec3> pts;
        for (int i = 0; i < 6; ++i) pts.push_back({uni(-4, 4), uni(-2, 2), 0});
        chalk.setPositions(pts);
      },
      [&] {
        int n = chalk.positionCount();  // the stroke grows at its end
        chalk.setPositionCount(n + 1);
        chalk.setPosition(n, {uni(-4, 4), uni(-2, 2), 0});
      },
      [&] {
        card.box.x = card.caption.x = uni(0, 1200);
        card.box.y = card.caption.y = uni(0, 600);
      },
      [&] { card.on = !card.on; },
      [] {},  // still
  };
  fs::path dir = fs::temp_directory_path() / ("ls-dirty-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto whole = Canvas::headless();  // the yardstick: every frame drawn whole
  for (Canvas* cv : {canvas.get(), shown.get(), whole.get()}) {
    cv->draw(w);
    cv->present();
  }
  for (int step = 0; step < 80; ++step) {
    size_t which = pick(changes.size());
    SCOPED_TRACE("step " + std::to_string(step) + ", change " + std::to_string(which));
    changes[which]();
    if (pick(3) == 0) changes[pick(changes.size())]();
    spinner.gameObject().setRotationZ(static_cast<float>(step) * 2.7f);
    if (step % 10 == 5) wall.setColor({1, 1, 1, step % 20 == 5 ? 0.6f : 1.f});  // seen through, or hiding
    w.step();
    for (Canvas* cv : {canvas.get(), shown.get()}) {
      cv->draw(w);
      cv->present();
    }
    whole->redrawWhole();
    whole->draw(w);
    ASSERT_TRUE(whole->savePng((dir / "whole.png").string()));
    ASSERT_TRUE(canvas->savePng((dir / "kept.png").string()));
    ASSERT_TRUE(writePng(SDL_GetWindowSurface(win), (dir / "window.png").string()));
    std::string want = readFile(dir / "whole.png");
    ASSERT_TRUE(readFile(dir / "kept.png") == want) << "the canvas";
    ASSERT_TRUE(readFile(dir / "window.png") == want) << "the window";
  }
  w.removeOverlay(&card);
  fs::remove_all(dir);
  shown.reset();
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A see-through rectangle, turned, shows what lies under it, whatever was drawn before it (an
// opaque rectangle leaves the renderer copying, not blending).
TEST_F(RenderCanvas, ASeeThroughTurnedRectangleShowsWhatLiesUnder) {
  pic("shape:rect:#2040c0", {0, 0}, {20, 10});  // opaque, drawn just before
  Image& glass = pic("shape:rect:#ffffff", {0, 0}, {4, 2});
  glass.setColor({1, 0, 0, 0.5f});
  const float angles[] = {30, -152.7f, 90};
  for (float deg : angles) {
    SCOPED_TRACE(deg);
    glass.gameObject().setRotationZ(deg);
    w.step();
    canvas->redrawWhole();
    canvas->draw(w);
    EXPECT_TRUE(near(at(0, 0), rgb(144, 32, 96)));
  }
}

// A picture changing size is drawn scaled from the picture it has until its size holds still;
// an area redrawn beside it (a turning neighbour's) that cuts through it shows what a whole
// frame shows, growing or shrinking, across or down.
TEST_F(RenderCanvas, APictureChangingSizeBesideATurningOneIsWhatAWholeFrameShows) {
  pic("shape:rect:#d9c9a3", {0, 0}, {20, 10});
  Image& bike = pic("emoji:🚲", {8.1f, 3.16f}, {1.89f, 1.78f});
  Image& spinner = pic("emoji:🚲", {6, 3}, {1.5f, 1.5f});  // drawn after, its area last
  struct Case {
    const char* what;
    Vec2 at, size;
  };
  const Case cases[] = {
      {"grows across, beside it", {8.1f, 3.16f}, {2.69f, 1.83f}},
      {"grows both ways, beside it", {8.1f, 3.16f}, {2.3f, 2.4f}},
      {"shrinks, beside it", {8.1f, 3.16f}, {1.2f, 1.1f}},
      {"grows down, under it", {6.2f, 1.3f}, {1.9f, 2.6f}},
      {"grows across, under it", {6.2f, 1.3f}, {2.9f, 1.7f}},
  };
  fs::path dir = fs::temp_directory_path() / ("ls-scaled-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto whole = Canvas::headless();
  float deg = 0;
  auto frame = [&] {
    spinner.gameObject().setRotationZ(deg += 2.7f);
    w.step();
    canvas->draw(w);
    whole->redrawWhole();
    whole->draw(w);
    EXPECT_TRUE(canvas->savePng((dir / "kept.png").string()));
    EXPECT_TRUE(whole->savePng((dir / "whole.png").string()));
    return readFile(dir / "kept.png") == readFile(dir / "whole.png");
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    bike.gameObject().setPosition({cs.at.x, cs.at.y, 0});
    Vec2 from = bike.gameObject().size;
    for (int i = 0; i < 4; ++i) frame();  // its size held still: drawn from its own picture
    for (int i = 1; i <= 3; ++i) {
      float t = static_cast<float>(i) / 3;
      bike.gameObject().size = {from.x + (cs.size.x - from.x) * t, from.y + (cs.size.y - from.y) * t};
      EXPECT_TRUE(frame()) << "frame " << i << " of the change";
    }
  }
  fs::remove_all(dir);
}

// A text that creeps (a title's hop slowing at its top) keeps its pixels while it stays on
// them and shows every whole pixel it reaches, across and down, left, centred and right.
TEST_F(RenderCanvas, ACreepingTextIsRedrawnWhenItReachesAnotherPixel) {
  pic("shape:rect:#d9c9a3", {0, 0}, {20, 10});
  GameObject& label = w.create("label");
  label.size = {5, 1};
  Text& text = label.add<Text>();
  text.setText("Little School");
  fs::path dir = fs::temp_directory_path() / ("ls-creep-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto whole = Canvas::headless();
  struct Creep {
    Text::Align align;
    Vec2 step;  // world units a frame: a pixel is 1/72
  };
  const Creep creeps[] = {
      {Text::Align::Left, {0.003f, 0}},
      {Text::Align::Center, {0, -0.004f}},
      {Text::Align::Right, {-0.005f, 0.002f}},
      {Text::Align::Center, {0.0071f, 0.0069f}},
  };
  for (const Creep& c : creeps) {
    SCOPED_TRACE("align " + std::to_string(static_cast<int>(c.align)) + " by " + std::to_string(c.step.x) + ", " +
                 std::to_string(c.step.y));
    text.setAlignment(c.align);
    label.setPosition({-2, 1, 0});
    for (int i = 0; i < 24; ++i) {
      Vec3 at = label.localPosition;
      label.setPosition({at.x + c.step.x, at.y + c.step.y, 0});
      canvas->draw(w);
      whole->redrawWhole();
      whole->draw(w);
      ASSERT_TRUE(whole->savePng((dir / "whole.png").string()));
      ASSERT_TRUE(canvas->savePng((dir / "kept.png").string()));
      ASSERT_TRUE(readFile(dir / "kept.png") == readFile(dir / "whole.png")) << "frame " << i;
    }
  }
  fs::remove_all(dir);
}

// Pictures made ahead (while a room waits for a finger) change only when the work is done:
// frame by frame, at every size and turn, the cache hands out what it would have made
// without them, pixel for pixel, and holds back where it would have held back (a picture
// whose size keeps changing for long is drawn scaled until it holds still).
TEST_F(RenderCanvas, PicturesMadeAheadAreThoseItWouldHaveMade) {
  struct Shown {
    int w, h;
    float deg;
  };
  struct Row {
    const char* sprite;
    std::vector<Shown> ahead, frames;
  };
  const std::vector<Row> rows = {
      {"emoji:🔔", {{60, 60, 0}}, {{60, 60, 0}, {60, 60, 0}, {60, 60, 0}}},
      {"shape:round:#c45b4a:8",
       {{200, 100, 0}, {200, 100, 5}},
       {{200, 100, 0}, {200, 100, 5}, {200, 100, 10}, {200, 100, 15}, {200, 100, 20}, {200, 100, 25}, {200, 100, 0}}},
      {"shape:ellipse:#f2c14e",
       {{80, 80, 0}, {84, 84, 0}},
       {{80, 80, 0}, {84, 84, 0}, {88, 88, 0}, {92, 92, 0}, {96, 96, 0}, {100, 100, 0}, {104, 104, 0}, {80, 80, 0}}},
      {"emoji:🌳",
       {{40, 40, 0}, {90, 90, 0}},
       {{44, 44, 0}, {48, 48, 0}, {52, 52, 0}, {56, 56, 0}, {60, 60, 0}, {64, 64, 10}, {90, 90, 0}, {40, 40, 0}}},
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sprite);
    Sprite sp = w.assets().sprite(row.sprite);
    SpriteCache ahead(r), plain(r);
    for (const Shown& a : row.ahead) ahead.warmSurface(sp, a.w, a.h, 0, a.deg);
    // The thread's work is taken in at the end of a frame; both caches count the same frames.
    for (int i = 0; i < 500 && ahead.textureCount() < row.ahead.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ahead.endFrame();
      plain.endFrame();
    }
    ASSERT_EQ(ahead.textureCount(), row.ahead.size()) << "the pictures made ahead never came";
    for (size_t f = 0; f < row.frames.size(); ++f) {
      const Shown& s = row.frames[f];
      SCOPED_TRACE("frame " + std::to_string(f) + ": " + std::to_string(s.w) + " x " + std::to_string(s.h) + " at " +
                   std::to_string(s.deg));
      SurfaceView a = ahead.surface(sp, s.w, s.h, 0, s.deg), b = plain.surface(sp, s.w, s.h, 0, s.deg);
      ASSERT_EQ(static_cast<bool>(a), static_cast<bool>(b));
      if (a) {
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        EXPECT_TRUE(shows(a) == shows(b));
      }
      ahead.endFrame();
      plain.endFrame();
    }
  }
}

// A picture that keeps turning is drawn from exact turned pictures at angles close to its own
// (its rim within half a pixel): each frame shows what the picture held still at such an angle
// shows, and the same whether its steps were made ahead on the thread or when they were needed.
TEST_F(RenderCanvas, ATurningPictureShowsExactTurnsCloseToItsAngle) {
  struct Row {
    const char* sprite;
    int w, h;
    float from, by;  // degrees at the first frame, and each frame
  };
  const std::vector<Row> rows = {
      {"emoji:🍎", 60, 60, 10, 0.25f},                // a sun's slow turn
      {"emoji:🍎", 60, 60, 3, -7.3f},                 // a ball rolling back, across upright
      {"shape:round:#c45b4a:8", 90, 40, 358, 0.9f},  // across a whole turn
      {"shape:rect:#8fb8de", 30, 70, 45, 0.04f},     // slower than a step
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sprite);
    Sprite sp = w.assets().sprite(row.sprite);
    SpriteCache waited(r), hurried(r);
    const float rim = std::hypot(static_cast<float>(row.w), static_cast<float>(row.h)) / 2;
    const float near = 0.5f / rim / kDegToRad;  // degrees that move the rim half a pixel
    for (int f = 0; f < 12; ++f) {
      float deg = row.from + row.by * static_cast<float>(f);
      SCOPED_TRACE("frame " + std::to_string(f) + " at " + std::to_string(deg));
      SurfaceView a = waited.surface(sp, row.w, row.h, 0, deg), b = hurried.surface(sp, row.w, row.h, 0, deg);
      if (f > 0) {  // (at its first frame it holds still at its own angle)
        ASSERT_TRUE(a && b) << "a turning picture is always drawn from a turned one";
        std::string got = shows(a);
        ASSERT_TRUE(got == shows(b)) << "made ahead or when needed, the same pixels";
        // The exact picture held still at an angle near its own, found among the hundredths
        // of a degree within half a pixel at the rim.
        bool found = false;
        for (int k = -static_cast<int>(near * 100); k <= static_cast<int>(near * 100) && !found; ++k) {
          float at = std::round(deg * 100) / 100 + static_cast<float>(k) / 100;
          SpriteCache still(r);
          still.surface(sp, row.w, row.h, 0, at);
          still.endFrame();
          SurfaceView e = still.surface(sp, row.w, row.h, 0, at);
          found = e && e.w == a.w && e.h == a.h && shows(e) == got;
        }
        EXPECT_TRUE(found) << "no exact turn within half a pixel shows the same";
      }
      // The thread's steps ahead have time to come in (they are taken in at a frame's end).
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waited.endFrame();
      hurried.endFrame();
    }
  }
}

// A picture that bounces or swells (its size changing from frame to frame, as the menu's play
// button beckons) is drawn from the exact picture at each size: the one it shows held still
// there, the same whether its next sizes were made ahead on the thread or when they were
// needed; one that keeps growing for long is drawn scaled again (never made anew each frame).
TEST_F(RenderCanvas, ABouncingPictureShowsTheExactPictureAtEachSize) {
  struct Size {
    int w, h;
    float radius;
  };
  struct Row {
    const char* what;
    const char* sprite;
    std::vector<Size> frames;
  };
  auto square = [](std::initializer_list<int> sides) {
    std::vector<Size> out;
    for (int s : sides) out.push_back({s, s, 0});
    return out;
  };
  const std::vector<Row> rows = {
      {"an emoji swells and settles back", "emoji:🍎",
       square({60, 60, 64, 67, 69, 70, 70, 68, 65, 62, 59, 58, 59, 60, 60})},
      {"a button, its corners growing with it",
       "shape:round:#3ccf4e:20",
       {{150, 80, 20},
        {150, 80, 20},
        {155, 83, 21},
        {160, 85, 21},
        {163, 87, 22},
        {165, 88, 22},
        {166, 88, 22},
        {161, 86, 21},
        {156, 83, 21},
        {151, 80, 20},
        {148, 79, 20},
        {150, 80, 20}}},
      {"stretched across only",
       "shape:ellipse:#ffd166",
       {{80, 40, 0}, {80, 40, 0}, {84, 40, 0}, {89, 40, 0}, {93, 40, 0}, {96, 40, 0}, {98, 40, 0}, {99, 40, 0}}},
      {"two of one picture, one bouncing", "emoji:🍎", square({60, 72, 64, 72, 68, 72, 71, 72, 66, 72, 60, 72})},
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Sprite sp = w.assets().sprite(row.sprite);
    // The last row asks two sizes a frame (two pictures of one sprite); the others one.
    const size_t perFrame = std::string(row.what).rfind("two", 0) == 0 ? 2 : 1;
    // Shown without a pause (what comes from the thread comes late), then with time for the
    // thread's sizes ahead to come in before each frame.
    auto play = [&](bool pause) {
      SpriteCache cache(r);
      std::vector<std::string> shown;
      for (size_t i = 0; i < row.frames.size(); ++i) {
        const Size& s = row.frames[i];
        SurfaceView v = cache.surface(sp, s.w, s.h, s.radius, 0);
        EXPECT_TRUE(v) << "asked at " << s.w << " x " << s.h << " (ask " << i << ")";
        EXPECT_TRUE(!v || (v.w == s.w && v.h == s.h)) << "asked at " << s.w << " x " << s.h;
        shown.push_back(v ? shows(v) : "");
        if ((i + 1) % perFrame) continue;
        if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cache.endFrame();
      }
      return shown;
    };
    auto hurried = play(false), waited = play(true);
    for (size_t i = 0; i < row.frames.size(); ++i) {
      const Size& s = row.frames[i];
      SCOPED_TRACE("ask " + std::to_string(i) + " at " + std::to_string(s.w) + " x " + std::to_string(s.h));
      EXPECT_TRUE(hurried[i] == waited[i]) << "made ahead or when needed, the same pixels";
      SpriteCache still(r);
      still.surface(sp, s.w, s.h, s.radius, 0);
      still.endFrame();
      SurfaceView e = still.surface(sp, s.w, s.h, s.radius, 0);
      ASSERT_TRUE(e);
      EXPECT_TRUE(waited[i] == shows(e)) << "not the picture held still at that size";
    }
  }
  {
    SCOPED_TRACE("growing for long");
    Sprite sp = w.assets().sprite("emoji:🍎");
    SpriteCache cache(r);
    int made = 0;  // of the last 40 sizes, after two seconds of growing
    for (int side = 40; side < 200; ++side, cache.endFrame())
      if (cache.surface(sp, side, side, 0, 0) && side >= 160) ++made;
    EXPECT_LE(made, 10) << "a picture growing for seconds is drawn scaled, not made at each size";
  }
}

// Pictures made together for a new scene's first frame are those surface() would have made
// one by one, each size and turn asked for twice among them made once.
TEST_F(RenderCanvas, PicturesMadeTogetherAreThoseItWouldHaveMade) {
  struct Ask {
    const char* sprite;
    int w, h;
    float radius, deg;
  };
  const Ask asks[] = {
      {"emoji:🔔", 60, 60, 0, 0},
      {"emoji:🔔", 382, 382, 0, 0},
      {"emoji:🔔", 60, 60, 0, 0},
      {"emoji:🌳", 90, 140, 0, 12.5f},
      {"shape:round:#c45b4a:8", 200, 100, 8, 0},
      {"shape:ellipse:#f2c14e", 80, 80, 0, 0},
      {"shape:round:#c45b4a:8", 200, 100, 8, 30},
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  auto bytes = [](const SurfaceView& v) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, v.w, v.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(out, nullptr, 0xff204060);
    SDL_BlitSurface(v.surface, nullptr, out, nullptr);
    std::string px(static_cast<const char*>(out->pixels), static_cast<size_t>(out->pitch) * out->h);
    SDL_FreeSurface(out);
    return px;
  };
  {
    SpriteCache together(r), plain(r);
    std::vector<SpriteCache::SurfaceAsk> list;
    for (const Ask& a : asks) {
      Sprite sp = w.assets().sprite(a.sprite);
      together.rasterSize(sp);  // decoded, as a new scene's pictures are before its first frame
      list.push_back({sp, a.w, a.h, a.radius, a.deg});
    }
    together.makeTogether(list);
    for (const Ask& a : asks) {
      SCOPED_TRACE(std::string(a.sprite) + " " + std::to_string(a.w) + "x" + std::to_string(a.h));
      Sprite sp = w.assets().sprite(a.sprite);
      SurfaceView t = together.surface(sp, a.w, a.h, a.radius, a.deg);
      SurfaceView p = plain.surface(sp, a.w, a.h, a.radius, a.deg);
      ASSERT_TRUE(t && p);
      ASSERT_EQ(t.w, p.w);
      ASSERT_EQ(t.h, p.h);
      EXPECT_TRUE(bytes(t) == bytes(p));
    }
  }
}

// Texts made together, a font to a thread, are those text() makes one by one: of the same
// size, with the same clear columns, and none where text() makes none.
TEST(SpriteCacheText, TextsMadeTogetherAreThoseItWouldHaveMade) {
  const SpriteCache::TextAsk asks[] = {
      {"Play", 40, true, {1, 1, 1, 1}, 0, 1},
      {"Who is coming to school today?", 24, false, {0.2f, 0.2f, 0.2f, 1}, 300, 0},
      {"Who is coming to school today?", 24, false, {0.2f, 0.2f, 0.2f, 1}, 300, 2},
      {"a\nb\nc", 18, false, {0, 0, 0, 1}, 0, 1},
      {"Play", 40, true, {1, 1, 1, 1}, 0, 1},
      {std::string(1000, 'W'), 400, false, {0, 0, 0, 1}, 0, 1},
      {"", 20, false, {0, 0, 0, 1}, 0, 1},
      {"Ok", 0, false, {0, 0, 0, 1}, 0, 1},
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  {
    SpriteCache together(r), plain(r);
    together.makeTextsTogether({std::begin(asks), std::end(asks)});
    for (const auto& a : asks) {
      SCOPED_TRACE(a.text.substr(0, 16) + " at " + std::to_string(a.px));
      TextureView t = together.text(a.text, a.px, a.bold, a.color, a.wrapPx, a.align);
      TextureView p = plain.text(a.text, a.px, a.bold, a.color, a.wrapPx, a.align);
      EXPECT_EQ(static_cast<bool>(t), static_cast<bool>(p));
      EXPECT_EQ(t.w, p.w);
      EXPECT_EQ(t.h, p.h);
      EXPECT_EQ(t.clearLeft, p.clearLeft);
      EXPECT_EQ(t.clearRight, p.clearRight);
    }
  }
}

TEST_F(RenderCanvas, TurnsAreRoundOnTheirOuterSide) {
  canvas->draw(w);
  const Color red{1, 0, 0, 1};
  canvas->drawStroke({{100, 300}, {300, 200}, {500, 300}}, 40, red);   // a peak
  canvas->drawStroke({{100, 500}, {300, 600}, {500, 500}}, 40, red);   // a dip
  canvas->drawStroke({{700, 300}, {1000, 300}, {720, 320}}, 40, red);  // a turn back
  EXPECT_TRUE(near(canvas->pixel(300, 183), red)) << "over the peak";
  EXPECT_TRUE(near(canvas->pixel(300, 617), red)) << "under the dip";
  EXPECT_TRUE(near(canvas->pixel(1017, 305), red)) << "beyond the turn back";
  EXPECT_TRUE(near(canvas->pixel(300, 160), Canvas::background())) << "no more than the width";
}

// How many pixels of two pictures of one size differ, the first of them reported as a failure.
int differingPixels(const SDL_Surface* want, const SDL_Surface* got, const std::string& what) {
  int differ = 0;
  for (int y = 0; y < want->h; ++y)
    for (int x = 0; x < want->w; ++x) {
      Uint32 a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(want->pixels) + y * want->pitch)[x];
      Uint32 b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(got->pixels) + y * got->pitch)[x];
      if (a != b && differ++ == 0)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << b << " not " << a;
    }
  return differ;
}

// The turning as it was first written, pixel by pixel with a bounds check per tap: the fast
// one must give the same bytes.
SDL_Surface* turnedSlowly(SDL_Surface* src, float deg) {
  float rad = deg * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  int w = src->w, h = src->h;
  int W = static_cast<int>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn))) + 2;
  int H = static_cast<int>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs))) + 2;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  auto px = [&](int x, int y, float out[4]) {
    if (x < 0 || y < 0 || x >= w || y >= h) {
      out[0] = out[1] = out[2] = out[3] = 0;
      return;
    }
    Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch)[x];
    float a = (p >> 24) / 255.f;
    out[0] = ((p >> 16) & 255) / 255.f * a, out[1] = ((p >> 8) & 255) / 255.f * a, out[2] = (p & 255) / 255.f * a;
    out[3] = a;
  };
  for (int y = 0; y < H; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < W; ++x) {
      float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f;
      float u = dx * cs - dy * sn + w / 2.f - 0.5f, v = dx * sn + dy * cs + h / 2.f - 0.5f;
      int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
      float fx = u - x0, fy = v - y0;
      float a[4], b[4], c[4], d[4], acc[4];
      px(x0, y0, a), px(x0 + 1, y0, b), px(x0, y0 + 1, c), px(x0 + 1, y0 + 1, d);
      for (int k = 0; k < 4; ++k)
        acc[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
      Uint32 r = 0, g = 0, bl = 0;
      if (acc[3] > 1e-6f) r = byte(acc[0] / acc[3]), g = byte(acc[1] / acc[3]), bl = byte(acc[2] / acc[3]);
      row[x] = (static_cast<Uint32>(byte(acc[3])) << 24) | (r << 16) | (g << 8) | bl;
    }
  }
  return dst;
}

TEST(TurnPicture, GivesTheSameBytesAsTurningPixelByPixel) {
  struct Case {
    int w, h;
    float deg;
  };
  const Case cases[] = {
      {1, 1, 45},      {2, 3, 90},        {7, 5, 0.01f},    {16, 16, 30},     {16, 16, -30},   {31, 9, 180},
      {9, 31, 270},    {40, 40, 359.9f},  {64, 48, 12.5f},  {100, 3, 89.99f}, {3, 100, 1e-4f}, {150, 150, 7.25f},
      {120, 80, -135}, {57, 91, 200.37f}, {256, 256, 0.5f}, {40, 40, 5e-7f},  // so nearly upright that a row's bounds
                                                                              // lie beyond any int
  };
  std::mt19937 rng(38);
  for (const Case& c : cases) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(src, nullptr);
    // Clear, half-clear and solid pixels of every colour, so the edges and alpha weighting show.
    for (int y = 0; y < c.h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
      for (int x = 0; x < c.w; ++x) {
        Uint32 a = std::array<Uint32, 4>{0, 1, 128, 255}[rng() % 4];
        row[x] = (a << 24) | (rng() & 0xffffffu);
      }
    }
    SDL_Surface* want = turnedSlowly(src, c.deg);
    SDL_Surface* got = turnPicture(src, c.deg);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->w, want->w) << c.w << "x" << c.h << " at " << c.deg;
    ASSERT_EQ(got->h, want->h) << c.w << "x" << c.h << " at " << c.deg;
    std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.deg);
    EXPECT_EQ(differingPixels(want, got, what), 0) << what;
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
    SDL_FreeSurface(src);
  }
}

// The scaling as it was first written, the whole picture premultiplied into floats, then a
// pass across and a pass down with each pixel's taps in a list of its own: the fast one must
// give the same bytes.
SDL_Surface* resampledSlowly(SDL_Surface* src, int dw, int dh) {
  using Taps = std::vector<std::vector<std::pair<int, float>>>;
  auto taps = [](int sn, int dn) {
    Taps out(static_cast<size_t>(dn));
    double scale = static_cast<double>(dn) / sn;
    for (int i = 0; i < dn; ++i) {
      auto& t = out[static_cast<size_t>(i)];
      if (scale < 1) {
        double l = i / scale, r = (i + 1) / scale, sum = 0;
        for (int j = static_cast<int>(std::floor(l)); j < static_cast<int>(std::ceil(r)) && j < sn; ++j) {
          double w = std::min(r, j + 1.0) - std::max(l, static_cast<double>(j));
          if (w > 0) t.emplace_back(j, static_cast<float>(w)), sum += w;
        }
        for (auto& p : t) p.second = static_cast<float>(p.second / sum);
      } else {
        double u = (i + 0.5) / scale - 0.5;
        int j0 = static_cast<int>(std::floor(u));
        float f = static_cast<float>(u - j0);
        t.emplace_back(std::clamp(j0, 0, sn - 1), 1 - f);
        t.emplace_back(std::clamp(j0 + 1, 0, sn - 1), f);
      }
    }
    return out;
  };
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  int sw = src->w, sh = src->h;
  std::vector<float> pm(static_cast<size_t>(sw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    for (int x = 0; x < sw; ++x) {
      Uint32 p = row[x];
      float a = (p >> 24) / 255.f;
      float* o = &pm[(static_cast<size_t>(y) * sw + x) * 4];
      o[0] = ((p >> 16) & 255) / 255.f * a;
      o[1] = ((p >> 8) & 255) / 255.f * a;
      o[2] = (p & 255) / 255.f * a;
      o[3] = a;
    }
  }
  Taps tx = taps(sw, dw), ty = taps(sh, dh);
  std::vector<float> mid(static_cast<size_t>(dw) * sh * 4, 0.f);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < dw; ++x) {
      float* o = &mid[(static_cast<size_t>(y) * dw + x) * 4];
      for (auto [j, w] : tx[static_cast<size_t>(x)]) {
        const float* s = &pm[(static_cast<size_t>(y) * sw + j) * 4];
        for (int k = 0; k < 4; ++k) o[k] += s[k] * w;
      }
    }
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < dh; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (auto [j, w] : ty[static_cast<size_t>(y)]) {
        const float* s = &mid[(static_cast<size_t>(j) * dw + x) * 4];
        for (int k = 0; k < 4; ++k) acc[k] += s[k] * w;
      }
      float a = acc[3];
      Uint32 r = 0, g = 0, b = 0;
      if (a > 1e-6f) r = byte(acc[0] / a), g = byte(acc[1] / a), b = byte(acc[2] / a);
      row[x] = (static_cast<Uint32>(byte(a)) << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return dst;
}

TEST(ResamplePicture, GivesTheSameBytesAsScalingTheWholePictureAtOnce) {
  // Noise: clear, barely there, half-clear and solid pixels of every colour, so the alpha
  // weighting shows; a disc: a solid picture with a soft edge on clear, as an emoji is.
  enum Fill { Noise, Disc };
  struct Case {
    int sw, sh, dw, dh;
    Fill fill;
  };
  const Case cases[] = {
      {1, 1, 1, 1, Noise},       {1, 1, 5, 3, Noise},        {5, 3, 1, 1, Noise},        {2, 2, 2, 2, Noise},
      {7, 5, 3, 2, Noise},       {3, 2, 7, 5, Noise},        {16, 16, 15, 17, Noise},    {31, 9, 9, 31, Noise},
      {100, 3, 7, 40, Noise},    {3, 100, 40, 7, Noise},     {64, 48, 64, 48, Noise},    {57, 91, 200, 13, Noise},
      {136, 128, 100, 94, Disc}, {136, 128, 300, 282, Disc}, {136, 128, 41, 38, Disc},   {136, 128, 137, 127, Disc},
      {256, 256, 3, 3, Disc},    {300, 200, 1, 200, Disc},   {90, 90, 1000, 1000, Disc}, {128, 128, 64, 64, Disc},
  };
  std::mt19937 rng(38);
  for (const Case& c : cases) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, c.sw, c.sh, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(src, nullptr);
    for (int y = 0; y < c.sh; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
      for (int x = 0; x < c.sw; ++x) {
        Uint32 a;
        if (c.fill == Noise) {
          a = std::array<Uint32, 5>{0, 1, 128, 254, 255}[rng() % 5];
        } else {
          float dx = (x + 0.5f) / c.sw - 0.5f, dy = (y + 0.5f) / c.sh - 0.5f;
          float d = (0.4f - std::sqrt(dx * dx + dy * dy)) * static_cast<float>(std::min(c.sw, c.sh));
          a = static_cast<Uint32>(std::clamp(d + 0.5f, 0.f, 1.f) * 255.f + 0.5f);
        }
        row[x] = (a << 24) | (rng() & 0xffffffu);
      }
    }
    std::string what =
        std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" + std::to_string(c.dh);
    SDL_Surface* want = resampledSlowly(src, c.dw, c.dh);
    SDL_Surface* got = resamplePicture(src, c.dw, c.dh);
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(got->w, c.dw) << what;
    ASSERT_EQ(got->h, c.dh) << what;
    EXPECT_EQ(differingPixels(want, got, what), 0) << what;
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
    SDL_FreeSurface(src);
  }
}

// A text whose picture would be larger than any other is not made; one that only might be
// (long, or large letters) is measured and made when it fits.
TEST(SpriteCacheText, MakesEveryTextThatFitsAndNoneLargerThanAnyPicture) {
  struct Case {
    std::string text;
    int px, wrapPx;
    bool made;
  };
  const Case cases[] = {
      {"Hello", 20, 0, true},
      {"Hello\nthere", 20, 0, true},
      {std::string(300, 'i'), 40, 0, true},          // narrow letters: measured, and fits
      {std::string(600, 'a'), 12, 200, true},        // wraps to a few dozen lines
      {std::string(1000, 'W'), 400, 0, false},       // one line far wider than any picture
      {std::string(1000, 'W'), 40, 100, false},      // wraps to hundreds of lines
      {std::string(200, '\n') + "a", 60, 0, false},  // its lines alone too high
  };
  SmallRenderer small;
  SDL_Renderer* r = small.r;
  ASSERT_TRUE(r) << SDL_GetError();
  {
    SpriteCache cache(r);
    for (const Case& c : cases) {
      TextureView v = cache.text(c.text, c.px, false, Color{0, 0, 0, 1}, c.wrapPx, 1);
      EXPECT_EQ(static_cast<bool>(v), c.made) << c.text.substr(0, 12) << "... at " << c.px << " px";
      if (v) {
        EXPECT_LE(std::max(v.w, v.h), 2 * 4096) << c.text.substr(0, 12);
      }
    }
  }
}

TEST_F(RenderCanvas, GrainLeavesFlecksOfTheBoardInAStroke) {
  pic("shape:rect:#000000", {0, 0}, {20, 10});
  GameObject& strokes = w.create("strokes");
  for (float grain : {0.f, 0.6f}) {
    LineRenderer& l = w.create("stroke", &strokes).add<LineRenderer>();
    l.width = 0.5f;
    l.color = {1, 1, 1, 1};
    l.grain = grain;
    float y = grain == 0 ? 2.f : -2.f;
    l.setPositions({{-6, y, 0}, {6, y, 0}});
  }
  canvas->draw(w);
  auto count = [&](float y) {
    int solid = 0, flecked = 0;
    for (int x = 400; x < 1040; ++x) {
      Color c = at((x - 720) / 72.f, y);
      (c.r > 0.98f ? solid : flecked) += 1;
    }
    return std::pair{solid, flecked};
  };
  EXPECT_EQ(count(2).second, 0) << "no grain: solid";
  auto [solid, flecked] = count(-2);
  EXPECT_GT(flecked, 640 / 10) << "grain: flecks along the stroke";
  EXPECT_GT(solid, 640 / 4) << "grain: still mostly chalk";
}

TEST_F(RenderCanvas, ScreenshotIsAPngOfTheCanvas) {
  pic("shape:rect:#336699", {0, 0}, {2, 2});
  canvas->draw(w);
  fs::path out = fs::temp_directory_path() / ("ui_render_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(canvas->savePng(out.string()));
  SDL_Surface* s = IMG_Load(out.string().c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 1440);
  EXPECT_EQ(s->h, 720);
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  Uint32 p = static_cast<Uint32*>(c->pixels)[360 * (c->pitch / 4) + 720];
  EXPECT_EQ(p & 0xffffff, 0x336699u);
  SDL_FreeSurface(c);
  SDL_FreeSurface(s);
  fs::remove(out);
  EXPECT_FALSE(canvas->savePng("/nonexistent-dir/x.png"));
}

// The window canvas draws the same frame either way: through the window's renderer, or in
// memory and then copied into the window (what Auto picks on the dummy video driver, whose
// renderer is a software one).
TEST_F(RenderCanvas, WindowCanvasDrawsTheSameFrame) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  pic("shape:round:#884422:10", {3, -1}, {2, 2});
  pic("emoji:🍎", {-3, 1}, {2, 2});
  for (auto how : {Canvas::WindowDrawing::Auto, Canvas::WindowDrawing::Gpu}) {
    SCOPED_TRACE(how == Canvas::WindowDrawing::Auto ? "auto" : "gpu");
    SDL_Window* win = SDL_CreateWindow("t", 0, 0, 720, 360, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr) << SDL_GetError();
    {
      auto wc = Canvas::forWindow(win, how);
      EXPECT_EQ(wc->drawsInMemory(), how == Canvas::WindowDrawing::Auto);
      wc->draw(w);
      Vec2 p = Camera::main().worldToScreen(Vec3{3, -1, 0});
      EXPECT_TRUE(near(wc->pixel(static_cast<int>(p.x), static_cast<int>(p.y)), rgb(0x88, 0x44, 0x22)));
      EXPECT_TRUE(near(wc->pixel(5, 5), Canvas::background()));
      fs::path out = fs::temp_directory_path() / ("ui_window_" + std::to_string(::getpid()) + ".png");
      EXPECT_TRUE(wc->savePng(out.string()));
      EXPECT_GT(fs::file_size(out), 1000u);
      fs::remove(out);
      wc->present();
      if (wc->drawsInMemory()) {
        // Shown scaled into the half-size window: the picture's colour lands at half the point.
        SDL_Surface* ws = SDL_GetWindowSurface(win);
        ASSERT_NE(ws, nullptr);
        Uint32 px =
            static_cast<Uint32*>(ws->pixels)[static_cast<int>(p.y / 2) * (ws->pitch / 4) + static_cast<int>(p.x / 2)];
        Uint8 r, g, b;
        SDL_GetRGB(px, ws->format, &r, &g, &b);
        EXPECT_NEAR(r, 0x88, 3);
        EXPECT_NEAR(g, 0x44, 3);
        EXPECT_NEAR(b, 0x22, 3);
      }
    }
    SDL_DestroyWindow(win);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(RenderCanvas, MissingPictureIsAnErrorNamingTheFile) {
  auto data = std::make_shared<SpriteData>();
  data->ref = "png:gone.png";
  data->kind = SpriteData::Kind::Png;
  data->path = "/tmp/definitely-not-here/gone.png";
  Sprite s = data;
  try {
    canvas->sprites().sprite(s, 10, 10);
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("/tmp/definitely-not-here/gone.png"), std::string::npos) << e.what();
  }
}

}  // namespace

// A made picture is copied onto the frame by our own runs, never coded by SDL: each copy must
// give the bytes SDL's run-length coded copy gave, in every frame layout it takes, clipped
// alike; a layout it does not take is left to SDL untouched.
TEST(Blend, CopiesAPictureAsSdlsRunLengthCodedCopyDoes) {
  struct Case {
    Uint32 layout;
    SDL_Rect from, to, clip;
    bool whole;  // no source rectangle
  };
  const Case cases[] = {
      {SDL_PIXELFORMAT_ARGB8888, {}, {40, 30, 0, 0}, {0, 0, 200, 160}, true},
      {SDL_PIXELFORMAT_RGB888, {}, {40, 30, 0, 0}, {0, 0, 200, 160}, true},
      {SDL_PIXELFORMAT_ABGR8888, {}, {40, 30, 0, 0}, {0, 0, 200, 160}, true},
      {SDL_PIXELFORMAT_BGR888, {}, {40, 30, 0, 0}, {0, 0, 200, 160}, true},
      // Half-filled (a bar), hanging over every edge, cut by an area's clip, a source
      // rectangle reaching outside the picture.
      {SDL_PIXELFORMAT_ARGB8888, {0, 0, 45, 70}, {10, 5, 0, 0}, {0, 0, 200, 160}, false},
      {SDL_PIXELFORMAT_ARGB8888, {}, {-30, -20, 0, 0}, {0, 0, 200, 160}, true},
      {SDL_PIXELFORMAT_ARGB8888, {}, {150, 120, 0, 0}, {0, 0, 200, 160}, true},
      {SDL_PIXELFORMAT_RGB888, {}, {40, 30, 0, 0}, {57, 41, 33, 29}, true},
      {SDL_PIXELFORMAT_ABGR8888, {-7, -9, 60, 200}, {70, 20, 0, 0}, {60, 10, 100, 120}, false},
      {SDL_PIXELFORMAT_ARGB8888, {10, 10, 30, 30}, {20, 20, 0, 0}, {120, 100, 40, 40}, false},  // nothing
  };
  // Clear, opaque and see-through pixels in runs of every length, and every alpha.
  std::mt19937 rng(7);
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 90, 70, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(pic->pixels);
  for (int i = 0; i < pic->w * pic->h;) {
    int run = 1 + static_cast<int>(rng() % (rng() % 4 ? 9 : 60)), kind = static_cast<int>(rng() % 3);
    for (int k = 0; k < run && i < pic->w * pic->h; ++k, ++i) {
      Uint32 a = kind == 0 ? 0 : kind == 1 ? 255 : (i % 254) + 1;
      px[i] = (a << 24) | (rng() & 0xffffff);
    }
  }
  SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SDL_GetPixelFormatName(c.layout)) + " to " + std::to_string(c.to.x) + "," +
                 std::to_string(c.to.y));
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, 200, 160, 32, c.layout);
    for (int i = 0; i < ours->w * ours->h; ++i) static_cast<Uint32*>(ours->pixels)[i] = rng();
    SDL_Surface* theirs = SDL_ConvertSurface(ours, ours->format, 0);
    SDL_Surface* coded = SDL_ConvertSurface(pic, pic->format, 0);
    SDL_SetSurfaceBlendMode(coded, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(coded, 1);
    SDL_Surface* made = SDL_ConvertSurface(pic, pic->format, 0);
    SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_BLEND);
    markRuns(made);
    SDL_SetClipRect(ours, &c.clip);
    SDL_SetClipRect(theirs, &c.clip);
    SDL_Rect to = c.to;
    SDL_BlitSurface(coded, c.whole ? nullptr : &c.from, theirs, &to);
    ASSERT_TRUE(blendRuns(made, c.whole ? nullptr : &c.from, ours, &c.to));
    EXPECT_EQ(0, std::memcmp(ours->pixels, theirs->pixels, static_cast<size_t>(ours->pitch) * ours->h));
    freePicture(made);
    SDL_FreeSurface(coded);
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(ours);
  }
  // A layout whose colours sit elsewhere: not drawn here.
  SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, 50, 50, 32, SDL_PIXELFORMAT_RGBA8888);
  SDL_FillRect(other, nullptr, 0x11223344);
  markRuns(pic);
  SDL_Rect to{0, 0, 0, 0};
  EXPECT_FALSE(blendRuns(pic, nullptr, other, &to));
  EXPECT_EQ(static_cast<Uint32*>(other->pixels)[0], 0x11223344u);
  SDL_FreeSurface(other);
  freePicture(pic);
}

// The grown-ups' check is made ahead while it is hidden, as a closed panel is: the tap that
// opens it makes nothing but the number's words, which are chosen then.
TEST_F(RenderCanvas, TheGrownUpsCheckOpensWithItsPicturesAndTextsMadeAhead) {
  pic("emoji:🍎", {0, 0}, {1, 1});
  ParentalGate& gate = parentalGate(w);
  for (int i = 0; i < 120; ++i) {  // idle frames, in which what could show is made
    w.step();
    canvas->draw(w);
  }
  size_t before = canvas->sprites().textureCount();
  gate.ask("a test", [] {});
  ASSERT_TRUE(gate.showing());
  w.step();
  canvas->draw(w);
  EXPECT_LE(canvas->sprites().textureCount(), before + 1);
}
