// The monkey: random taps, drags and back presses that wander through the scenes, to shake out
// crashes and stuck states. Most taps aim at something a finger can hit, so the game moves on.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "app/Modules.h"
#include "app/Program.h"
#include "app/TraceWriter.h"
#include "engine/core/World.h"

#include "engine/platform/Canvas.h"

namespace app {

namespace {
constexpr long kDrawEvery = 120;  // exercise the renderer now and then, not every frame

bool onCanvas(eng::Vec2 p) { return p.x >= 0 && p.y >= 0 && p.x < eng::kCanvasW && p.y < eng::kCanvasH; }
}  // namespace

int Session::runMonkey(long frames, std::ostream& out) {
  trace_->setOutput(&out);
  eng::World& w = *world_;
  // A stream of its own, so the game's random choices stay those of the seed.
  std::mt19937_64 rng(options_.seed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull);
  auto below = [&](long n) { return n <= 0 ? 0L : static_cast<long>(rng() % static_cast<uint64_t>(n)); };
  auto randomPoint = [&] {
    return eng::Vec2{static_cast<float>(below(static_cast<long>(eng::kCanvasW))),
                     static_cast<float>(below(static_cast<long>(eng::kCanvasH)))};
  };

  const long end = w.frameCount() + frames;
  long taps = 0, drags = 0, backs = 0;
  std::vector<std::string> visited;
  auto noteScenes = [&] {
    for (auto& n : w.sceneNames())
      if (std::find(visited.begin(), visited.end(), n) == visited.end()) visited.push_back(n);
  };
  noteScenes();
  auto tick = [&] {
    if (w.frameCount() >= end) return false;
    frame();
    if (w.frameCount() % kDrawEvery == 0)
      if (eng::Canvas* cv = canvas()) cv->draw(w);
    noteScenes();
    return true;
  };

  // Somewhere worth touching: an overlay's card or button when one shows, else a picture or
  // control of the scene, else anywhere.
  auto pickTarget = [&]() -> eng::Vec2 {
    if (below(100) < 15) return randomPoint();
    std::vector<eng::DrawCmd> cmds;
    for (eng::Overlay* ov : w.overlays()) ov->draw(cmds);
    cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](auto& c) { return c.w <= 0 || c.h <= 0; }), cmds.end());
    if (!cmds.empty() && below(2) == 0) {
      auto& c = cmds[static_cast<size_t>(below(static_cast<long>(cmds.size())))];
      return {c.x + c.w / 2, c.y + c.h / 2};
    }
    std::vector<eng::Vec2> spots;
    w.forEachObject([&](eng::GameObject& o) {
      if (o.destroyPending() || !modules::takesHits(o)) return;
      eng::Vec2 p = eng::worldToScreen(o.position().xy());
      if (onCanvas(p)) spots.push_back(p);
    });
    if (spots.empty()) return randomPoint();
    return spots[static_cast<size_t>(below(static_cast<long>(spots.size())))];
  };

  eng::Input& in = w.input();
  while (w.frameCount() < end) {
    long roll = below(100);
    if (roll < 5) {
      ++backs;
      in.back();
      tick();
    } else if (roll < 25) {
      ++drags;
      eng::Vec2 a = pickTarget(), b = below(2) ? pickTarget() : randomPoint();
      long steps = 3 + below(18);
      in.press(a);
      bool going = tick();
      for (long i = 1; going && i <= steps; ++i) {
        in.move(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
        going = tick();
      }
      in.release(b);
      tick();
    } else {
      ++taps;
      eng::Vec2 p = pickTarget();
      in.press(p);
      tick();
      in.release(p);
      tick();
    }
    // Mostly quick, sometimes long enough for loading screens and timed steps to finish.
    long idle = below(100) < 8 ? 60 + below(180) : below(20);
    for (long i = 0; i < idle && tick(); ++i) {
    }
  }
  w.trace("monkey", {{"frames", frames}, {"taps", taps}, {"drags", drags}, {"backs", backs}, {"scenes", visited}});
  return finish(0);
}

}  // namespace app
