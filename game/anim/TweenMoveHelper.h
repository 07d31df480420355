#pragma once
// Slides its object to a position set in scene data, or from it back to where the object
// stands. It asks once, before the first frame, unless playOnce leaves that to scene data
// (a control bound to PlayTween).
#include "engine/core/Component.h"
#include "engine/core/Slots.h"
#include "engine/media/Tween.h"

namespace game {

class TweenMoveHelper : public eng::Component {
  LS_COMPONENT(TweenMoveHelper)
 public:
  enum ToTransform : int { MoveTo = 0, MoveFrom = 1 };

  eng::Ease EaseType = eng::Ease::linear;
  eng::LoopType loopType = eng::LoopType::none;
  ToTransform toTransform = MoveTo;
  eng::Vec3 EndPoint{0, 0, 0};  // only x and y are used
  float time = 1;
  float delay = 0;
  bool playOnce = false;
  bool local = false;  // EndPoint in the parent's space

  // True when a game starts; the first move helper to run a frame clears it.
  static eng::WorldSlot<bool> playTweenForOnce;

  void fields(eng::Fields& f) override;
  void start() override;
  void update() override;
  void PlayTween();
  // What PlayTween hands to the library, in this order.
  eng::tween::Args tweenArgs() const;

 private:
  void request(const eng::tween::Args& args);
  eng::Task PlayTweenForOnce();
};

}  // namespace game
