#include "touch_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/media/LineRenderer.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Animation.h"
#include "engine/media/Tween.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/services/Ads.h"
#include "engine/services/Consent.h"
#include "engine/services/ParentalGate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/actors/DrawLine.h"

namespace touch {

std::string Found::describe() const {
  std::ostringstream s;
  s << name << (way == Way::Drag ? " (drag)" : " (tap)");
  if (!path.empty()) {
    s << " after";
    for (auto& st : path)
      s << " "
        << (st.way == Way::Drag   ? "dragging " + st.target
            : st.way == Way::Back ? "the back key"
                                  : "tapping " + st.target);
  }
  return s.str();
}

namespace {

using eng::GameObject;
using eng::Vec2;

bool takesDrags(const GameObject& o) {
  for (auto& c : o.components())
    if (c->alive() && c->enabled() && c->handlesDrag()) return true;
  return false;
}

bool hasButton(const GameObject& o) {
  for (auto& c : o.components())
    if (c->alive() && dynamic_cast<const eng::Button*>(c.get())) return true;
  return false;
}

// What a press on `hit` works: the nearest object at or above it with a button (working or
// not: a locked one still swallows the press) or a drag behaviour.
const GameObject* owner(const GameObject* hit) {
  for (const GameObject* o = hit; o; o = o->parent())
    if (hasButton(*o) || takesDrags(*o)) return o;
  return nullptr;
}

// A drawing surface draws under any press while it is shown; its own part is where a press
// works nothing else.
bool drawsOn(const GameObject& o) { return o.get<game::DrawLine>() != nullptr; }

// ---- Which object is which, across fresh loads ------------------------------------------------

// An object's key is its place in the hierarchy as the scene loads (scene, root, child
// indices), so the same target is found again after a reload; objects copied later from a
// template are known by name.
struct Index {
  std::unordered_map<const GameObject*, std::string> key;
  std::map<std::string, eng::Ref<GameObject>> object;
};

Index index(eng::World& w) {
  Index ix;
  auto walk = [&](auto& self, GameObject& o, const std::string& k) -> void {
    ix.key[&o] = k;
    ix.object[k] = &o;
    const auto& kids = o.children();
    for (size_t i = 0; i < kids.size(); ++i) self(self, *kids[i], k + "/" + std::to_string(i));
  };
  const auto& scenes = w.scenes();
  for (size_t s = 0; s < scenes.size(); ++s) {
    const auto& roots = scenes[s]->roots();
    for (size_t r = 0; r < roots.size(); ++r) walk(walk, *roots[r], std::to_string(s) + ":" + std::to_string(r));
  }
  return ix;
}

std::string keyOf(const Index& ix, const GameObject& o) {
  auto it = ix.key.find(&o);
  return it != ix.key.end() ? it->second : "new:" + o.name;
}

GameObject* find(eng::World& w, const Index& ix, const std::string& key) {
  if (key.rfind("new:", 0) != 0) {
    auto it = ix.object.find(key);
    return it != ix.object.end() ? it->second.get() : nullptr;
  }
  GameObject* found = nullptr;
  w.forEachObject([&](GameObject& o) {
    if (!found && o.activeInHierarchy() && !ix.key.count(&o) && "new:" + o.name == key) found = &o;
  });
  return found;
}

// Every object a finger can work, with the ways it can be worked.
std::vector<std::pair<GameObject*, Way>> candidates(eng::World& w) {
  std::vector<std::pair<GameObject*, Way>> out;
  w.forEachObject([&](GameObject& o) {
    if (o.destroyPending()) return;
    if (hasButton(o)) out.emplace_back(&o, Way::Tap);
    if (takesDrags(o) || drawsOn(o)) out.emplace_back(&o, Way::Drag);
  });
  return out;
}

// ---- Where a target can be hit ------------------------------------------------------------------

struct Reach {
  int points = 0;    // sampled points that reach it
  float square = 0;  // side of the largest square of such points
  Vec2 centre;       // where to press: the middle of a finger-sized square (or the largest)
};

// The canvas box around a (possibly turned) world rect.
void canvasBox(const eng::WorldRect& r, Vec2& lo, Vec2& hi) {
  float a = r.rotationDeg * eng::kDegToRad, c = std::cos(a), s = std::sin(a);
  bool first = true;
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) {
      Vec2 d{r.size.x * sx, r.size.y * sy};
      Vec2 p = eng::worldToScreen({r.center.x + d.x * c - d.y * s, r.center.y + d.x * s + d.y * c});
      lo = first ? p : Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = first ? p : Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)};
      first = false;
    }
}

