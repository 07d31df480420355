/*
 * Plays keyframe clips that are held as JSON on a component, moving, scaling, turning, switching
 * and recolouring its object and the children below it. The JSON is parsed into clips, tracks and
 * keys, either when bind runs or later on first use, and is parsed again whenever it differs from
 * the copy kept with the clips. play() picks a clip, rewinds the clock and shows the first pose at
 * once; lateUpdate() then advances the clock each frame and hands the time to apply(), which
 * writes the pose to the targets. Parse problems go through a callback, so scene loading can
 * report each one while setStates gathers them into one DataError.
 */
#include "engine/media/Animation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"

namespace eng {
using json = nlohmann::json;

// Parsed clips (internal to this file, named to stay clear of other files' types).
enum class AnimProp { Position, Scale, Rotation, Active, Sprite, Color };

// One key of a track. The track's property decides which of the value members parseValue fills and
// apply reads; the others keep their defaults.
struct AnimKey {
  float t = 0;
  // Position and scale use the first two slots, rotation the first, colour all four as r, g, b, a.
  // Unused slots stay 0 and are blended along without being read.
  float v[4] = {0, 0, 0, 0};
  bool on = false;
  eng::Sprite sprite;
};

struct AnimTrack {
  // Child indices from the animated object downwards: [1, 0] is the first child of its second
  // child, and an empty path is the object itself.
  std::vector<int> path;
  AnimProp prop = AnimProp::Position;
  // Has at least one entry once parseTrack has succeeded; apply() and parseClip call front() and
  // back() without checking.
  std::vector<AnimKey> keys;  // by time
};

// These properties have no in-between values, so apply() holds the latest key reached instead of
// blending two.
static bool stepped(AnimProp p) { return p == AnimProp::Active || p == AnimProp::Sprite; }

struct AnimClip {
  std::string name;
  // In seconds. May differ from the last key's time when the data gives its own length.
  double length = 0;
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

struct AnimData {
  json source;  // what these clips were parsed from
  std::vector<AnimClip> clips;
};

namespace {

using Fail = std::function<void(const std::string&)>;

// Reads one key's value for a property into k; false (reported) when it does not fit.
bool parseValue(AnimProp prop, const json& v, AnimKey& k, World& world, const std::string& at, const Fail& fail) {
  // Fills the first n slots, only if v is a list of exactly n numbers. The size is checked before
  // anything is written, so colour can try four numbers and then three.
  auto nums = [&](size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return false;
      k.v[i] = v[i].get<float>();
    }
    return true;
  };
  switch (prop) {
    case AnimProp::Position:
      if (nums(2)) return true;
      fail(at + ": expected a position [x, y]");
      return false;
    case AnimProp::Scale:
      if (v.is_number()) {
        k.v[0] = k.v[1] = v.get<float>();
        return true;
      }
      if (nums(2)) return true;
      fail(at + ": expected a scale [sx, sy] or s");
      return false;
    case AnimProp::Rotation:
      if (v.is_number()) {
        k.v[0] = v.get<float>();
        return true;
      }
      fail(at + ": expected degrees");
      return false;
    case AnimProp::Active:
      if (v.is_boolean()) {
        k.on = v.get<bool>();
        return true;
      }
      fail(at + ": expected true or false");
      return false;
    case AnimProp::Sprite:
      if (!v.is_string()) {
        fail(at + ": expected a sprite reference");
        return false;
      }
      try {
        k.sprite = world.assets().sprite(v.get<std::string>());
        return true;
      } catch (const DataError& e) {
        fail(at + ": " + e.what());
        return false;
      }
    case AnimProp::Color:
      if (v.is_string()) {
        try {
          Color c = Assets::parseColor(v.get<std::string>());
          k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
          return true;
        } catch (const DataError& e) {
          fail(at + ": " + e.what());
          return false;
        }
      }
      if (nums(4)) return true;
      if (nums(3)) {
        // Three numbers leave alpha out, and the slot's default of 0 would make the colour fully
        // transparent.
        k.v[3] = 1;
        return true;
      }
      fail(at + ": expected a colour \"#rrggbb[aa]\" or [r, g, b, a]");
      return false;
  }
  return false;
}

// Keeps going after a bad key or path so that one load reports as many problems as it can. It
// gives up early only where the rest can't be read: not an object, no known property, or no keys.
bool parseTrack(const json& tj, AnimTrack& tr, World& world, const std::string& here, const Fail& fail) {
  if (!tj.is_object()) {
    fail(here + ": expected {\"path\", \"property\", \"keys\"}");
    return false;
  }
  bool ok = true;
  for (auto& [k, v] : tj.items())
    if (k != "path" && k != "property" && k != "keys") {
      fail(here + ": unknown key \"" + k + "\"");
      ok = false;
    }
  if (tj.contains("path")) {
    const json& p = tj["path"];
    bool good = p.is_array();
    if (good)
      for (auto& e : p) {
        if (!e.is_number_integer() || e.get<int>() < 0)
          good = false;
        else
          tr.path.push_back(e.get<int>());
      }
    if (!good) {
      fail(here + " > path: expected a list of child indices ([] is the object itself)");
      ok = false;
    }
  }
  static const std::pair<const char*, AnimProp> kProps[] = {
      {"position", AnimProp::Position}, {"scale", AnimProp::Scale},   {"rotation", AnimProp::Rotation},
      {"active", AnimProp::Active},     {"sprite", AnimProp::Sprite}, {"color", AnimProp::Color}};
  // A property that is absent or not a string becomes "", which matches no entry in the table and
  // is reported below like an unknown one.
  std::string prop = tj.contains("property") && tj["property"].is_string() ? tj["property"].get<std::string>() : "";
  bool known = false;
  for (auto& [n, p] : kProps)
    if (prop == n) {
      tr.prop = p;
      known = true;
    }
  if (!known) {
    fail(here + " > property: expected \"position\", \"scale\", \"rotation\", \"active\", \"sprite\" or \"color\"");
    return false;
  }
  if (!tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].empty()) {
    fail(here + " > keys: expected a list of [time, value]");
    return false;
  }
  const json& ks = tj["keys"];
  for (size_t ki = 0; ki < ks.size(); ++ki) {
    std::string at = here + " > keys[" + std::to_string(ki) + "]";
    const json& kj = ks[ki];
    if (!kj.is_array() || kj.size() != 2 || !kj[0].is_number() || kj[0].get<float>() < 0) {
      fail(at + ": expected [time, value] with a time >= 0");
      ok = false;
      continue;
    }
    AnimKey k;
    k.t = kj[0].get<float>();
    if (!parseValue(tr.prop, kj[1], k, world, at, fail)) {
      ok = false;
      continue;
    }
    tr.keys.push_back(std::move(k));
  }
  // Keys may be written in any order, but apply() searches them by time. The sort is stable so
  // that two keys with the same time stay as written, which gives a jump: with A then B at time 1,
  // the pose reaches A at 1 and continues from B just after.
  std::stable_sort(tr.keys.begin(), tr.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
  return ok;
}

bool parseClip(const std::string& name, const json& j, AnimClip& c, World& world, const Fail& fail) {
  std::string at = "states > \"" + name + "\"";
  c.name = name;
  if (!j.is_object()) {
    fail(at + ": expected {\"length\", \"loop\", \"tracks\"}");
    return false;
  }
  bool ok = true;
  for (auto& [k, v] : j.items())
    if (k != "length" && k != "loop" && k != "tracks") {
      fail(at + ": unknown key \"" + k + "\"");
      ok = false;
    }
  if (j.contains("loop")) {
    if (j["loop"].is_boolean())
      c.loop = j["loop"].get<bool>();
    else
      ok = false, fail(at + " > loop: expected a boolean");
  }
  double lastKey = 0;
  if (j.contains("tracks")) {
    const json& ts = j["tracks"];
    if (!ts.is_array()) {
      fail(at + " > tracks: expected a list");
      return false;
    }
    for (size_t ti = 0; ti < ts.size(); ++ti) {
      AnimTrack tr;
      if (!parseTrack(ts[ti], tr, world, at + " > tracks[" + std::to_string(ti) + "]", fail)) {
        ok = false;
        continue;
      }
      // back() is valid here: a track that parsed without error has a non-empty key list with
      // every key kept.
      lastKey = std::max(lastKey, static_cast<double>(tr.keys.back().t));
      c.tracks.push_back(std::move(tr));
    }
  }
  // Without a length the clip ends at its latest key. With keys up to 1.5 and a length of 2, the
  // last pose is held for the final 0.5 seconds.
  c.length = lastKey;
  if (j.contains("length")) {
    if (j["length"].is_number() && j["length"].get<double>() >= 0)
      c.length = j["length"].get<double>();
    else
      ok = false, fail(at + " > length: expected seconds (a number >= 0)");
  }
  return ok;
}

// Every state, or false after reporting each problem.
bool parseStates(const json& states, AnimData& d, World& world, const Fail& fail) {
  // Stored before the early return so that ensureParsed() sees a match even when there are no
  // states, and doesn't parse again on each call.
  d.source = states;
  if (states.is_null()) return true;
  if (!states.is_object()) {
    fail("states: expected {\"stateName\": {\"length\", \"loop\", \"tracks\"}, ...}");
    return false;
  }
  bool ok = true;
  for (auto& [name, j] : states.items()) {
    AnimClip c;
    if (parseClip(name, j, c, world, fail))
      d.clips.push_back(std::move(c));
    else
      ok = false;
  }
  return ok;
}

}  // namespace

Animation::Animation() : states_(std::make_unique<json>(json::object())) {}
Animation::~Animation() = default;

void Animation::fields(Fields& f) {
  f.field("states", *states_);
  f.field("default", defaultState);
  f.field("playOnAwake", playOnAwake);
  f.op("Play", [this](const std::string& s) { play(s); });
  f.op("PlayDefault", [this] { playDefault(); });
}

// Parses into a fresh AnimData and throws before touching any member, so on broken data the old
// states and clips stay in use.
void Animation::setStates(const json& states) {
  std::string problems;
  auto d = std::make_unique<AnimData>();
  if (!parseStates(states, *d, gameObject().world(), [&](const std::string& p) { problems += "\n  " + p; }))
    throw DataError("animation of \"" + gameObject().name + "\":" + problems);
  *states_ = states;
  data_ = std::move(d);
  // A clip whose name still exists goes on playing from the same time with its new tracks; one
  // that has gone is stopped.
  if (!find(current_)) {
    current_.clear();
    playing_ = false;
  }
}

void Animation::bind(const std::function<GameObject*(const std::string&)>&,
                     const std::function<void(const std::string&)>& fail) {
  // Checked while the scene loads, so a broken clip is reported with its file and place.
  auto d = std::make_unique<AnimData>();
  if (parseStates(*states_, *d, gameObject().world(), fail)) data_ = std::move(d);
  // Looks in the JSON, not in the parsed clips, so a default state that exists but failed to parse
  // isn't reported as absent too.
  if (!defaultState.empty() && !(states_->is_object() && states_->contains(defaultState)))
    fail("default: no state \"" + defaultState + "\"");
}

// The JSON is also exposed through fields() and can change without setStates(), hence the
// comparison. It passes a copy because setStates() assigns to *states_ itself. Throws DataError if
// the states are broken.
void Animation::ensureParsed() {
  if (!data_ || data_->source != *states_) setStates(json(*states_));
}

const AnimClip* Animation::find(const std::string& name) const {
  if (!data_) return nullptr;
  for (auto& c : data_->clips)
    if (c.name == name) return &c;
  return nullptr;
}

// Parses on demand although const, so a query can throw DataError for broken states.
bool Animation::hasState(const std::string& name) const {
  const_cast<Animation*>(this)->ensureParsed();
  return find(name) != nullptr;
}

std::vector<std::string> Animation::stateNames() const {
  const_cast<Animation*>(this)->ensureParsed();
  std::vector<std::string> out;
  for (auto& c : data_->clips) out.push_back(c.name);
  return out;
}

void Animation::onEnable() {
  if (playOnAwake && !defaultState.empty()) play(defaultState);
}

void Animation::play(const std::string& state) {
  ensureParsed();
  const AnimClip* c = find(state);
  // Raised before any member changes, so an unknown name leaves the current clip playing.
  if (!c) missing("no animation state \"" + state + "\" on \"" + gameObject().name + "\"");
  current_ = state;
  time_ = 0;
  playing_ = true;
  world().trace("anim", {{"object", gameObject().name}, {"state", state}});
  // A one-shot clip with no duration is finished as soon as it starts: its pose is applied once
  // and lateUpdate() has nothing to do.
  if (!c->loop && c->length <= 0) {
    playing_ = false;
    apply(*c, c->length);
    return;
  }
  apply(*c, 0);
}

// Leaves the default clip running if it already plays. With no default named, a sole clip is taken
// as the default; with several, an empty name finds nothing and is reported as missing.
void Animation::playDefault() {
  ensureParsed();
  std::string name = defaultState;
  if (name.empty() && data_->clips.size() == 1) name = data_->clips[0].name;
  if (!find(name)) missing("no default animation state on \"" + gameObject().name + "\"");
  bool running = playing_ && current_ == name;
  setEnabled(true);  // may start it through playOnAwake
  // A time of 0 on the wanted clip means onEnable() has just started it, so it isn't started a
  // second time.
  if (!running && !(playing_ && current_ == name && time_ == 0)) play(name);
}

// Keeps the pose, the clip name and the time, so normalizedTime() still tells where it stopped.
void Animation::stop() { playing_ = false; }

// Loops count on past 1: 5 seconds into a 2-second loop gives 2.5, while a one-shot stays at 1.
// Without a current clip it is 0, and a clip with no length counts as complete.
float Animation::normalizedTime() const {
  const AnimClip* c = find(current_);
  if (!c) return 0;
  if (c->length <= 0) return 1;
  double n = time_ / c->length;
  return static_cast<float>(c->loop ? n : std::min(n, 1.0));
}

void Animation::lateUpdate() {
  if (!playing_) return;
  const AnimClip* c = find(current_);
  if (!c) {
    playing_ = false;
    return;
  }
  time_ += world().deltaTime();
  if (!c->loop && time_ >= c->length) {
    // Clamped so the final pose is exact even when the frame steps past the end. playing_ is
    // cleared before apply(), so if an active track leads to a new play(), that start isn't
    // undone.
    time_ = c->length;
    playing_ = false;
    apply(*c, c->length);
    return;
  }
  // time_ itself keeps growing and only the time passed on is wrapped: 2.5 in a 2-second loop
  // shows the pose at 0.5. The length check keeps fmod from dividing by zero.
  apply(*c, c->loop && c->length > 0 ? std::fmod(time_, c->length) : time_);
}

void Animation::apply(const AnimClip& c, double t) {
  Ref<GameObject> self(&gameObject());
  for (const AnimTrack& tr : c.tracks) {
    if (!self) return;  // an active track may have ended this object
    GameObject* target = self.get();
    // Walked afresh for each pose, so changes among the children are followed. A path that leads
    // nowhere skips its track and the others still apply.
    for (int i : tr.path) {
      target = target->childOrNull(i);
      if (!target) break;
    }
    if (!target) continue;
    const auto& ks = tr.keys;
    const float tf = static_cast<float>(t);
    float v[4];
    const AnimKey* stepKey = &ks.front();
    if (stepped(tr.prop)) {
      // Takes the last key at or before t, or the first key if none is reached yet. The small
      // tolerance keeps rounding in the summed frame times from showing a key one frame late.
      for (auto& k : ks)
        if (k.t <= tf + 1e-6f) stepKey = &k;
    } else {
      // Find the segment around t and blend.
      size_t hi = 0;
      while (hi < ks.size() && ks[hi].t < tf) ++hi;
      // Before the first key and after the last one the nearest key's value is held, with no
      // extrapolation.
      if (hi == 0) {
        std::copy(ks[0].v, ks[0].v + 4, v);
      } else if (hi >= ks.size()) {
        std::copy(ks.back().v, ks.back().v + 4, v);
      } else {
        const AnimKey& a = ks[hi - 1];
        const AnimKey& b = ks[hi];
        // Linear share of the way from a to b: between 10 at time 0 and 20 at time 2, t = 0.5
        // gives f = 0.25 and the value 12.5.
        float f = b.t > a.t ? (tf - a.t) / (b.t - a.t) : 1.f;
        for (int i = 0; i < 4; ++i) v[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
      }
    }
    switch (tr.prop) {
      case AnimProp::Position:
        // Only x and y are written, so the target's z stays as it was; scale below does the same.
        target->localPosition.x = v[0];
        target->localPosition.y = v[1];
        break;
      case AnimProp::Scale:
        target->localScale.x = v[0];
        target->localScale.y = v[1];
        break;
      case AnimProp::Rotation:
        target->localEuler.z = v[0];
        break;
      case AnimProp::Active:
        target->setActive(stepKey->on);
        break;
      case AnimProp::Sprite:
        // A target without an Image is passed over silently, for sprite and colour tracks alike.
        if (auto* img = target->get<Image>()) img->setSprite(stepKey->sprite);
        break;
      case AnimProp::Color:
        if (auto* img = target->get<Image>()) img->setColor({v[0], v[1], v[2], v[3]});
        break;
    }
  }
}

}  // namespace eng
