// The monkey: random taps, drags and back presses that wander through the scenes, to shake out
// crashes and stuck states. It aims mostly at what a finger can reach there (what is on top at
// a point, never what a panel hides), tries first what it has touched least, and after a while
// in one place favours the ways out it has found, as a bored child does. A place it still does
// not leave for a minute is reported as stuck; a run that ends so has failed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "app/Modules.h"
#include "app/Program.h"
#include "app/TraceWriter.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

namespace app {

namespace {
constexpr long kDrawEvery = 120;  // exercise the renderer now and then, not every frame
// After this long in one place (10 s) the ways out are favoured.
constexpr long kRestlessFrames = 600;
// Still there after a minute: stuck (the ways out should have taken it away long before).
constexpr long kStuckFrames = 3600;
// A scene change this soon after a control's tap was that control's doing: a door's loading
// screen, with an ad shown and closed, takes a few seconds.
constexpr long kExitFrames = 600;
// The back key's scene change comes at once or not at all.
constexpr long kBackFrames = 5;

bool onCanvas(eng::Vec2 p) { return p.x >= 0 && p.y >= 0 && p.x < eng::kCanvasW && p.y < eng::kCanvasH; }

// What a tap at a point reaches, by how much it is worth trying.
enum class Kind { Control, Drag, Picture, Overlay };
long weightOf(Kind k) {
  switch (k) {
    case Kind::Control:
      return 6;
    case Kind::Drag:
      return 3;
    case Kind::Picture:
    case Kind::Overlay:
      break;
  }
  return 1;
}

struct Target {
  eng::Vec2 at;
  std::string name;  // the control, the picture, or the overlay's spot
  Kind kind;
  long share = 1;  // an overlay's spots share one target's worth (a banner drawn in parts)
};

// What a drag from this picture moves, as the event system finds it; nullptr when nothing.
const eng::GameObject* dragTargetAtOrAbove(const eng::GameObject* obj) {
  for (const eng::GameObject* o = obj; o; o = o->parent())
    for (auto& c : o->components())
      if (c->alive() && c->enabled() && c->handlesDrag()) return o;
  return nullptr;
}

// The loaded scenes, as one name: the place the monkey is in.
std::string placeOf(const eng::World& w) {
  std::string out;
  for (auto& n : w.sceneNames()) out += (out.empty() ? "" : "+") + n;
  return out;
}

// The overlays' drawings over the scene (an ad, the grown-ups' check): what they cover takes
// the press before the scene.
std::vector<eng::DrawCmd> overlayCover(const eng::World& w) {
  std::vector<eng::DrawCmd> cmds;
  for (eng::Overlay* ov : w.overlays()) ov->draw(cmds);
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](auto& c) { return c.w <= 0 || c.h <= 0; }), cmds.end());
  return cmds;
}

bool covers(const std::vector<eng::DrawCmd>& cmds, eng::Vec2 p) {
  return std::any_of(cmds.begin(), cmds.end(),
                     [&](auto& c) { return p.x >= c.x && p.y >= c.y && p.x < c.x + c.w && p.y < c.y + c.h; });
}