// The canvas box around the target's pictures and those of everything inside it.
bool box(const GameObject& t, Vec2& lo, Vec2& hi) {
  if (drawsOn(t)) {
    eng::WorldRect r = eng::worldRect(t);
    lo = eng::worldToScreen({r.center.x - r.size.x / 2, r.center.y + r.size.y / 2});
    hi = eng::worldToScreen({r.center.x + r.size.x / 2, r.center.y - r.size.y / 2});
    return true;
  }
  bool any = false;
  auto add = [&](auto& self, const GameObject& g) -> void {
    if (!g.activeSelf()) return;
    if (auto* img = g.get<eng::Image>(); img && img->enabled() && img->raycastTarget()) {
      Vec2 l, h;
      canvasBox(eng::worldRect(g, &img->sprite()), l, h);
      lo = any ? Vec2{std::min(lo.x, l.x), std::min(lo.y, l.y)} : l;
      hi = any ? Vec2{std::max(hi.x, h.x), std::max(hi.y, h.y)} : h;
      any = true;
    }
    for (const GameObject* k : g.children()) self(self, *k);
  };
  add(add, t);
  return any;
}

// A card over the whole screen takes every press.
bool coveredWhole(eng::World& w) {
  return eng::parentalGate(w).showing() || eng::ads::network(w).fullScreenShowing() ||
         eng::consent::consentService(w).dialogShowing();
}

// Samples [lo, hi] every `grid` px. A point counts when a press there would reach the target:
// no banner over it, and the topmost hit object belongs to the target and to no other target
// inside it. Each point stands for the grid cell it starts, so a square of n points is n * grid
// px. With `any`, stops at the first such point.
Reach sample(eng::World& w, const GameObject& t, Vec2 lo, Vec2 hi, float grid, bool any) {
  Reach out;
  auto* es = eng::EventSystem::current();
  auto banners = eng::ads::network(w).visibleBanners();
  float x0 = std::max(0.5f, lo.x + 0.5f), y0 = std::max(0.5f, lo.y + 0.5f);
  float x1 = std::min(eng::kCanvasW - 0.5f, hi.x), y1 = std::min(eng::kCanvasH - 0.5f, hi.y);
  if (x1 < x0 || y1 < y0) return out;
  int nx = static_cast<int>((x1 - x0) / grid) + 1, ny = static_cast<int>((y1 - y0) / grid) + 1;
  // run[i][j]: the side, in points, of the largest all-reaching square ending at (i, j).
  std::vector<int> run(static_cast<size_t>(nx * ny), 0);
  int best = 0;
  float sumX = 0, sumY = 0;
  std::vector<std::pair<int, int>> fits;  // finger-sized squares, by their last point
  const int need = static_cast<int>(std::ceil(kFingerPx / grid));
  auto point = [&](float i, float j) { return Vec2{x0 + i * grid, y0 + j * grid}; };
  const bool surface = drawsOn(t);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      Vec2 p = point(static_cast<float>(i), static_cast<float>(j));
      bool ok = std::none_of(banners.begin(), banners.end(), [&](auto& r) { return r.contains(p); });
      if (ok) {
        GameObject* h = es ? es->hitTest(p) : nullptr;
        ok = surface ? !owner(h) : h && owner(h) == &t;
      }
      if (!ok) continue;
      ++out.points;
      if (any) return out;
      sumX += p.x, sumY += p.y;
      auto at = [&](int a, int b) { return a < 0 || b < 0 ? 0 : run[static_cast<size_t>(b * nx + a)]; };
      int r = std::min({at(i - 1, j), at(i, j - 1), at(i - 1, j - 1)}) + 1;
      run[static_cast<size_t>(j * nx + i)] = r;
      float back = (static_cast<float>(r) - 1) / 2;
      if (r > best) best = r, out.centre = point(static_cast<float>(i) - back, static_cast<float>(j) - back);
      if (r >= need) fits.emplace_back(i, j);
    }
  if (out.points == 0) return out;
  out.square = static_cast<float>(best) * grid;
  // Of the finger-sized squares, the one nearest the middle of all reaching points.
  Vec2 mid{sumX / static_cast<float>(out.points), sumY / static_cast<float>(out.points)};
  float bestD = 1e30f, back = (static_cast<float>(need) - 1) / 2;
  for (auto [i, j] : fits) {
    Vec2 c = point(static_cast<float>(i) - back, static_cast<float>(j) - back);
    float d = (c - mid).length();
    if (d < bestD) bestD = d, out.centre = c;
  }
  return out;
}

