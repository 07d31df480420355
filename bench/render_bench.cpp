// Drawing cost of a busy room: 300 pictures (emoji and shapes, a few turned) and some texts
// in the headless software canvas; of a board covered in chalk strokes; and writing a
// screenshot, against SDL_image's writer; turning a picture to a new angle.
#include <benchmark/benchmark.h>

#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/World.h"
#include "engine/media/LineRenderer.h"
#include "engine/platform/Canvas.h"
#include "engine/platform/Png.h"
#include "engine/platform/SpriteCache.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

namespace {

const char* kEmoji[] = {"🍔", "🍟",    "🍦", "🥤", "🪑", "🚪", "📚",    "⚽", "🎺", "🎸",
                        "🎻", "🥁", "🔔", "💡",    "🚰",    "🌱", "🧒", "👧", "👦", "🧑‍🏫"};
const char* kShapes[] = {"shape:rect:#e8d8b0", "shape:round:#8fb8de:18", "shape:ellipse:#f2c14e",
                         "shape:round:#c45b4a:8", "shape:rect:#6b8e4e80"};

struct Room {
  eng::World world;
  std::vector<eng::GameObject*> pictures;
  explicit Room(int n) {
    eng::registerUi(world);
    world.addEmptyScene("Busy");
    // Walls and floor, as rooms have them.
    for (auto [y, h, ref] : {std::tuple{1.5f, 7.f, "shape:rect:#f6e7c8"}, {-3.5f, 3.f, "shape:rect:#b5835a"}}) {
      auto& o = world.create("wall");
      o.localPosition = {0, y, 0};
      o.size = {20, h};
      o.add<eng::Image>().setSprite(world.assets().sprite(ref));
    }
    for (int i = 0; i < n; ++i) {
      auto& o = world.create("pic" + std::to_string(i));
      o.localPosition = {-9.f + (i * 37 % 180) / 10.f, -4.5f + (i * 53 % 90) / 10.f, 0};
      float s = 0.6f + (i % 7) * 0.25f;
      o.size = {s, s};
      if (i % 10 == 3) o.localEuler.z = static_cast<float>(i % 90);
      std::string ref = i % 3 == 2 ? kShapes[i % 5] : std::string("emoji:") + kEmoji[i % 20];
      o.add<eng::Image>().setSprite(world.assets().sprite(ref));
      pictures.push_back(&o);
    }
    for (int i = 0; i < 8; ++i) {
      auto& o = world.create("label" + std::to_string(i));
      o.localPosition = {-7.f + i * 2, 4.2f, 0};
      o.size = {2, 0.6f};
      auto& t = o.add<eng::Text>();
      t.setText("Room " + std::to_string(i));
      t.setFontSize(28);
    }
  }
};

void BM_DrawBusyRoom(benchmark::State& state) {
  Room room(static_cast<int>(state.range(0)));
  auto canvas = eng::Canvas::headless();
  canvas->draw(room.world);  // fills the caches
  canvas->draw(room.world);
  for (auto _ : state) canvas->draw(room.world);
  state.counters["textures"] = static_cast<double>(canvas->sprites().textureCount());
}
BENCHMARK(BM_DrawBusyRoom)->Arg(300)->Unit(benchmark::kMillisecond);

// A tenth of the pictures grow every frame (a scale tween): they are drawn scaled from the
// textures the cache already has.
void BM_DrawBusyRoomWithTweens(benchmark::State& state) {
  Room room(300);
  auto canvas = eng::Canvas::headless();
  canvas->draw(room.world);
  float t = 0;
  for (auto _ : state) {
    t += 1.f / 60;
    for (size_t i = 0; i < room.pictures.size(); i += 10) {
      float s = 1 + 0.3f * std::fmod(t, 1.f);
      room.pictures[i]->localScale = {s, s, 1};
    }
    canvas->draw(room.world);
  }
  state.counters["textures"] = static_cast<double>(canvas->sprites().textureCount());
}
BENCHMARK(BM_DrawBusyRoomWithTweens)->Unit(benchmark::kMillisecond);

// The busy room's frame as a PNG: the screenshot writer (fast deflate, no filter) against
// IMG_SavePNG, which screenshots used before.
void screenshot(benchmark::State& state, bool sdlImage) {
  Room room(300);
  auto canvas = eng::Canvas::headless();
  canvas->draw(room.world);
  std::string path =
      (std::filesystem::temp_directory_path() / ("ls-shot-" + std::to_string(::getpid()) + ".png")).string();
  canvas->savePng(path);
  SDL_Surface* frame = IMG_Load(path.c_str());
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_ARGB8888, 0);
  for (auto _ : state) {
    bool ok = sdlImage ? IMG_SavePNG(argb, path.c_str()) == 0 : eng::writePng(argb, path);
    if (!ok) state.SkipWithError("cannot write the PNG");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  SDL_FreeSurface(argb);
  SDL_FreeSurface(frame);
  std::filesystem::remove(path);
}
// One new angle of a turning picture (the menu's sun is 158 pixels a side), as the sprite
// cache makes it from the resampled picture: a round blot with a soft edge.
void BM_TurnPicture(benchmark::State& state) {
  int side = static_cast<int>(state.range(0));
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float d = std::hypot(x - side / 2.f, y - side / 2.f) / (side / 2.f);
      auto a = static_cast<Uint32>(std::clamp((1 - d) * 4, 0.f, 1.f) * 255);
      static_cast<Uint32*>(src->pixels)[y * src->pitch / 4 + x] = (a << 24) | 0xf2c14eu;
    }
  float deg = 0;
  for (auto _ : state) {
    SDL_Surface* t = eng::turnPicture(src, deg += 0.25f);
    benchmark::DoNotOptimize(t);
    SDL_FreeSurface(t);
  }
  SDL_FreeSurface(src);
}
BENCHMARK(BM_TurnPicture)->Arg(158)->Arg(400)->Unit(benchmark::kMillisecond);