// Every distinct thing a tap reaches: an overlay's parts, then each object on top at the
// centre of a picture that takes hits (a full-screen panel hides what lies behind it, so it
// stands for all of them).
std::vector<Target> reachable(eng::World& w) {
  std::vector<Target> out;
  std::vector<eng::DrawCmd> cover;
  // Overlays come lowest first: each one's drawing hides the spots of those below it.
  for (eng::Overlay* ov : w.overlays()) {
    std::vector<eng::DrawCmd> cmds;
    ov->draw(cmds);
    cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](auto& c) { return c.w <= 0 || c.h <= 0; }), cmds.end());
    out.erase(std::remove_if(out.begin(), out.end(), [&](auto& t) { return covers(cmds, t.at); }), out.end());
    const size_t first = out.size();
    for (auto& c : cmds) {
      cover.push_back(c);
      eng::Vec2 p{c.x + c.w / 2, c.y + c.h / 2};
      std::string name =
          "overlay " + std::to_string(static_cast<long>(p.x)) + "," + std::to_string(static_cast<long>(p.y));
      if (onCanvas(p) && std::none_of(out.begin(), out.end(), [&](auto& t) { return t.name == name; }))
        out.push_back({p, name, Kind::Overlay});
    }
    for (size_t i = first; i < out.size(); ++i) out[i].share = static_cast<long>(out.size() - first);
  }
  auto* es = w.system<eng::EventSystem>();
  if (!es) return out;
  std::vector<const eng::GameObject*> seen;
  w.forEachObject([&](eng::GameObject& o) {
    if (o.destroyPending() || !modules::takesHits(o)) return;
    // Its middle, else a spot nearer an edge that a banner or a neighbour leaves free.
    const eng::WorldRect r = eng::worldRect(o, &o.get<eng::Image>()->sprite());
    const float a = r.rotationDeg * eng::kDegToRad, cs = std::cos(a), sn = std::sin(a);
    for (auto [fx, fy] : {std::pair{0.f, 0.f}, {-0.3f, 0.3f}, {0.3f, 0.3f}, {-0.3f, -0.3f}, {0.3f, -0.3f}}) {
      const eng::Vec2 d{r.size.x * fx, r.size.y * fy};
      const eng::Vec2 p =
          eng::worldToScreen(eng::Vec2{r.center.x + d.x * cs - d.y * sn, r.center.y + d.x * sn + d.y * cs});
      if (!onCanvas(p) || covers(cover, p)) continue;
      eng::GameObject* hit = es->hitTest(p);
      if (!hit) continue;
      // A control, or a thing to drag, counts once however many pictures it is made of (a
      // child's arms, legs and face are one child).
      eng::Button* b = eng::buttonAtOrAbove(hit);
      const eng::GameObject* dragged = dragTargetAtOrAbove(hit);
      const Kind kind = b && b->interactable() ? Kind::Control : dragged ? Kind::Drag : Kind::Picture;
      const eng::GameObject* who = kind == Kind::Control ? &b->gameObject() : kind == Kind::Drag ? dragged : hit;
      if (std::find(seen.begin(), seen.end(), who) == seen.end()) {
        seen.push_back(who);
        out.push_back({p, who->name, kind});
      }
      if (hit == &o) break;
    }
  });
  return out;
}

// Passes the trace on, counting what tells the monkey the game answered, or asked to quit.
class Watch : public eng::TraceSink {
 public:
  explicit Watch(eng::TraceSink* next) : next_(next) {}
  void event(const std::string& type, const nlohmann::json& fields) override {
    if (type == "quit")
      ++quits;
    else if (type == "sound" || type == "anim" || type == "scene" || type == "toast" || type == "gate" ||
             type == "url" || type == "pref")
      ++answers;
    if (next_) next_->event(type, fields);
  }
  std::atomic<long> answers{0}, quits{0};

 private:
  eng::TraceSink* next_;
};

// Puts the session's own trace back however the run ends.
struct TraceBack {
  eng::World& world;
  eng::TraceSink* sink;
  ~TraceBack() { world.setTrace(sink); }
};
}  // namespace