// Where the target can be hit, every kSamplePx; a square near the finger's size is measured
// again to the pixel around where it was found.
Reach reach(eng::World& w, const GameObject& t, bool any = false) {
  Vec2 lo, hi;
  if (!t.activeInHierarchy() || coveredWhole(w) || !box(t, lo, hi)) return {};
  Reach r = sample(w, t, lo, hi, kSamplePx, any);
  if (any || r.square >= kFingerPx + kSamplePx || r.square < kFingerPx - kSamplePx) return r;
  Vec2 m{kFingerPx / 2 + 2 * kSamplePx, kFingerPx / 2 + 2 * kSamplePx};
  Reach fine = sample(w, t, r.centre - m, r.centre + m, 1, false);
  fine.points = r.points;
  return fine;
}

// ---- What the screen shows ----------------------------------------------------------------------

struct Look {
  bool shown = false;
  std::string picture;  // sprite, colour, fill, text, line points, emission
  Vec2 pos, scale;
  float rot = 0;
};

struct Screen {
  std::unordered_map<const GameObject*, Look> looks;
  std::unordered_map<const GameObject*, std::string> names;
  std::string overlays;
};

std::string colour(eng::Color c) {
  std::ostringstream s;
  s << c.r << "," << c.g << "," << c.b << "," << c.a;
  return s.str();
}

Screen screen(eng::World& w) {
  Screen sc;
  w.forEachObject([&](GameObject& o) {
    auto* img = o.get<eng::Image>();
    auto* text = o.get<eng::Text>();
    auto* line = o.get<eng::LineRenderer>();
    auto* fx = o.get<eng::ParticleSystem>();
    if (!img && !text && !line && !fx) return;
    Look l;
    l.shown =
        o.activeInHierarchy() && !o.destroyPending() &&
        ((img && img->enabled()) || (text && text->enabled()) || (line && line->enabled()) || (fx && fx->enabled()));
    if (l.shown) {
      std::ostringstream p;
      if (img && img->enabled())
        p << (img->sprite() ? img->sprite()->ref : "") << "|" << colour(img->color()) << "|" << img->fillAmount();
      if (text && text->enabled()) p << "|" << text->text() << "|" << colour(text->color());
      if (line && line->enabled()) p << "|line " << line->positionCount();
      if (fx && fx->enabled()) p << "|fx " << fx->isPlaying() << (fx->particles().empty() ? "" : "+");
      l.picture = p.str();
      l.pos = o.position().xy();
      l.scale = o.lossyScale();
      l.rot = o.rotationZ();
    }
    sc.looks[&o] = l;
    sc.names[&o] = o.name;
  });
  std::vector<eng::DrawCmd> draws;
  for (auto* o : w.overlays()) o->draw(draws);
  std::ostringstream s;
  for (auto& d : draws)
    s << static_cast<int>(d.kind) << " " << d.x << " " << d.y << " " << d.w << " " << d.h << " " << d.text << " "
      << colour(d.color) << ";";
  sc.overlays = s.str();
  return sc;
}

