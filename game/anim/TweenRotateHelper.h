#pragma once
// Turns its object to a rotation set in scene data, or from it back to the rotation the object
// has, once, before the first frame (a sun turning for ever with loopType loop).
#include "engine/core/Component.h"
#include "engine/media/Tween.h"

namespace game {

class TweenRotateHelper : public eng::Component {
  LS_COMPONENT(TweenRotateHelper)
 public:
  enum ToTransform : int { RotateTo = 0, RotateFrom = 1 };

  eng::Ease EaseType = eng::Ease::linear;
  eng::LoopType loopType = eng::LoopType::none;
  ToTransform toTransform = RotateTo;
  eng::Vec3 EndingRotation{0, 0, 0};  // degrees about x, y and z
  float time = 1;
  float delay = 0;

  void fields(eng::Fields& f) override;
  void start() override { PlayTween(); }
  // What the tween request hands to the library, in this order.
  eng::tween::Args tweenArgs() const;

 private:
  void PlayTween();
};

}  // namespace game