int Session::runMonkey(long frames, std::ostream& out) {
  trace_->setOutput(&out);
  eng::World& w = *world_;
  Watch watch(trace_.get());
  w.setTrace(&watch);
  TraceBack traceBack{w, trace_.get()};
  // A stream of its own, so the game's random choices stay those of the seed.
  std::mt19937_64 rng(options_.seed * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull);
  auto below = [&](long n) { return n <= 0 ? 0L : static_cast<long>(rng() % static_cast<uint64_t>(n)); };
  auto randomPoint = [&] {
    return eng::Vec2{static_cast<float>(below(static_cast<long>(eng::kCanvasW))),
                     static_cast<float>(below(static_cast<long>(eng::kCanvasH)))};
  };

  const long end = w.frameCount() + frames;
  long taps = 0, drags = 0, backs = 0, starts = 1;
  std::vector<std::string> visited;
  auto noteScenes = [&] {
    for (auto& n : w.sceneNames())
      if (std::find(visited.begin(), visited.end(), n) == visited.end()) visited.push_back(n);
  };
  noteScenes();

  // Where it is, since when, what it has touched there, and the ways out it has seen work.
  std::string place = placeOf(w);
  long placeSince = w.frameCount(), inputs = 0, answered = 0;
  std::map<std::string, long> visits{{place, 1}};
  std::map<std::string, std::map<std::string, long>> touched;  // place -> target -> taps
  // What this visit has shown so far, and what came out later and is still untouched.
  std::vector<std::string> known, fresh;
  std::map<std::string, std::map<std::string, std::string>> exits;  // place -> control -> where to
  std::map<std::string, std::set<std::string>> openers;             // place -> controls that showed more
  struct Try {
    std::string place, name;
    long frame = -1;
  } lastTry;
  long lastBack = -kExitFrames;
  long quitsSeen = 0;
  nlohmann::json stuck = nlohmann::json::array();
  nlohmann::json spell;  // the stay under way, once it has lasted too long

  // What it looks like where the monkey stays: what covers the middle, what it can reach.
  auto describe = [&] {
    nlohmann::json reach = nlohmann::json::array();
    // Controls first: a way out among them is what the reader looks for.
    auto all = reachable(w);
    std::stable_partition(all.begin(), all.end(), [](auto& t) { return t.kind == Kind::Control; });
    for (auto& t : all)
      if (reach.size() < 16) reach.push_back(t.name);
    eng::Vec2 mid{eng::kCanvasW / 2, eng::kCanvasH / 2};
    std::string cover = "nothing";
    if (covers(overlayCover(w), mid))
      cover = "overlay";
    else if (auto* es = w.system<eng::EventSystem>())
      if (eng::GameObject* h = es->hitTest(mid)) cover = h->name;
    return nlohmann::json{{"scene", place}, {"frame", placeSince}, {"cover", cover}, {"reach", reach}};
  };
  auto closeSpell = [&] {
    if (spell.is_null()) return;
    spell["frames"] = w.frameCount() - placeSince;
    spell["inputs"] = inputs;
    spell["answered"] = answered;
    stuck.push_back(spell);
    spell = nullptr;
  };
  auto notePlace = [&] {
    std::string now = placeOf(w);
    if (now == place) {
      if (spell.is_null() && w.frameCount() - placeSince > kStuckFrames) spell = describe();
      return;
    }
    closeSpell();
    if (w.frameCount() - lastBack <= kBackFrames)
      exits[place]["back"] = now;
    else if (lastTry.place == place && w.frameCount() - lastTry.frame <= kExitFrames)
      exits[place][lastTry.name] = now;
    lastTry = {};
    place = now;
    placeSince = w.frameCount();
    inputs = answered = 0;
    ++visits[place];
    // What was touched on earlier visits counts for less each time: the next visit tries
    // something else first, and comes back to the old things later.
    for (auto& [name, n] : touched[place]) n /= 2;
    known.clear();
    fresh.clear();
  };

  auto tick = [&] {
    if (w.frameCount() >= end) return false;
    frame();
    if (w.frameCount() % kDrawEvery == 0)
      if (eng::Canvas* cv = canvas()) cv->draw(w);
    // The game asked to quit: the window would close, and a child starts it again.
    if (watch.quits != quitsSeen && w.frameCount() < end) {
      quitsSeen = watch.quits;
      ++starts;
      ++commands_;  // the world has been played since it began, so restart() builds it afresh
      restart();
      lastTry = {};
      lastBack = -kExitFrames;
    }
    noteScenes();
    notePlace();
    return true;
  };
  auto restless = [&] { return w.frameCount() - placeSince > kRestlessFrames; };

  // Somewhere worth touching: mostly what it has touched least here, controls before pictures;
  // restless, the ways out, those to the places seen least first; now and then anywhere.
  auto pickTarget = [&](bool toDrag) -> Target {
    if (below(100) < 12) return {randomPoint(), "", Kind::Picture};
    auto all = reachable(w);
    const bool firstLook = known.empty();
    // The control tapped last brought something out and is still there to tap: a door, worth
    // opening again (not a panel over everything, which is a place of its own to get out of).
    const bool stillThere =
        lastTry.place == place && std::any_of(all.begin(), all.end(), [&](auto& t) { return t.name == lastTry.name; });
    for (auto& t : all)
      if (std::find(known.begin(), known.end(), t.name) == known.end()) {
        known.push_back(t.name);
        if (firstLook) continue;
        fresh.push_back(t.name);
        if (stillThere) openers[place].insert(lastTry.name);
      }
    if (toDrag && below(10) < 7) {
      std::vector<Target> draggable;
      std::copy_if(all.begin(), all.end(), std::back_inserter(draggable), [](auto& t) { return t.kind == Kind::Drag; });
      if (!draggable.empty()) all.swap(draggable);
    }
    if (all.empty()) return {randomPoint(), "", Kind::Picture};
    const auto& ways = exits[place];
    auto& tried = touched[place];
    const bool bored = restless();
    std::vector<long> weights;
    long total = 0;
    for (auto& t : all) {
      const auto done = tried.find(t.name);
      long weight = weightOf(t.kind) * 6000 / (1 + (done == tried.end() ? 0 : done->second)) / t.share;
      // What has come out since (the way in behind a door just opened) catches the eye.
      if (std::find(fresh.begin(), fresh.end(), t.name) != fresh.end()) weight *= 4;
      if (auto way = ways.find(t.name); way != ways.end()) {
        const long been = std::max(1L, visits[way->second]);
        if (bored)
          weight *= 3 + 24 / been;
        else if (been >= 3)
          weight /= 3;  // the way to a place well known can wait
      } else if (bored && t.kind == Kind::Control) {
        // A control never tried here may be the door to somewhere new, one that opened
        // something before may open it again.
        weight *= done == tried.end() ? 8 : openers[place].count(t.name) ? 6 : 2;
      }
      weights.push_back(std::max(1L, weight));
      total += weights.back();
    }
    long roll = below(total);
    size_t i = 0;
    while (roll >= weights[i]) roll -= weights[i++];
    return all[i];
  };
  auto touch = [&](const Target& t) {
    if (t.name.empty()) return;
    ++touched[place][t.name];
    fresh.erase(std::remove(fresh.begin(), fresh.end(), t.name), fresh.end());
    if (t.kind == Kind::Control) lastTry = {place, t.name, w.frameCount()};
  };

  eng::Input& in = w.input();
  while (w.frameCount() < end) {
    ++commands_;
    const long answersBefore = watch.answers;
    long roll = below(100);
    // The back key too, more often where it has led away before.
    if (roll < (restless() && exits[place].count("back") ? 8 : 3)) {
      ++backs;
      lastBack = w.frameCount();
      in.back();
      tick();
    } else if (roll < 25) {
      ++drags;
      Target a = pickTarget(true);
      // Dropped anywhere, or on something (a seat, a plate), never aimed at a way out.
      eng::Vec2 b = randomPoint();
      if (below(2))
        if (auto all = reachable(w); !all.empty())
          b = all[static_cast<size_t>(below(static_cast<long>(all.size())))].at;
      touch(a);
      long steps = 3 + below(18);
      in.press(a.at);
      bool going = tick();
      for (long i = 1; going && i <= steps; ++i) {
        in.move(a.at + (b - a.at) * (static_cast<float>(i) / static_cast<float>(steps)));
        going = tick();
      }
      in.release(b);
      tick();
    } else {
      ++taps;
      Target t = pickTarget(false);
      touch(t);
      in.press(t.at);
      tick();
      in.release(t.at);
      tick();
    }
    // Mostly quick, sometimes long enough for loading screens and timed steps to finish.
    long idle = below(100) < 8 ? 60 + below(180) : below(20);
    for (long i = 0; i < idle && tick(); ++i) {
    }
    ++inputs;
    if (watch.answers != answersBefore) ++answered;
  }

  // A stay that had lasted too long when the run ended: the game held the monkey there.
  const bool endedStuck = w.frameCount() - placeSince > kStuckFrames;
  if (endedStuck) {
    spell = describe();
    closeSpell();
    eng::log::error("monkey: stuck in " + place + " for the last " +
                    std::to_string(stuck.back()["frames"].get<long>()) + " frames (" +
                    stuck.back()["cover"].get<std::string>() + " over the middle); " + std::to_string(answered) +
                    " of its last " + std::to_string(inputs) + " inputs answered");
  }
  w.trace("monkey", {{"frames", frames},
                     {"taps", taps},
                     {"drags", drags},
                     {"backs", backs},
                     {"scenes", visited},
                     {"starts", starts},
                     {"stuck", stuck}});
  return finish(endedStuck ? 1 : 0);
}

}  // namespace app