// How `b` differs from `a`, leaving out the objects in `restless`; "" when it does not.
std::string difference(const Screen& a, const Screen& b, const std::set<const GameObject*>& restless,
                       std::set<const GameObject*>* changed = nullptr) {
  std::string first;
  auto note = [&](const GameObject* o, const std::string& what) {
    if (changed) changed->insert(o);
    if (first.empty()) first = what;
  };
  static const Look hidden;
  std::set<const GameObject*> all;
  for (auto& [o, l] : a.looks) all.insert(o);
  for (auto& [o, l] : b.looks) all.insert(o);
  for (const GameObject* o : all) {
    if (restless.count(o)) continue;
    auto ia = a.looks.find(o), ib = b.looks.find(o);
    const Look& la = ia != a.looks.end() ? ia->second : hidden;
    const Look& lb = ib != b.looks.end() ? ib->second : hidden;
    const std::string& name = (ib != b.looks.end() ? b.names : a.names).at(o);
    if (la.shown != lb.shown)
      note(o, (lb.shown ? "shown " : "hidden ") + name);
    else if (!la.shown)
      continue;
    else if (la.picture != lb.picture)
      note(o, "re-pictured " + name);
    else if ((la.pos - lb.pos).length() * eng::kPixelsPerUnit > 0.5f)
      note(o, "moved " + name);
    else if (std::abs(la.scale.x - lb.scale.x) > 0.005f || std::abs(la.scale.y - lb.scale.y) > 0.005f)
      note(o, "scaled " + name);
    else if (std::abs(la.rot - lb.rot) > 0.5f)
      note(o, "turned " + name);
  }
  if (!restless.count(nullptr) && a.overlays != b.overlays) {
    if (changed) changed->insert(nullptr);
    if (first.empty()) first = "an overlay drawn";
  }
  return first;
}

// A trace event that a child sees or hears.
std::string heard(const std::vector<play::json>& events) {
  for (auto& e : events) {
    const std::string ev = e["event"];
    if (ev == "sound") return "sound " + e["clip"].get<std::string>();
    if (ev == "anim") return "anim " + e["state"].get<std::string>();
    if (ev == "scene" || ev == "quit" || ev == "url" || ev == "gate" || ev == "toast") return ev;
  }
  return "";
}

// What moves by itself just now, with everything inside it: a tween running or waiting, an
// animation playing, a body in motion.
void movingByThemselves(eng::World& w, std::set<const GameObject*>& out) {
  auto all = [&](auto& self, const GameObject& o) -> void {
    out.insert(&o);
    for (const GameObject* k : o.children()) self(self, *k);
  };
  w.forEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    bool moving = eng::tween::count(o) > 0;
    if (auto* a = o.get<eng::Animation>(); a && a->isPlaying()) moving = true;
    if (auto* b = o.get<eng::Rigidbody2D>(); b && b->bodyType() == eng::BodyType::Dynamic &&
                                             (b->velocity().length() > 0.01f || std::abs(b->angularVelocity()) > 1))
      moving = true;
    if (moving) all(all, o);
  });
}

