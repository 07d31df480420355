#include "game/actors/ApplicatorListener.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/Game.h"
#include "game/actors/CorridorState.h"
#include "game/actors/Tints.h"
#include "game/audio/SoundManager.h"
#include "game/shell/ScenePlay.h"

namespace game {

ApplicatorListener::ApplicatorListener() : distFromCam(10) {}

void ApplicatorListener::fields(eng::Fields& f) {
  f.field("anchorPos", anchorPos);
  f.field("parentObj", parentObj);
  f.field("obj", obj);
  f.field("obj1", obj1);
  f.field("breakItem", breakItem);
  f.field("distFromCam", distFromCam);
}

void ApplicatorListener::start() {
  rectTransform = &gameObject();
  if (!parentObj) parentObj = world().find("BackgroundImage");
}

void ApplicatorListener::onBeginDrag(const eng::PointerEvent&) {
  eng::GameObject& self = gameObject();
  self.localScale = {1, 1, 1};
  anchorPos = rectTransform->anchoredPosition();
  self.req<eng::Rigidbody2D>().setConstraints(eng::Constraints::FreezeRotation);
  // Food from the counter climbs one level of the hierarchy per pick-up, for good.
  if (self.tag == "fastfood" && self.parent() && self.parent()->parent()) {
    parentObj = self.parent()->parent();
    self.setParent(&*parentObj, true);
  }
}

void ApplicatorListener::onDrag(const eng::PointerEvent& e) {
  eng::GameObject& self = gameObject();
  eng::Vec3 p = eng::Camera::main().screenToWorld(e.screen);
  rectTransform->setPosition({p.x, p.y, 0});
  auto& body = self.req<eng::Rigidbody2D>();
  body.setBodyType(eng::BodyType::Dynamic);
  body.setGravityScale(0);
  self.setAsLastSibling();
  self.setParent(&parentObj.deref(), true);
  // The faint cone left at the stand shows itself once it is taken.
  if (self.tag == "cone") self.req<eng::Image>().setColor(kOpaque);
  if (self.tag == "eating") {
    self.layer = kEdible;
    eng::firstCollider(self).setTrigger(false);
  }
}

void ApplicatorListener::onEndDrag(const eng::PointerEvent&) {
  eng::GameObject& self = gameObject();
  auto& body = self.req<eng::Rigidbody2D>();
  body.setBodyType(eng::BodyType::Dynamic);
  body.setGravityScale(2);
  self.setParent(&parentObj.deref(), true);
  if (self.tag == "eating") self.layer = kDropped;
  // A finger that slid off the glass lets the toy go whole at the room's edge, clear of its
  // walls, not out of the room.
  eng::Vec3 p = self.position();
  eng::Vec2 s = self.lossyScale();
  float x = std::max(0.f, kRoom.x - std::fabs(self.size.x * s.x) / 2);
  float y = std::max(0.f, kRoom.y - std::fabs(self.size.y * s.y) / 2);
  eng::Vec3 inside{std::clamp(p.x, -x, x), std::clamp(p.y, -y, y), p.z};
  if (inside.x != p.x || inside.y != p.y) self.setPosition(inside);
  clearOfWaysOut(x, y);
  // The seed and the watering can lie straight again once let go. Let go on the pot, they
  // come clear of it and drop in afresh, so the pot's touch tilts them again as they land.
  if (self.name == "showerImage" || self.name == "seedImage") {
    self.localEuler = {0, 0, 0};
    body.liftClear();
    self.setPosition(self.position() + eng::Vec3{0, kDropIn, 0});
  }
}

namespace {

struct Box {
  eng::Vec2 lo, hi;
  bool overlaps(const Box& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

Box boxOf(const eng::GameObject& o) {
  eng::WorldRect r = eng::worldRect(o);
  eng::Vec2 half{std::fabs(r.size.x) / 2, std::fabs(r.size.y) / 2};
  return {r.center - half, r.center + half};
}

}  // namespace

bool keepsClearOfToys(const eng::GameObject& control) {
  auto* b = control.get<eng::Button>();
  if (!b || !control.activeInHierarchy() || !b->interactable()) return false;
  if (control.name == "characterButton") return true;  // the children's panel
  static const std::vector<std::string> ops = sceneRules().sceneOps;
  for (auto& binding : b->onClick())
    if (std::find(ops.begin(), ops.end(), binding.value("op", "")) != ops.end()) return true;
  const eng::Scene* scene = control.scene();
  if (!scene) return false;
  for (const ScenePlay& s : scenePlays())
    if (s.scene == scene->name()) return !codeExit(s.controller, control.name).empty();
  return false;
}

void ApplicatorListener::clearOfWaysOut(float maxX, float maxY) {
  eng::GameObject& self = gameObject();
  if (!self.get<eng::Image>()) return;
  std::vector<Box> keep;
  world().forEachObject([&](eng::GameObject& o) {
    // The room's own ways out (a scene loaded beside it keeps its own), and the panel's button.
    if (o.scene() != self.scene() && o.name != "characterButton") return;
    if (&o == &self || o.isDescendantOf(self) || self.isDescendantOf(o) || !keepsClearOfToys(o)) return;
    if (auto* img = o.get<eng::Image>(); img && img->enabled() && img->raycastTarget()) keep.push_back(boxOf(o));
  });
  Box mine = boxOf(self);
  auto free = [&](const Box& at) {
    return std::none_of(keep.begin(), keep.end(), [&](const Box& c) { return c.overlaps(at); });
  };
  if (free(mine)) return;
  // Put down beside it: the nearest free place sideways (a move up would be undone by the
  // fall), else above or below, always in the room.
  constexpr float kStep = 0.1f;  // world units
  eng::Vec2 c = (mine.lo + mine.hi) * 0.5f;
  for (int axis = 0; axis < 2; ++axis)
    for (int k = 1; static_cast<float>(k) * kStep <= 2 * std::max(maxX, maxY); ++k)
      for (float sign : {-1.f, 1.f}) {
        float step = sign * static_cast<float>(k) * kStep;
        eng::Vec2 d = axis == 0 ? eng::Vec2{step, 0} : eng::Vec2{0, step};
        if (std::fabs(c.x + d.x) > maxX || std::fabs(c.y + d.y) > maxY) continue;
        if (!free({mine.lo + d, mine.hi + d})) continue;
        self.setPosition(self.position() + eng::Vec3{d.x, d.y, 0});
        return;
      }
}

void ApplicatorListener::onCollisionEnter2D(const eng::Collision2D& c) {
  // Eaten food is gone at the end of the frame; a second mouth in the same step finds nothing.
  if (gameObject().destroyPending()) return;
  eng::GameObject& other = *c.other;
  knock_ = c.impactSpeed > kKnockSpeed;
  thingRules(other);
  foodAndDrinkRules(other);
  toolRules(other);
}

void ApplicatorListener::foodAndDrinkRules(eng::GameObject& other) {
  eng::GameObject& self = gameObject();
  const std::string& tag = self.tag;  // read afresh by every rule
  const std::string& name = other.name;

  // 22-25: an empty glass fills at a tap or a juice machine.
  struct Fill {
    const char* machine;
    int drink;  // the glass's child that shows it
    const char* tag;
  };
  static const Fill fills[] = {{"tapButton", 0, "waterglass"},
                               {"tapButton (1)", 0, "waterglass"},
                               {"greenjuiceButton", 1, "grenjuiceglass"},
                               {"orangejuiceButton", 2, "orangejuiceglass"}};
  for (const Fill& f : fills)
    if (tag == "glass" && name == f.machine) fill(other, f.drink, f.tag);

  // 26: a cone gets its ice cream while fewer than five are out; a faint empty cone waits at
  // the stand.
  if (tag == "cone" && name == "iceCream" && coneCount() <= 4) {
    coneCount() += 1;
    eng::GameObject& copy = copyBack();
    copy.req<eng::Image>().setColor(kFaint);
    auto& effect = other.child(0).req<eng::ParticleSystem>();
    effect.play();
    self.child(0).setActive(true);
    copy.child(0).setActive(false);
    obj = &other;
    self.tag = "conewithicecream";
    effect.startTask(wait(&effect));
  }

  // 27, 28: fast food is eaten at any touch of a mouth; a cone only while held or on a plate.
  if (tag == "fastfood" && name == "lips") eat(other, false);
  if (tag == "conewithicecream" && self.layer == kEdible && name == "lips") eat(other, true);

  // 29-31: a character drinks a glass empty.
  struct Drink {
    const char* tag;
    int drink;
  };
  static const Drink drinks[] = {{"waterglass", 0}, {"grenjuiceglass", 1}, {"orangejuiceglass", 2}};
  for (const Drink& d : drinks)
    if (tag == d.tag && other.tag == "character") {
      self.tag = "glass";
      self.child(d.drink).setActive(false);
    }

  // 32, 33: food for the plate is eaten silently from the hand or the plate, and sits on the
  // plate where it lands.
  if (tag == "eating" && self.layer == kEdible && name == "lips") {
    self.setActive(false);
    other.req<eng::Animation>().play("eating");
  }
  if (tag == "eating" && name == "plateImage") {
    self.req<eng::Rigidbody2D>().setBodyType(eng::BodyType::Kinematic);
    self.setParent(&other, true);
    self.localScale = {0.8f, 0.8f, 0.8f};
    self.layer = kEdible;
  }
}

void ApplicatorListener::fill(eng::GameObject& machine, int drink, const char* tag) {
  gameObject().child(drink).setActive(true);
  auto& effect = machine.child(0).req<eng::ParticleSystem>();
  effect.play();
  obj = &machine;
  gameObject().tag = tag;
  effect.startTask(wait(&effect));
}

void ApplicatorListener::eat(eng::GameObject& mouth, bool cone) {
  SoundManager::instance().PlayeatingSound();
  world().destroy(gameObject());
  if (cone) coneCount() -= 1;
  mouth.req<eng::Animation>().play("eating");
}

void ApplicatorListener::contactSound(void (SoundManager::*play)()) {
  if (knock_) (SoundManager::instance().*play)();
}

eng::GameObject& ApplicatorListener::copyBack() {
  eng::GameObject& home = parentObj.deref();
  eng::GameObject& copy = world().instantiate(gameObject(), home.position(), &home);
  copy.localScale = {1, 1, 1};
  copy.req<eng::Rigidbody2D>().setConstraints(eng::Constraints::FreezeAll);
  return copy;
}

// The corridor keeps the count of ice creams out; with no corridor started yet the cone
// rules stop here.
int& ApplicatorListener::coneCount() { return CorridorState::current().coneCount; }

// A machine pours for three seconds after a fill. The stop runs on the machine's own effect,
// so it comes even when the prop is eaten first or fills again elsewhere meanwhile.
eng::Task ApplicatorListener::wait(eng::Ref<eng::ParticleSystem> effect) {
  co_await eng::wait(3.f);
  effect->stop();
}

}  // namespace game
