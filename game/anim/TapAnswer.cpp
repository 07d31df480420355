/*
 * Waits for a tap on its object, then plays one timed motion on its scale or turn. t_ is both
 * clock and state: negative at rest, otherwise the seconds since the answer began. Answer() stores
 * the rest values, update() works out each frame from those and not from the current ones, so
 * errors do not add up, and settle() writes them back when the time is up or the component is
 * disabled.
 */
#include "game/anim/TapAnswer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/media/AudioSource.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

namespace game {

namespace {

constexpr float kPi = 3.14159265f;

// Something a press works by itself: a control, a thing to drag, another answering picture.
bool works(const eng::GameObject& o) {
  // Components switched off are passed over, so a disabled button inside the picture does not keep
  // the press from it.
  for (auto& c : o.components()) {
    if (!c->alive() || !c->enabled()) continue;
    if (c->handlesDrag() || dynamic_cast<const TapAnswer*>(c.get())) return true;
    if (dynamic_cast<const eng::Button*>(c.get())) return true;
  }
  return false;
}

float defaultAmount(TapAnswer::Motion m) {
  switch (m) {
    case TapAnswer::wiggle:
      return 10;
    case TapAnswer::swing:
      return 25;
    case TapAnswer::rock:
      return 12;
    case TapAnswer::spin:
      return 360;
    case TapAnswer::squash:
      return 0.15f;
    case TapAnswer::unroll:
      return 0.8f;
    case TapAnswer::pulse:
      return 0.15f;
    case TapAnswer::still:
      return 0;
  }
  return 0;
}

}  // namespace

void TapAnswer::fields(eng::Fields& f) {
  f.enumOf("motion", motion,
           {{"wiggle", wiggle},
            {"squash", squash},
            {"spin", spin},
            {"swing", swing},
            {"rock", rock},
            {"unroll", unroll},
            {"pulse", pulse},
            {"still", still}});
  f.field("amount", amount);
  f.field("time", time);
  f.field("show", show);
  f.field("also", also);
  f.field("taps", taps);
  f.field("effect", effect);
  f.field("answerSprite", answerSprite);
  f.field("whileLocked", whileLocked);
  f.field("silent", silent);
  f.op("Answer", [this] { Answer(); });
}

// The press landed on this object, or on a picture inside it that works nothing of its own.
bool TapAnswer::mine(const eng::GameObject* hit) const {
  // The object itself is tested before works(), which would otherwise stop at this very component.
  // A null hit skips the loop and is not ours.
  for (const eng::GameObject* o = hit; o; o = o->parent()) {
    if (o == &gameObject()) return true;
    if (works(*o)) return false;
  }
  return false;
}

void TapAnswer::update() {
  const eng::Input& in = world().input();
  eng::EventSystem* es = eng::EventSystem::current();
  if (in.pointerDown) {
    armed_ = es && mine(es->pressedObject());
    pressAt_ = in.pointer;
  }
  // A drag disarms until the next press, even if the finger comes back.
  if (armed_ && es && es->dragging()) armed_ = false;
  if (in.pointerUp && armed_) {
    armed_ = false;
    // As for a control: a finger that slipped a little, even off the edge, still taps.
    bool tap =
        (in.pointer - pressAt_).length() <= eng::EventSystem::kDragThresholdPx || (es && mine(es->hitTest(in.pointer)));
    auto* button = gameObject().get<eng::Button>();
    // Without a button nothing counts as locked, so with whileLocked set such an object does not
    // answer taps.
    bool locked = button && !button->enabled();
    if (tap && (!whileLocked || locked)) {
      Answer();
      if (eng::GameObject* control = taps.get(); control && es && control->activeInHierarchy()) es->click(*control);
    }
  }
  if (t_ < 0) return;
  t_ += world().deltaTime();
  // A time of zero or less gives p = 1 at once, and the answer settles in this same frame.
  float p = time > 0 ? std::min(t_ / time, 1.f) : 1.f;
  float a = amount != 0 ? amount : defaultAmount(motion);
  // Shrinks to 0 at the end, so the swaying motions arrive at rest without a jump.
  float fade = 1 - p;
  eng::GameObject& o = gameObject();
  eng::Vec3 s = restScale_;
  float turn = restTurn_;
  switch (motion) {
    case wiggle:
      // Two full sways: with 10 degrees, p = 0.125 gives 10 * 1 * 0.875 = 8.75 degrees.
      turn += a * std::sin(p * 4 * kPi) * fade;
      break;
    case swing:
      turn += a * std::sin(p * 3 * kPi) * fade;
      break;
    case rock:
      turn += a * std::sin(p * 2 * kPi) * fade;
      break;
    case spin:
      // No fade here: a whole 360 ends looking as it did at rest, while another amount jumps back
      // when it settles.
      turn += a * eng::tween::ease(eng::Ease::easeOutCubic, p);
      break;
    case squash: {
      // Width and height change in opposite ways: with 0.15, p = 0.25 gives k = 0.1125, so x is
      // 1.1125 and y 0.8875 times the rest scale.
      float k = a * std::sin(p * 2 * kPi) * fade;
      s.x *= 1 + k, s.y *= 1 - k;
      break;
    }
    case unroll:
      // With 0.8 the width starts at 0.2 of its rest size and ends at all of it, passing slightly
      // beyond on the way because of the easing.
      s.x *= 1 - a + a * eng::tween::ease(eng::Ease::easeOutBack, p);
      break;
    case pulse: {
      float k = 1 + a * std::sin(p * kPi);
      s.x *= k, s.y *= k;
      break;
    }
    case still:
      break;
  }
  if (motion != still) {
    o.localScale = s;
    // Stretching motions leave the turn alone, here and in settle(), so a turn written by other
    // code survives them.
    if (motion != squash && motion != unroll && motion != pulse) o.localEuler.z = turn;
  }
  if (eng::GameObject* b = also.get()) {
    // The bounce takes the first half of the time: 1.25 times the size at p = 0.25, back to normal
    // from p = 0.5 on.
    float k = 1 + 0.25f * std::sin(std::min(p * 2, 1.f) * kPi);
    b->localScale = {alsoScale_.x * k, alsoScale_.y * k, alsoScale_.z};
  }
  if (p >= 1) settle();
}

void TapAnswer::Answer() {
  eng::GameObject& o = gameObject();
  // Rest values are taken only from rest. Taken during an answer, they would make the bent scale
  // or the answering sprite the new normal.
  if (t_ < 0) {
    restScale_ = o.localScale;
    restTurn_ = o.localEuler.z;
    if (auto* img = o.get<eng::Image>()) restSprite_ = img->sprite();
    if (eng::GameObject* b = also.get()) alsoScale_ = b->localScale;
  }
  t_ = 0;
  if (auto* src = o.get<eng::AudioSource>(); src && !silent) src->play();
  if (effect)
    if (auto* fx = effect->get<eng::ParticleSystem>()) fx->play();
  if (eng::GameObject* sh = show.get()) sh->setActive(true);
  if (answerSprite)
    if (auto* img = o.get<eng::Image>()) img->setSprite(answerSprite);
}

void TapAnswer::settle() {
  // At rest there is nothing to put back; without this test, disabling an object that never
  // answered would write a scale that was never stored.
  if (t_ < 0) return;
  t_ = -1;
  eng::GameObject& o = gameObject();
  if (motion != still) {
    o.localScale = restScale_;
    if (motion != squash && motion != unroll && motion != pulse) o.localEuler.z = restTurn_;
  }
  if (eng::GameObject* b = also.get()) b->localScale = alsoScale_;
  if (eng::GameObject* sh = show.get()) sh->setActive(false);
  if (effect)
    if (auto* fx = effect->get<eng::ParticleSystem>()) fx->stop();
  if (answerSprite && restSprite_)
    if (auto* img = o.get<eng::Image>()) img->setSprite(restSprite_);
}

}  // namespace game