std::string at(Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Plays a step; for a drag, `midway` runs after its first two moves.
void play(play::Game& g, const Step& s, const std::function<void()>& midway = {}) {
  if (s.way == Way::Back) {
    g.run("back");
    return;
  }
  if (s.way == Way::Tap) {
    g.run("tap " + at(s.at[0]));
    if (midway) midway();
    return;
  }
  g.run("press " + at(s.at[0]));
  for (size_t i = 1; i < s.at.size(); ++i) {
    g.run("move " + at(s.at[i]));
    if (i == 2 && midway) midway();
  }
  g.run("release");
}

// Closes what a step may have left over the whole screen: the grown-up check, an ad's card,
// the consent form a grown-up asked for again.
void putAway(play::Game& g) {
  eng::World& w = g.world();
  if (auto close = eng::parentalGate(w).closeControl()) g.run("tap " + at(close->centre()));
  if (auto no = eng::consent::consentService(w).noButton()) g.run("tap " + at(no->centre()));
  for (int i = 0; i < 10 && eng::ads::network(w).fullScreenShowing(); ++i) {
    if (auto close = eng::ads::network(w).closeControl())
      g.run("tap " + at(close->centre()));
    else
      g.run("wait 1");  // a rewarded card counts down before it can be closed
  }
}

// Plays the step and tells the first sign of an answer within two frames, "" for none. What
// moves by itself in two idle frames before it is left out of the comparison.
std::string answerTo(play::Game& g, const Step& step) {
  eng::World& w = g.world();
  g.take();
  Screen a = screen(w);
  g.run("frames 2");
  Screen b = screen(w);
  g.take();
  std::set<const GameObject*> restless;
  difference(a, b, {}, &restless);
  movingByThemselves(w, restless);
  Screen c;
  std::string answer;
  play(g, step, [&] {
    if (step.way == Way::Tap) g.run("frames 1");
    c = screen(w);
    answer = heard(g.take());
  });
  return answer.empty() ? difference(b, c, restless) : answer;
}

Step stepFor(const GameObject& t, Way way, Vec2 centre, float dragPx) {
  Step s;
  s.way = way;
  s.target = t.name;
  s.at.push_back(centre);
  if (way == Way::Drag) {
    // Towards the middle of the room, in short moves as a finger goes.
    Vec2 to = Vec2{720, 400} - centre;
    Vec2 d = to.length() < 40 ? Vec2{1, 0} : to * (1 / to.length());
    for (int i = 1; i <= 8; ++i) s.at.push_back(centre + d * (dragPx * static_cast<float>(i) / 8));
  }
  return s;
}

// The preferences as they were before the check began (what it wrote since, back to that).
void putBack(eng::World& w, const std::map<std::string, int>& baseline) {
  for (auto& [k, v] : w.prefs().all()) {
    auto b = baseline.find(k);
    int want = b != baseline.end() ? b->second : 0;
    if (v != want) w.prefs().setInt(k, want);
  }
}

}  // namespace

Square fingerSquare(play::Game& g, const eng::GameObject& t) {
  Reach r = reach(g.world(), t);
  return {r.points > 0 ? r.square : 0.f, r.centre};
}

