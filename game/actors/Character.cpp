#include "game/actors/Character.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/media/AudioSource.h"
#include "engine/media/ParticleSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "game/actors/Posture.h"
#include "game/actors/SaveParent.h"

namespace game {

void Character::fields(eng::Fields& f) {
  f.field("parentObj", parentObj);
  f.field("slider", slider);
}

void Character::start() { rectTransform = &gameObject(); }

void Character::store(int code) { world().prefs().setInt(gameObject().name, code); }

void Character::showStanding() {
  bool wasSeated = gameObject().child(1).activeSelf();
  gameObject().child(0).setActive(true);
  gameObject().child(1).setActive(false);
  if (wasSeated) carryCostumeBack();
}

void Character::showSeated() {
  gameObject().child(0).setActive(false);
  gameObject().child(1).setActive(true);
  auto& seated = gameObject().child(1).child(1).req<eng::Image>();
  seatedDressKnown_ = true;
  seatedDressOn_ = seated.enabled();
  seatedDress_ = seated.sprite();
}

// A costume put on her while she sat stays on when she stands up, the way a seat carries the
// standing costume over. A seated costume she already had when she sat down (a ride does not
// carry one over) is left where it is.
void Character::carryCostumeBack() {
  auto& seated = gameObject().child(1).child(1).req<eng::Image>();
  if (!seated.enabled()) return;
  if (seatedDressKnown_ && seatedDressOn_ && seated.sprite() == seatedDress_) return;
  auto& standing = gameObject().child(0).child(1).req<eng::Image>();
  standing.setEnabled(true);
  standing.setSprite(seated.sprite());
}

void Character::seatScale(float s) { gameObject().child(1).localScale = {s, s, s}; }

// A costume on the standing figure goes with it onto the seat.
void Character::carryCostume() {
  auto& standing = gameObject().child(0).child(1).req<eng::Image>();
  if (!standing.enabled()) return;
  auto& seated = gameObject().child(1).child(1).req<eng::Image>();
  seated.setEnabled(true);
  seated.setSprite(standing.sprite());
  seatedDressOn_ = true;
  seatedDress_ = seated.sprite();
}

// Released food is passed through from now on: by her collider and by the body of the figure
// she shows (the colliders her body carries; costume layers and mouth have bodies of their own).
void Character::passThrough(eng::GameObject& other) {
  eng::Collider2D& food = eng::firstCollider(other);
  eng::ignoreCollision(food, eng::firstCollider(gameObject()));
  auto* body = gameObject().get<eng::Rigidbody2D>();
  for (int figure : {0, 1})
    if (eng::GameObject* f = gameObject().childOrNull(figure))
      for (eng::GameObject* part : f->children())
        for (auto* c : part->getAll<eng::Collider2D>())
          if (!c->isTrigger() && c->attachedRigidbody() == body) eng::ignoreCollision(food, *c);
}

bool Character::inPanel() {
  auto* home = gameObject().get<SaveParent>();
  return home && home->parent && gameObject().parent() == &home->parent.deref();
}

void Character::onBeginDrag(const eng::PointerEvent&) {
  fromPanel_ = inPanel();
  gameObject().localScale = {1, 1, 1};  // undoes the stage's 0.9 and the panel's half size
  showStanding();
  gameObject().req<eng::Rigidbody2D>().setConstraints(eng::Constraints::FreezeRotation);
  store(PickedUp);
  settling_ = false;
  slid_ = false;
  world().prefs().setInt(placeKey(gameObject().name, "figure"), kNoPlace);
}

void Character::onDrag(const eng::PointerEvent& e) {
  eng::Vec3 p = eng::Camera::main().screenToWorld(e.screen);
  rectTransform->setPosition({p.x, p.y, 0});
  eng::Vec3 w = rectTransform->position();
  w.x = w.x < -9.f ? -9.f : std::min(w.x, 9.f);
  // Out of the panel (below the room's floor) she follows the finger up from where she stood,
  // so her mouth meets nothing on the way the finger has not taken her.
  if (w.y >= kLowestFeet) fromPanel_ = false;
  float lowest = fromPanel_ ? kPanelFeet : kLowestFeet;
  w.y = w.y < lowest ? lowest : std::min(w.y, 2.5f);
  rectTransform->setPosition(w);
  gameObject().req<eng::Rigidbody2D>().setBodyType(eng::BodyType::Kinematic);
  gameObject().setAsLastSibling();
  gameObject().setParent(&parentObj.deref(), true);
  if (sit) {
    showStanding();
    sit = false;
    store(StoodUp);
  }
}

void Character::onEndDrag(const eng::PointerEvent&) {
  if (fromPanel_) {
    // Let go still over the panel: she goes onto the floor above it.
    eng::Vec3 w = rectTransform->position();
    if (w.y < kLowestFeet) rectTransform->setPosition({w.x, kLowestFeet, w.z});
    fromPanel_ = false;
  }
  auto& body = gameObject().req<eng::Rigidbody2D>();
  body.setBodyType(eng::BodyType::Dynamic);
  body.setGravityScale(2);
  gameObject().setParent(&parentObj.deref(), true);
  placeOnSeat();
  // Let go inside a seat's frame or a bench's legs, she comes to rest on top, not pushed out
  // to a side or below it.
  body.liftClear();
  settling_ = true;
  stillFrames_ = 0;
}

// Let go over a seat's picture (or above it), she goes onto that seat's flat, never onto the
// furniture beside it, and onto a free place of it: nobody sits hidden behind another child.
// A full seat puts her right beside it.
void Character::placeOnSeat() {
  // How far above a seat's picture a finger still means that seat: she would fall onto it.
  constexpr float kAboveSeat = 2.5f;
  eng::GameObject& me = gameObject();
  eng::Vec3 p = me.position();
  eng::GameObject* seat = posture::seatAt(world(), p.xy(), kAboveSeat);
  if (!seat) {
    // On the stage, too, she finds a free place; a full one puts her beside it.
    eng::GameObject* stage = posture::stageAt(world(), p.xy(), kAboveSeat);
    if (!stage) return;
    eng::Vec2 place;
    if (!posture::freeOnStage(world(), *stage, me, p.xy(), place))
      place = posture::besideSeat(world(), *stage, me, p.xy());
    me.setPosition({place.x, std::max(place.y, p.y), p.z});
    return;
  }
  eng::Vec2 place;
  bool free = posture::freePlace(world(), *seat, me, p.xy(), place);
  // A ride moves under her: on a free one she falls as she was let go.
  if (free && (seat->name == "horseObject" || seat->name == "planeObject")) return;
  if (!free) place = posture::besideSeat(world(), *seat, me, p.xy());
  // From above she still falls onto it; let go lower, inside the picture, she is lifted onto it.
  me.setPosition({place.x, std::max(place.y, p.y), p.z});
}

void Character::update() {
  // The finger-sized spot takes touches only while she stands small in the panel.
  if (eng::GameObject* spot = gameObject().childOrNull(5); spot && spot->activeSelf() != inPanel())
    spot->setActive(!spot->activeSelf());
  if (!settling_) return;
  auto* body = gameObject().get<eng::Rigidbody2D>();
  if (!body) return;
  if (body->velocity().length() > 0.02f) {
    stillFrames_ = 0;
    return;
  }
  if (++stillFrames_ < 10) return;
  settling_ = false;
  // Down the slide to a friend at its foot, she moves along beside her.
  if (slid_) {
    eng::Vec3 p = gameObject().position();
    float x = posture::clearAlong(world(), gameObject(), p.xy());
    if (x != p.x) gameObject().setPosition({x, p.y, p.z});
    slid_ = false;
  }
  storePlace();
}

void Character::storePlace() {
  auto hundredths = [](float v) { return static_cast<int>(std::lround(v * 100.f)); };
  eng::GameObject& me = gameObject();
  eng::Vec3 p = me.position();
  auto& prefs = world().prefs();
  prefs.setInt(placeKey(me.name, "x"), hundredths(p.x));
  prefs.setInt(placeKey(me.name, "y"), hundredths(p.y));
  bool seated = me.child(1).activeSelf();
  prefs.setInt(placeKey(me.name, "figure"), seated ? hundredths(me.child(1).localScale.x) : 0);
}

void Character::onCollisionEnter2D(const eng::Collision2D& c) {
  if (gameObject().tag != "character") return;
  eng::GameObject& other = *c.other;
  const std::string& n = other.name;
  // Every rule is tested on its own, in this order.
  // The bench, the couch and "stooll" seat her at her own size, not the last seat's.
  if (n == "benchCollider") sitDown(kNaturalSize, true, OnBench);
  if (other.layer == 6) passThrough(other);
  if (n == "couchImage") {
    showSeated();
    seatScale(kNaturalSize);
  }
  if (n == "indoorfloorCollider") showStanding();
  if (n == "chairCollider") {
    gameObject().setParent(&other, true);
    sitDown(0.8f, true, Seated);
  }
  if (n == "officechairCollider") {
    gameObject().setParent(&other, true);
    sitDown(0.8f, true, Seated, OnPlane);
  }
  if (n == "stool") sitDown(0.7f, true, Seated);
  if (n == "stooll (1)") {
    sitDown(0.9f, true, Seated);
    other.child(0).req<eng::AudioSource>().play();
    other.child(0).req<eng::ParticleSystem>().play();
    gameObject().setParent(&other, true);
  }
  if (n == "stooll") sitDown(kNaturalSize, true, Seated);
  if (n == "commodeImage") {
    gameObject().setParent(&other, true);
    sitDown(0.6f, false, Seated);
  }
  if (n == "horseObject") {
    sitDown(0.7f, false, Seated, OnHorse);
    other.req<eng::Animation>().playDefault();
    gameObject().setParent(&other.child(1), true);
  }
  if (n == "planeObject") {
    sitDown(0.7f, false, Seated, OnPlane);
    other.req<eng::Animation>().playDefault();
    gameObject().setParent(&other.child(1).child(0), true);
  }
  if (n == "slidelyer") {
    sitDown(0.6f, false, Seated);
    slid_ = true;
    startTask(wait());
  }
}

// A seat's common steps, in the order every seat rule takes them. The office chair and the
// rides store 3 first and then their own code.
void Character::sitDown(float scale, bool carry, int code, int thenCode) {
  showSeated();
  seatScale(scale);
  if (carry) carryCostume();
  sit = true;
  store(code);
  if (thenCode) store(thenCode);
}

// The slide's collider goes off a second after a child sits on it.
eng::Task Character::wait() {
  co_await eng::wait(1.f);
  slider->req<eng::BoxCollider2D>().setEnabled(false);
}

}  // namespace game
