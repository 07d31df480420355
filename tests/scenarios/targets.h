#pragma once
// What a child's finger can reach in the loaded scenes: every showing control (a Button) and
// every showing thing she can drag (a behaviour that takes drags, on or above a picture that
// takes taps), with the size of the rect that takes her touch.
#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "play.h"

namespace play {

struct Target {
  std::string name;
  float widthPx, heightPx;
  bool control;  // a Button, rather than only something to drag
};

inline std::vector<Target> targets(Game& g) {
  std::vector<Target> out;
  g.world().forEachObject([&](eng::GameObject& o) {
    if (!o.activeInHierarchy()) return;
    auto* image = o.get<eng::Image>();
    bool touchable = image && image->enabled() && image->raycastTarget();
    bool control = o.get<eng::Button>() != nullptr;
    bool dragged = false;
    for (auto& c : o.components()) dragged = dragged || (c->alive() && c->handlesDrag());
    if (!(control || (dragged && touchable))) return;
    eng::Vec2 s = o.lossyScale();
    out.push_back({o.name, std::fabs(o.size.x * s.x) * 72, std::fabs(o.size.y * s.y) * 72, control});
  });
  return out;
}

// The names of the targets smaller than 80 x 80 canvas pixels, a small child's fingertip.
inline std::vector<std::string> tooSmallForAFinger(const std::vector<Target>& all) {
  std::vector<std::string> out;
  for (const Target& t : all)
    if (t.widthPx < 80 || t.heightPx < 80) out.push_back(t.name);
  return out;
}

inline int controls(const std::vector<Target>& all) {
  int n = 0;
  for (const Target& t : all) n += t.control;
  return n;
}

}  // namespace play
