/*
 * Animates position, scale and rotation over game time. The free functions look up the world's
 * TweenSystem and pass it a request, which parses the arguments, retires a rival tween and queues
 * a new one. afterUpdate then advances the queue each frame: elapsed time becomes progress,
 * progress goes through an easing curve, and the blended value is written to the object. Finished,
 * replaced and stopped tweens are only marked done; the end of afterUpdate is the one place that
 * removes them.
 */
#include "engine/media/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/media/TweenSystem.h"
#include "engine/ui/EventSystem.h"

namespace eng {

// ---- Curves ---------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;

float powIn(float t, float p) { return std::pow(t, p); }
float powOut(float t, float p) { return 1 - std::pow(1 - t, p); }
float powInOut(float t, float p) {
  return t < 0.5f ? std::pow(2.f, p - 1) * std::pow(t, p) : 1 - std::pow(-2 * t + 2, p) / 2;
}

// Four arcs of the same parabola, each shifted to its own centre and lifted so that neighbours
// join. At t = 1 the last one gives 7.5625 * 0.04545 squared, about 0.015625, plus 0.984375, which
// is 1.
float bounceOut(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float tween::ease(Ease e, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // c1 sets how far the back curves overshoot, and c3 = c1 + 1 makes them end exactly on target:
  // at t = 1 easeInBack is c3 - c1 = 1.
  const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  // Sine frequencies of the elastic curves: with c4 one swing takes 0.3 of the pass, with c5
  // 0.225.
  const float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
  switch (e) {
    case Ease::linear:
      return t;
    case Ease::easeInQuad:
      return powIn(t, 2);
    case Ease::easeOutQuad:
      return powOut(t, 2);
    case Ease::easeInOutQuad:
      return powInOut(t, 2);
    case Ease::easeInCubic:
      return powIn(t, 3);
    case Ease::easeOutCubic:
      return powOut(t, 3);
    case Ease::easeInOutCubic:
      return powInOut(t, 3);
    case Ease::easeInQuart:
      return powIn(t, 4);
    case Ease::easeOutQuart:
      return powOut(t, 4);
    case Ease::easeInOutQuart:
      return powInOut(t, 4);
    case Ease::easeInQuint:
      return powIn(t, 5);
    case Ease::easeOutQuint:
      return powOut(t, 5);
    case Ease::easeInOutQuint:
      return powInOut(t, 5);
    case Ease::easeInSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::easeOutSine:
      return std::sin(t * kPi / 2);
    case Ease::easeInOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::easeInExpo:
      // The power alone would start at 2^-10, about 0.001, so the end point is set by hand; the
      // other exponential and elastic cases do likewise.
      return t == 0 ? 0 : std::pow(2.f, 10 * t - 10);
    case Ease::easeOutExpo:
      return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case Ease::easeInOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::easeInCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::easeOutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::easeInOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::easeInBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::easeOutBack:
      return 1 + c3 * std::pow(t - 1, 3.f) + c1 * (t - 1) * (t - 1);
    case Ease::easeInOutBack:
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::easeInElastic:
      if (t == 0 || t == 1) return t;
      return -std::pow(2.f, 10 * t - 10) * std::sin((10 * t - 10.75f) * c4);
    case Ease::easeOutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * c4) + 1;
    case Ease::easeInOutElastic:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    case Ease::easeInBounce:
      // An ease-in is the ease-out run backwards and upside down.
      return 1 - bounceOut(1 - t);
    case Ease::easeOutBounce:
      return bounceOut(t);
    case Ease::easeInOutBounce:
      return t < 0.5f ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
  }
  return t;
}

// ---- Tweens ---------------------------------------------------------------------------------

struct TweenSystem::Tween {
  Ref<GameObject> target;
  Kind kind = Kind::Move;
  bool fromForm = false;
  bool local = false;
  // Set once from and to hold their final values; until then a delayed to-form has no usable
  // range.
  bool begun = false;
  bool done = false;
  bool axis[3] = {false, false, false};
  // Meaningful only where the matching axis flag is true.
  float given[3] = {0, 0, 0};
  Vec3 from, to;
  float time = 1, delay = 0;
  Ease ease = Ease::linear;
  LoopType loop = LoopType::none;
  double elapsed = 0;   // game time spent while the object was active, delay included
  double lastSeen = 0;  // world time of the last advance
  tween::Args args;     // as asked, to recognise a repeated request
};

namespace {

using Tw = TweenSystem;

const char* kindName(Tw::Kind k) {
  switch (k) {
    case Tw::Kind::Move:
      return "move";
    case Tw::Kind::Scale:
      return "scale";
    case Tw::Kind::Rotate:
      return "rotate";
  }
  return "";
}

Vec3 read(const GameObject& o, Tw::Kind kind, bool local) {
  switch (kind) {
    case Tw::Kind::Move:
      return local ? o.localPosition : o.position();
    case Tw::Kind::Scale:
      return o.localScale;
    case Tw::Kind::Rotate: {
      Vec3 e = o.localEuler;
      // Without islocal only z is a world angle; x and y stay local in both modes.
      if (!local) e.z = o.rotationZ();
      return e;
    }
  }
  return {};
}

// Writes only the tweened axes, so whatever moves the others (physics, code) is left alone.
void write(GameObject& o, Tw::Kind kind, bool local, const bool axis[3], Vec3 v) {
  // Starting from the current value lets the untouched axes be written back unchanged.
  Vec3 cur = read(o, kind, local);
  if (axis[0]) cur.x = v.x;
  if (axis[1]) cur.y = v.y;
  if (axis[2]) cur.z = v.z;
  switch (kind) {
    case Tw::Kind::Move:
      if (local)
        o.localPosition = cur;
      else
        o.setPosition(cur);
      break;
    case Tw::Kind::Scale:
      o.localScale = cur;
      break;
    case Tw::Kind::Rotate:
      o.localEuler.x = cur.x;
      o.localEuler.y = cur.y;
      // The world z rotation is set only when z is tweened, so an x or y tween does not rewrite
      // it.
      if (local)
        o.localEuler.z = cur.z;
      else if (axis[2])
        o.setRotationZ(cur.z);
      break;
  }
}

float& comp(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

bool sameValue(const TweenValue& a, const TweenValue& b) { return a == b; }

// Compares entry by entry, so the same arguments in another order count as a different request.
bool sameArgs(const tween::Args& a, const tween::Args& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first || !sameValue(a[i].second, b[i].second)) return false;
  return true;
}

template <class T>
T expect(const std::pair<std::string, TweenValue>& arg, Tw::Kind kind, const char* want) {
  if (auto* v = std::get_if<T>(&arg.second)) return *v;
  throw DataError(std::string(kindName(kind)) + " tween: argument \"" + arg.first + "\" should be " + want);
}

void parse(Tw::Tween& t, Tw::Kind kind, const tween::Args& args) {
  for (auto& a : args) {
    const std::string& n = a.first;
    if (n == "x" || n == "y" || n == "z") {
      // Maps x, y, z to 0, 1, 2.
      int i = n[0] - 'x';
      t.axis[i] = true;
      t.given[i] = expect<float>(a, kind, "a float");
    } else if (n == "time") {
      // A negative time becomes 0, which progress treats as finished at once.
      t.time = std::max(0.f, expect<float>(a, kind, "a float"));
    } else if (n == "delay") {
      t.delay = std::max(0.f, expect<float>(a, kind, "a float"));
    } else if (n == "islocal") {
      t.local = expect<bool>(a, kind, "a bool");
    } else if (n == "easetype") {
      t.ease = expect<Ease>(a, kind, "an Ease");
    } else if (n == "looptype") {
      t.loop = expect<LoopType>(a, kind, "a LoopType");
    } else {
      throw DataError(std::string(kindName(kind)) + " tween: unknown argument \"" + n + "\"");
    }
  }
  // Done after the loop so that an islocal argument cannot undo it.
  if (kind == Tw::Kind::Scale) t.local = true;
}

// Fixes the range of a to-form from the object's value at this moment, so changes made during the
// delay are respected. Axes not asked for get equal ends and do not move.
void begin(Tw::Tween& t, GameObject& o) {
  t.begun = true;
  if (t.fromForm) return;  // from and to were fixed when asked
  t.from = read(o, t.kind, t.local);
  t.to = t.from;
  for (int i = 0; i < 3; ++i)
    if (t.axis[i]) comp(t.to, i) = t.given[i];
}

// Progress along the curve for the time spent after the delay; false once the tween is over.
bool progress(const Tw::Tween& t, double running, float& p) {
  // Avoids dividing by zero, and ends even a looping tween after a single write of its target.
  if (t.time <= 0) {
    p = 1;
    return false;
  }
  double cycles = running / t.time;
  switch (t.loop) {
    case LoopType::none:
      p = static_cast<float>(std::min(cycles, 1.0));
      return cycles < 1.0;
    case LoopType::loop:
      // Only the fraction of the current pass counts: 2.5 passes give 0.5.
      p = static_cast<float>(cycles - std::floor(cycles));
      return true;
    case LoopType::pingPong: {
      double k = std::floor(cycles);
      float f = static_cast<float>(cycles - k);
      // Odd passes run backwards: at 1.25 passes k is 1 and f is 0.25, so p is 0.75.
      p = static_cast<long long>(k) % 2 == 0 ? f : 1 - f;
      return true;
    }
  }
  return false;
}

}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) { tweens_.reserve(64); }
// Defined here because destroying the vector needs the full Tween type, which the header only
// declares.
TweenSystem::~TweenSystem() = default;