std::vector<Found> checkScene(play::Game& g, const std::string& scene, const Options& opt) {
  eng::World& w = g.world();
  const auto baseline = w.prefs().all();
  Index ix;
  auto fresh = [&](float wait, const std::vector<Step>& path) {
    // Children sit where an earlier drag left them unless their codes are put back.
    putBack(w, baseline);
    putAway(g);
    w.loadSceneNow(scene);
    ix = index(w);
    g.run("wait " + std::to_string(1 + wait));
    for (auto& s : path) {
      play(g, s);
      g.run("wait " + std::to_string(opt.afterStep));
    }
  };
  struct Item {
    std::string key;
    Way way;
    std::string name;
    float wait;  // seconds after the load before it came up by itself
    std::vector<Step> path;
  };
  std::vector<Item> queue;
  std::set<std::pair<std::string, Way>> known;
  std::map<std::pair<std::string, Way>, std::string> seen;  // every target met, by name
  // The largest square each checked target offered; one too small is checked again when a
  // step frees more of it (the ring on top taken off, the next one shows whole).
  std::map<std::pair<std::string, Way>, float> best;
  std::set<std::pair<std::string, Way>> again;
  auto look = [&](float wait, const std::vector<Step>& path) {
    for (auto [o, way] : candidates(w)) {
      auto k = std::make_pair(keyOf(ix, *o), way);
      seen.emplace(k, o->name);
      if (known.count(k)) {
        auto b = best.find(k);
        if (b == best.end() || b->second >= kFingerPx || again.count(k)) continue;
        // Freed by a step on something else: a target moved by its own drag does not count.
        if (std::any_of(path.begin(), path.end(), [&](const Step& st) { return st.key == k.first; })) continue;
        if (reach(w, *o).square < kFingerPx) continue;
        again.insert(k);
      } else {
        if (reach(w, *o, true).points == 0) continue;
        known.insert(k);
      }
      queue.push_back({k.first, way, o->name, wait, path});
    }
  };
  fresh(0, {});
  look(0, {});
  // What comes up a little later by itself (a menu's buttons after its start-up panel).
  for (int s = 1; s <= 3; ++s) {
    g.run("wait 1");
    look(static_cast<float>(s), {});
  }
  // What the back key brings up (the menu's quit panel).
  Step back;
  back.way = Way::Back;
  fresh(3, {back});
  if (g.scene() == scene) look(3, {back});
  // Routes of several taps.
  for (auto& route : opt.routes) {
    fresh(0, {});
    std::vector<Step> path;
    for (auto& name : route) {
      GameObject* o = nullptr;
      for (auto [c, way] : candidates(w))
        if (!o && way == Way::Tap && c->name == name && c->activeInHierarchy()) o = c;
      Reach r = o ? reach(w, *o) : Reach{};
      if (r.points == 0) break;  // reported: what the route was for stays unreached
      path.push_back(stepFor(*o, Way::Tap, r.centre, opt.dragPx));
      play(g, path.back());
      g.run("wait " + std::to_string(opt.afterStep));
    }
    look(0, path);
  }

  std::vector<Found> out;
  std::map<std::pair<std::string, Way>, size_t> at;  // where each target's result is in `out`
  auto record = [&](const Item& item, const Found& f) {
    auto k = std::make_pair(item.key, item.way);
    best[k] = std::max(best[k], f.square);
    auto it = at.find(k);
    if (it == at.end()) {
      at[k] = out.size();
      out.push_back(f);
    } else if (f.reached && f.square > out[it->second].square) {
      out[it->second] = f;
    }
  };
  for (size_t n = 0; n < queue.size() && n < 400; ++n) {
    Item item = queue[n];
    Found f;
    f.name = item.name;
    f.way = item.way;
    f.path = item.path;
    fresh(item.wait, item.path);
    GameObject* t = find(w, ix, item.key);
    Reach r = t ? reach(w, *t) : Reach{};
    f.reached = r.points > 0;
    f.square = r.square;
    if (!f.reached) {
      record(item, f);
      continue;
    }
    Step step = stepFor(*t, item.way, r.centre, opt.dragPx);
    step.key = item.key;
    f.answer = answerTo(g, step);
    f.answered = !f.answer.empty();
    record(item, f);
    g.run("wait " + std::to_string(opt.afterStep));
    if (g.scene() != scene) continue;
    std::vector<Step> path = item.path;
    path.push_back(step);
    look(item.wait, path);
  }
  for (auto& [k, name] : seen)
    if (!known.count(k)) {
      Found f;
      f.name = name;
      f.way = k.second;
      out.push_back(f);
    }
  return out;
}

