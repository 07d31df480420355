#include "toybox_check.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/services/Ads.h"
#include "engine/ui/Image.h"
#include "game/actors/ApplicatorListener.h"
#include "touch_check.h"

namespace toybox {

namespace {

using eng::GameObject;
using eng::Vec2;

bool shows(const eng::Image* img) { return img && img->enabled() && img->color().a > 0.1f; }

void below(const GameObject& o, std::unordered_set<const GameObject*>& out) {
  out.insert(&o);
  for (const GameObject* k : o.children()) below(*k, out);
}

// The prop's box on the canvas, from its own rect.
void box(const GameObject& o, Vec2& lo, Vec2& hi) {
  eng::WorldRect r = eng::worldRect(o);
  lo = eng::worldToScreen({r.center.x - r.size.x / 2, r.center.y + r.size.y / 2});
  hi = eng::worldToScreen({r.center.x + r.size.x / 2, r.center.y - r.size.y / 2});
}

}  // namespace

std::vector<GameObject*> props(play::Game& g) {
  std::vector<GameObject*> out;
  g.world().forEachObject([&](GameObject& o) {
    if (o.activeInHierarchy() && !o.destroyPending() && o.get<game::ApplicatorListener>()) out.push_back(&o);
  });
  return out;
}

bool showing(const GameObject& prop) {
  if (!prop.activeInHierarchy() || prop.destroyPending()) return false;
  auto* img = prop.get<eng::Image>();
  return img && img->enabled();
}

std::string check(play::Game& g, const GameObject& prop, bool fingerSized) {
  if (!showing(prop)) return "not shown";
  Vec2 lo, hi;
  box(prop, lo, hi);
  Vec2 mid = (lo + hi) * 0.5f;
  if (mid.x < 0 || mid.x > eng::kCanvasW || mid.y < 0 || mid.y > eng::kCanvasH)
    return "outside the canvas, at " + std::to_string(mid.x) + " " + std::to_string(mid.y);

  // Its picture, or the picture inside it a child sees (a ring's band, a ball's face).
  std::unordered_set<const GameObject*> own;
  below(prop, own);
  float seen = 0;
  for (const GameObject* o : own) {
    if (!o->activeInHierarchy() || !shows(o->get<eng::Image>())) continue;
    Vec2 s = o->lossyScale();
    seen = std::max(seen, std::min(std::fabs(o->size.x * s.x), std::fabs(o->size.y * s.y)) * eng::kPixelsPerUnit);
  }
  // The empty cone waiting faint at its stand shows itself once a finger takes it.
  bool waitingCone = prop.tag == "cone" && prop.parent() && prop.parent()->name == "ConeStand";
  // A used tissue lies crumpled up in the bin, small as a crumpled tissue is.
  bool usedTissue = prop.tag == "tissue" && !prop.children().empty() && prop.child(0).localScale.x < 1;
  if (seen < 24 && !waitingCone && !usedTissue) return "drawn too small to see (" + std::to_string(seen) + " px)";

  for (auto& banner : eng::ads::network(g.world()).visibleBanners())
    if (banner.contains(mid)) return "under the banner";

  // Points of its box that an opaque picture drawn after it covers.
  std::vector<std::pair<Vec2, Vec2>> over;
  bool after = false;
  g.world().forEachObject([&](GameObject& o) {
    if (&o == &prop) after = true;
    if (!after || own.count(&o) || !o.activeInHierarchy()) return;
    auto* img = o.get<eng::Image>();
    if (!img || !img->enabled() || img->color().a < 0.9f) return;
    Vec2 a, b;
    box(o, a, b);
    over.emplace_back(a, b);
  });
  int open = 0, all = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      Vec2 p{lo.x + (hi.x - lo.x) * (static_cast<float>(i) + 0.5f) / 5,
             lo.y + (hi.y - lo.y) * (static_cast<float>(j) + 0.5f) / 5};
      ++all;
      open += std::none_of(over.begin(), over.end(), [&](auto& r) {
        return p.x >= r.first.x && p.x <= r.second.x && p.y >= r.first.y && p.y <= r.second.y;
      });
    }
  if (open * 5 < all * 2)
    return "hidden behind pictures drawn over it, at " + std::to_string(mid.x) + " " + std::to_string(mid.y);

  // Another toy lying against it does not count: a child moves that one first.
  std::vector<eng::Image*> others;
  for (GameObject* o : props(g))
    if (o != &prop)
      if (auto* img = o->get<eng::Image>(); img && img->enabled()) {
        img->setEnabled(false);
        others.push_back(img);
      }
  float side = touch::fingerSquare(g, prop).side;
  for (eng::Image* img : others) img->setEnabled(true);
  if (side <= 0) return "no finger can pick it up";
  if (fingerSized && side < touch::kFingerPx) return "only " + std::to_string(side) + " px clear for a finger";
  return "";
}

}  // namespace toybox