// Includes tweens marked done but not yet swept by afterUpdate, unlike count.
size_t TweenSystem::size() const { return tweens_.size(); }

void TweenSystem::request(GameObject& obj, Kind kind, bool fromForm, const tween::Args& args) {
  Tween t;
  t.kind = kind;
  t.fromForm = fromForm;
  parse(t, kind, args);  // throws before anything changes
  for (auto& old : tweens_) {
    // Skipping done entries lets an identical request made right after stop start a new tween.
    if (old.done || old.kind != kind || old.target.get() != &obj) continue;
    if (old.fromForm == fromForm && sameArgs(old.args, args)) return;  // already doing exactly that
    old.done = true;
  }
  t.target = &obj;
  t.args = args;
  // The first advance then counts only the time since the request.
  t.lastSeen = world_.time();
  if (fromForm) {
    // The object's present value becomes the destination and must be read before write puts the
    // starting value on the object.
    t.to = read(obj, kind, t.local);
    t.from = t.to;
    for (int i = 0; i < 3; ++i)
      if (t.axis[i]) comp(t.from, i) = t.given[i];
    write(obj, kind, t.local, t.axis, t.from);
  }
  // Without a delay a to-form takes its start value now, not at the next afterUpdate.
  if (t.delay <= 0) begin(t, obj);
  tweens_.push_back(std::move(t));
}