namespace {

// A picture the child sees: a shown Image that is not faint (a door drawn open, a light off).
bool visiblePicture(const GameObject& o) {
  auto* img = o.get<eng::Image>();
  return img && img->enabled() && img->sprite() && img->color().a >= 0.1f;
}

// Where each picture shows on top and a press works nothing else, every kSamplePx over the
// canvas: per picture, the largest square of such points and its middle.
std::map<const GameObject*, Reach> quietPictures(eng::World& w) {
  std::map<const GameObject*, Reach> out;
  if (coveredWhole(w)) return out;
  auto* es = eng::EventSystem::current();
  auto banners = eng::ads::network(w).visibleBanners();
  bool drawing = false;
  w.forEachObject([&](GameObject& o) {
    if (drawsOn(o) && o.activeInHierarchy()) drawing = true;
  });
  if (drawing) return out;  // every press draws
  const int nx = static_cast<int>(eng::kCanvasW / kSamplePx), ny = static_cast<int>(eng::kCanvasH / kSamplePx);
  const size_t n = static_cast<size_t>(nx * ny);
  auto point = [&](int i, int j) {
    return Vec2{(static_cast<float>(i) + 0.5f) * kSamplePx, (static_cast<float>(j) + 0.5f) * kSamplePx};
  };
  // At each point, the topmost picture drawn (whether or not it takes hits) and the topmost
  // one a press hits, as the event system finds it. Both are painted in drawing order (a
  // parent, then its children; roots and scenes in order), later over earlier, each picture's
  // rect worked out once: the same as walking the whole tree for every point, many times faster.
  std::vector<const GameObject*> top(n, nullptr), hit(n, nullptr);
  std::vector<Vec2> drawnAt(n), hitAt(n);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      auto k = static_cast<size_t>(j * nx + i);
      drawnAt[k] = eng::screenToWorld(point(i, j));
      hitAt[k] = eng::Camera::main().screenToWorld(point(i, j)).xy();
    }
  auto paint = [&](auto& self, const GameObject& o) -> void {
    if (!o.activeSelf()) return;
    auto* img = o.get<eng::Image>();
    bool shows = visiblePicture(o), takes = es && img && img->enabled() && img->raycastTarget();
    if (shows || takes) {
      eng::WorldRect r = eng::worldRect(o, &img->sprite());
      Vec2 lo, hi;
      canvasBox(r, lo, hi);
      // A cell either side: the exact test is the rect's own.
      auto cell = [](float px) { return static_cast<int>(std::floor(px / kSamplePx - 0.5f)); };
      int i0 = std::max(0, cell(lo.x) - 1), i1 = std::min(nx - 1, cell(hi.x) + 2);
      int j0 = std::max(0, cell(lo.y) - 1), j1 = std::min(ny - 1, cell(hi.y) + 2);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          auto k = static_cast<size_t>(j * nx + i);
          if (shows && r.contains(drawnAt[k])) top[k] = &o;
          if (takes && r.contains(hitAt[k])) hit[k] = &o;
        }
    }
    for (const GameObject* kid : o.children()) self(self, *kid);
  };
  for (const auto& sc : w.scenes())
    for (const auto& root : sc->roots()) paint(paint, *root);
  // The painting stands in for the event system's own hit test: a spread of points asks it, so
  // the two cannot drift apart unseen.
  if (es)
    for (size_t k = 0; k < n; k += 97) {
      auto i = static_cast<int>(k) % nx, j = static_cast<int>(k) / nx;
      EXPECT_EQ(es->hitTest(point(i, j)), hit[k])
          << "the painted hits differ at " << point(i, j).x << " " << point(i, j).y;
    }
  std::unordered_map<const GameObject*, bool> works;  // whether a press on it works something
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      auto k = static_cast<size_t>(j * nx + i);
      if (!top[k]) continue;
      Vec2 p = point(i, j);
      // Near an ad a picture keeps still, so a finger is never led onto it.
      if (std::any_of(banners.begin(), banners.end(), [&](auto& r) {
            return p.x >= r.x - kAdMarginPx && p.x <= r.x + r.w + kAdMarginPx && p.y >= r.y - kAdMarginPx &&
                   p.y <= r.y + r.h + kAdMarginPx;
          })) {
        top[k] = nullptr;
        continue;
      }
      if (!hit[k]) continue;
      auto it = works.find(hit[k]);
      if (it == works.end()) it = works.emplace(hit[k], owner(hit[k]) != nullptr).first;
      if (it->second) top[k] = nullptr;
    }
  // Largest square of one picture ending at each point.
  std::vector<int> run(top.size(), 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const GameObject* o = top[static_cast<size_t>(j * nx + i)];
      if (!o) continue;
      auto at = [&](int a, int b) {
        return a < 0 || b < 0 || top[static_cast<size_t>(b * nx + a)] != o ? 0 : run[static_cast<size_t>(b * nx + a)];
      };
      int r = std::min({at(i - 1, j), at(i, j - 1), at(i - 1, j - 1)}) + 1;
      run[static_cast<size_t>(j * nx + i)] = r;
      Reach& best = out[o];
      ++best.points;
      if (static_cast<float>(r) * kSamplePx > best.square) {
        best.square = static_cast<float>(r) * kSamplePx;
        float back = static_cast<float>(r - 1) / 2;
        best.centre = point(i, j) - Vec2{back * kSamplePx, back * kSamplePx};
      }
    }
  return out;
}

