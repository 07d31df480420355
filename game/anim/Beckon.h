#pragma once
// Shows what can be touched: after a few quiet seconds with no finger on the screen, one thing
// a finger can work (a control, a child, a prop) swells a little and springs back, then the
// next one a few seconds later, in turn, for as long as nothing happens. A press anywhere ends
// the bounce at once and puts the thing back as it was, so nothing moves under a finger. Ads
// never bounce (a rewarded-video badge, and the button it unlocks), nor does what is moving
// already (a tween on it or above it) or what lies hidden.
// A thing carried by a physics body bounces its picture (the first child without a body), so
// the body and the posture code keep their own scale.
#include "engine/core/Component.h"

namespace game {

class Beckon : public eng::Component {
  LS_COMPONENT(Beckon)
 public:
  float quietSeconds = 5;  // with no finger down, before the first bounce
  float everySeconds = 3;  // from one bounce to the next
  float swell = 1.1f;      // the scale a bounce reaches

  void fields(eng::Fields& f) override;
  void update() override;
  void onDisable() override { settle(); }

  // The thing bouncing now, if any (tests).
  eng::GameObject* bouncing() const { return bouncing_.get(); }

 private:
  static constexpr float kUp = 0.15f, kDown = 0.35f;
  void bounceNext();
  void settle();
  eng::Ref<eng::GameObject> bouncing_;
  eng::Vec3 rest_;
  float quiet_ = 0, since_ = 0, t_ = 0;
  bool down_ = false;
  size_t next_ = 0;
};

}  // namespace game