void TweenSystem::stop(GameObject& obj) {
  for (auto& t : tweens_)
    if (t.target.get() == &obj) t.done = true;
}

int TweenSystem::count(const GameObject& obj) const {
  int n = 0;
  for (auto& t : tweens_)
    if (!t.done && t.target.get() == &obj) ++n;
  return n;
}

// Runs one frame for the whole queue. A tween passes the checks for a lost object, a pause and its
// delay before anything is written.
void TweenSystem::afterUpdate() {
  const double now = world_.time();
  const EventSystem* events = world_.system<EventSystem>();
  const GameObject* fingerOn = events ? events->pressedObject() : nullptr;
  for (auto& t : tweens_) {
    if (t.done) continue;
    GameObject* o = t.target.get();
    if (!o || o->destroyPending()) {
      t.done = true;
      continue;
    }
    double dt = now - t.lastSeen;
    // Updated before the pause checks below, so time spent inactive or held is dropped instead of
    // causing a jump on resuming.
    t.lastSeen = now;
    if (!o->activeInHierarchy()) continue;
    if (fingerOn && (fingerOn == o || fingerOn->isDescendantOf(*o))) continue;  // held like a pause
    t.elapsed += dt;
    // The small margin keeps rounding in the summed frame times from costing an extra frame of
    // delay.
    if (t.elapsed + 1e-9 < t.delay) continue;
    if (!t.begun) begin(t, *o);
    float p = 0;
    // Time beyond the delay is kept: with delay 0.5 and elapsed 0.52 the tween starts 0.02 seconds
    // in.
    bool more = progress(t, t.elapsed - t.delay, p);
    float e = tween::ease(t.ease, p);
    // e may leave 0 to 1 on back and elastic curves, carrying the value past either end.
    Vec3 v = t.from + (t.to - t.from) * e;
    if (!more) v = t.to;  // land exactly, whatever the curve's rounding
    write(*o, t.kind, t.local, t.axis, v);
    if (!more) t.done = true;
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.done; }), tweens_.end());
}

namespace {
// Requests and stop insist on a tween system, while tween::count simply answers 0 without one.
TweenSystem& tweens(const GameObject& obj) {
  auto* s = obj.world().system<TweenSystem>();
  if (!s) missing("no tween system (registerMedia)");
  return *s;
}
}  // namespace

void tween::moveTo(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Move, false, args);
}
void tween::moveFrom(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Move, true, args);
}
void tween::scaleTo(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Scale, false, args);
}
void tween::scaleFrom(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Scale, true, args);
}
void tween::rotateTo(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Rotate, false, args);
}
void tween::rotateFrom(GameObject& obj, const Args& args) {
  tweens(obj).request(obj, TweenSystem::Kind::Rotate, true, args);
}
void tween::stop(GameObject& obj) { tweens(obj).stop(obj); }
int tween::count(const GameObject& obj) {
  auto* s = obj.world().system<TweenSystem>();
  return s ? s->count(obj) : 0;
}

}  // namespace eng