bool scenery(const GameObject& o) { return o.tag == "scenery"; }

}  // namespace

std::string Picture::describe() const {
  Found f;
  f.name = name;
  f.path = path;
  return f.describe();
}

std::vector<Picture> checkPictures(play::Game& g, const std::string& scene, const std::vector<Found>& found,
                                   const Options& opt) {
  eng::World& w = g.world();
  const auto baseline = w.prefs().all();
  Index ix;
  auto fresh = [&](const std::vector<Step>& path) {
    putBack(w, baseline);
    putAway(g);
    w.loadSceneNow(scene);
    ix = index(w);
    g.run("wait 4");  // what comes up by itself has come up
    for (auto& s : path) {
      play(g, s);
      g.run("wait " + std::to_string(opt.afterStep));
    }
  };
  // The states to look in: as the scene loads, and after each way a target was reached and
  // worked (a door opened, a close-up shown, a panel out).
  std::vector<std::vector<Step>> states{{}};
  std::set<std::string> seenStates{""};
  for (auto& f : found) {
    if (!f.reached || f.way != Way::Tap) continue;
    Found last;
    last.name = f.name;
    last.path = f.path;
    std::string d = last.describe();
    if (!seenStates.insert(d).second) continue;
    std::vector<Step> path = f.path;
    Step tap;
    tap.target = f.name;
    path.push_back(tap);  // placeholder, filled below from where the target shows
    states.push_back(path);
  }
  struct Item {
    std::string key, name;
    std::vector<Step> path;
    float square;
  };
  std::vector<Item> items;
  std::set<std::string> known;
  for (auto& path : states) {
    std::vector<Step> steps(path.begin(), path.end());
    if (!steps.empty() && steps.back().at.empty()) {
      // The last step taps the target by name where it now can be hit.
      Step last = steps.back();
      steps.pop_back();
      fresh(steps);
      GameObject* t = nullptr;
      for (auto [c, way] : candidates(w))
        if (!t && way == Way::Tap && c->name == last.target && c->activeInHierarchy() && reach(w, *c, true).points)
          t = c;
      if (!t) continue;
      Reach r = reach(w, *t);
      last = stepFor(*t, Way::Tap, r.centre, opt.dragPx);
      play(g, last);
      g.run("wait " + std::to_string(opt.afterStep));
      if (g.scene() != scene) continue;
      steps.push_back(last);
    } else {
      fresh(steps);
    }
    for (auto& [o, r] : quietPictures(w)) {
      if (r.square < kFingerPx || scenery(*o)) continue;
      std::string k = keyOf(ix, *o);
      if (!known.insert(k).second) continue;
      Step tap;
      tap.way = Way::Tap;
      tap.target = o->name;
      tap.key = k;
      tap.at.push_back(r.centre);
      auto path2 = steps;
      path2.push_back(tap);
      items.push_back({k, o->name, path2, r.square});
    }
  }
  std::vector<Picture> out;
  for (auto& item : items) {
    Picture p;
    p.name = item.name;
    p.square = item.square;
    std::vector<Step> before(item.path.begin(), item.path.end() - 1);
    p.path = before;
    fresh(before);
    p.answer = answerTo(g, item.path.back());
    p.answered = !p.answer.empty();
    out.push_back(p);
  }
  return out;
}

}  // namespace touch