// One picture scaled from its source as the sprite cache makes it: an emoji's 136 x 128 to a
// side of the menu's (its largest is 382, its smallest 72), and a room-sized picture shrunk.
void BM_ResamplePicture(benchmark::State& state) {
  int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
  int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      float d = std::hypot(x - sw / 2.f, y - sh / 2.f) / (std::min(sw, sh) / 2.f);
      auto a = static_cast<Uint32>(std::clamp((1 - d) * 4, 0.f, 1.f) * 255);
      static_cast<Uint32*>(src->pixels)[y * src->pitch / 4 + x] = (a << 24) | ((x * 7 + y * 3) & 0xffffffu);
    }
  for (auto _ : state) {
    SDL_Surface* t = eng::resamplePicture(src, dw, dh);
    benchmark::DoNotOptimize(t);
    SDL_FreeSurface(t);
  }
  SDL_FreeSurface(src);
}
BENCHMARK(BM_ResamplePicture)
    ->Args({136, 128, 382, 382})
    ->Args({136, 128, 202, 202})
    ->Args({136, 128, 158, 158})
    ->Args({136, 128, 72, 72})
    ->Args({1440, 720, 1000, 500})
    ->Unit(benchmark::kMicrosecond);

void BM_Screenshot(benchmark::State& state) { screenshot(state, false); }
void BM_ScreenshotWithSdlImage(benchmark::State& state) { screenshot(state, true); }
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotWithSdlImage)->Unit(benchmark::kMillisecond);

