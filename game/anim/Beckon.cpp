#include "game/anim/Beckon.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/media/Tween.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/anim/TweenScaleHelper.h"
#include "game/services/RewardedVideoAdCaller.h"

namespace game {

namespace {

using eng::GameObject;

bool works(const GameObject& o) {
  for (auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    if (c->handlesDrag()) return true;
    if (auto* b = dynamic_cast<const eng::Button*>(c.get()); b && b->interactable()) return true;
  }
  return false;
}

bool moving(const GameObject& o) { return eng::tween::count(o) > 0; }

// An ad's badge, or the button it sits on.
bool anAd(const GameObject& o) {
  if (o.get<RewardedVideoAdCaller>()) return true;
  for (const GameObject* k : o.children())
    if (k->get<RewardedVideoAdCaller>()) return true;
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (p->get<RewardedVideoAdCaller>()) return true;
  return false;
}

bool underABody(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p->get<eng::Rigidbody2D>()) return true;
  return false;
}

// Anything here or below that physics follows: a collider's shape grows with its object.
bool physical(const GameObject& o) {
  if (o.get<eng::Rigidbody2D>() || o.get<eng::Collider2D>()) return true;
  for (const GameObject* k : o.children())
    if (physical(*k)) return true;
  return false;
}

// What bounces for a thing a finger works: the thing itself, or, when physics holds it, its
// largest picture that physics does not follow (a child's face or shirt), if that is a good
// part of the thing; nothing when there is none (a glass is one picture with its body).
GameObject* face(GameObject& o) {
  if (!underABody(o) && !physical(o)) return &o;
  GameObject* best = nullptr;
  float bestArea = 0.25f * o.size.x * o.size.y;
  auto walk = [&](auto& self, GameObject& g) -> void {
    for (GameObject* k : g.children()) {
      if (!k->activeSelf()) continue;
      float area = k->size.x * k->size.y;
      if (!physical(*k)) {
        auto* image = k->get<eng::Image>();
        // An unseen picture (a spot that only takes touches) shows no bounce.
        if (image && image->color().a > 0 && area >= bestArea) best = k, bestArea = area;
      } else {
        self(self, *k);
      }
    }
  };
  walk(walk, o);
  return best;
}

bool inside(const GameObject* o, const GameObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

}  // namespace

void Beckon::fields(eng::Fields& f) {
  f.field("quietSeconds", quietSeconds);
  f.field("everySeconds", everySeconds);
  f.field("swell", swell);
}

void Beckon::update() {
  const eng::Input& in = world().input();
  float dt = world().deltaTime();
  if (in.pointerDown || in.pointerHeld) {
    quiet_ = since_ = 0;
    settle();
    return;
  }
  quiet_ += dt;
  since_ += dt;
  if (GameObject* b = bouncing_.get()) {
    t_ += dt;
    if (!b->activeInHierarchy()) {
      settle();
    } else if (!down_ && t_ >= kUp) {
      down_ = true;
      eng::tween::scaleTo(*b, {{"x", rest_.x}, {"y", rest_.y}, {"time", kDown}, {"easetype", eng::Ease::easeOutBack}});
    } else if (t_ >= kUp + kDown) {
      bouncing_.reset();
    }
    return;
  }
  if (quiet_ >= quietSeconds && since_ >= everySeconds) bounceNext();
}

void Beckon::bounceNext() {
  since_ = 0;
  auto* events = eng::EventSystem::current();
  std::vector<GameObject*> things;
  world().forEachObject([&](GameObject& o) {
    if (o.activeInHierarchy() && !o.destroyPending() && works(o) && !anAd(o)) things.push_back(&o);
  });
  // In turn, from where the last bounce left off: the first that shows and stands still.
  for (size_t tried = 0; tried < things.size(); ++tried) {
    GameObject& thing = *things[(next_ + tried) % things.size()];
    GameObject* f = face(thing);
    if (!f) continue;
    bool still = true;
    for (const GameObject* p = f; p && still; p = p->parent()) still = !moving(*p);
    if (!still) continue;
    // Shown on top at its middle: not behind a closed panel or off the canvas.
    auto* img = f->get<eng::Image>();
    eng::Vec2 at = eng::worldToScreen(img ? eng::worldRect(*f, &img->sprite()).center : f->position().xy());
    if (!events || !inside(events->hitTest(at), thing)) continue;
    next_ = (next_ + tried + 1) % things.size();
    bouncing_ = f;
    rest_ = f->localScale;
    t_ = 0;
    down_ = false;
    eng::tween::scaleTo(
        *f, {{"x", rest_.x * swell}, {"y", rest_.y * swell}, {"time", kUp}, {"easetype", eng::Ease::easeOutQuad}});
    return;
  }
}

void Beckon::settle() {
  GameObject* b = bouncing_.get();
  bouncing_.reset();
  if (!b) return;
  eng::tween::stop(*b);
  // A pop-in helper flattens its object when it goes away, to grow it again when shown.
  if (b->activeInHierarchy() || !b->get<TweenScaleHelper>()) b->localScale = rest_;
}

}  // namespace game