// A board covered in 100,000 points of chalk: 100 scribbles of 1,000 points each, every
// point 0.1 to 0.3 world units from the one before, as a finger leaves them.
struct Board {
  eng::World world;
  eng::GameObject* strokes = nullptr;
  eng::LineRenderer* last = nullptr;
  uint32_t seed = 7;
  float rnd() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.f;
  }
  explicit Board(bool ownObjects) {
    eng::registerUi(world);
    world.addEmptyScene("Board");
    auto& board = world.create("board");
    board.size = {18, 8};
    board.add<eng::Image>().setSprite(world.assets().sprite("shape:round:#2f6b4f:14"));
    strokes = &world.create("strokes");
    strokes->size = {18, 8};
    for (int s = 0; s < 100; ++s) {
      auto& o = world.create("stroke", strokes);
      auto& line = o.add<eng::LineRenderer>();
      line.width = 0.18f;
      line.color = {0.96f, 0.95f, 0.9f, 1};
      line.grain = 0.35f;
      std::vector<eng::Vec3> pts;
      eng::Vec3 p{-8 + 16 * rnd(), -3.5f + 7 * rnd(), 0};
      float dir = 6.283f * rnd();
      for (int i = 0; i < 1000; ++i) {
        pts.push_back(p);
        p = next(p, dir);
      }
      line.setPositions(pts);
      // Each stroke drawn on its own: a line on an object that holds more than the line.
      if (ownObjects) world.create("mark", &o);
      last = &line;
    }
  }
  eng::Vec3 next(eng::Vec3 p, float& dir) {
    dir += (rnd() - 0.5f) * 1.2f;
    float step = 0.1f + 0.2f * rnd();
    eng::Vec3 q{p.x + std::cos(dir) * step, p.y + std::sin(dir) * step, 0};
    if (q.x < -8.5f || q.x > 8.5f || q.y < -3.8f || q.y > 3.8f) dir += 3.1416f;
    q.x = std::clamp(q.x, -8.5f, 8.5f);
    q.y = std::clamp(q.y, -3.8f, 3.8f);
    return q;
  }
  // The finger moves on: one point more on the last stroke.
  void grow() {
    static float dir = 0;
    eng::Vec3 p = last->position(last->positionCount() - 1);
    last->setPositionCount(last->positionCount() + 1);
    last->setPosition(last->positionCount() - 1, next(p, dir));
  }
};

void BM_DrawCoveredBoard(benchmark::State& state) {
  Board board(false);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  for (auto _ : state) canvas->draw(board.world);
  state.counters["points"] = 100000;
}
BENCHMARK(BM_DrawCoveredBoard)->Unit(benchmark::kMillisecond);

// The child goes on drawing: the last stroke gets a point every frame.
void BM_DrawCoveredBoardWhileDrawing(benchmark::State& state) {
  Board board(false);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  for (auto _ : state) {
    board.grow();
    canvas->draw(board.world);
  }
}
BENCHMARK(BM_DrawCoveredBoardWhileDrawing)->Unit(benchmark::kMillisecond);

// The finger runs off the board to the canvas's edge and on: the stroke's new points lie
// beyond the layer, which can grow no further, and are drawn on it as they come.
void BM_DrawCoveredBoardStrokeOffTheEdge(benchmark::State& state) {
  Board board(false);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  // Just past the canvas's right edge, the finger moving up and down along it.
  float x = eng::Camera::main().screenToWorld({1440 + 8, 360}).x, y = 0, dy = 0.1f;
  for (auto _ : state) {
    board.last->setPositionCount(board.last->positionCount() + 1);
    board.last->setPosition(board.last->positionCount() - 1, {x, y, 0});
    if (std::fabs(y + dy) > 3) dy = -dy;
    y += dy;
    canvas->draw(board.world);
  }
}
BENCHMARK(BM_DrawCoveredBoardStrokeOffTheEdge)->Unit(benchmark::kMillisecond);

// The first frame after the board comes into view on a fresh canvas, the strokes drawn
// before by an earlier one: the finished chalk layer is copied, not drawn from every point.
void BM_DrawCoveredBoardFirstFrame(benchmark::State& state) {
  Board board(false);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  for (auto _ : state) {
    state.PauseTiming();
    canvas.reset();
    canvas = eng::Canvas::headless();
    state.ResumeTiming();
    canvas->draw(board.world);
  }
}
BENCHMARK(BM_DrawCoveredBoardFirstFrame)->Unit(benchmark::kMillisecond);

// The board closed and opened again, as the classroom's close-up does: the first frame it
// shows again, after frames without it.
void BM_DrawCoveredBoardReopened(benchmark::State& state) {
  Board board(false);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  for (auto _ : state) {
    state.PauseTiming();
    board.strokes->setActive(false);
    for (int i = 0; i < 3; ++i) canvas->draw(board.world);
    board.strokes->setActive(true);
    state.ResumeTiming();
    canvas->draw(board.world);
  }
}
BENCHMARK(BM_DrawCoveredBoardReopened)->Unit(benchmark::kMillisecond);

// For comparison: the same strokes, each drawn afresh every frame.
void BM_DrawCoveredBoardNotKept(benchmark::State& state) {
  Board board(true);
  auto canvas = eng::Canvas::headless();
  canvas->draw(board.world);
  for (auto _ : state) canvas->draw(board.world);
}
BENCHMARK(BM_DrawCoveredBoardNotKept)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
