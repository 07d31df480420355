#pragma once
// Grows or shrinks its object to a scale set in scene data, or from it back to the scale the
// object has, each time it is shown. Hidden, it lies flat (local scale 1, 0, 1), so a
// scale-to (1, 1) grows it out of a line every time it appears again.
#include "engine/core/Component.h"
#include "engine/media/Tween.h"

namespace game {

class TweenScaleHelper : public eng::Component {
  LS_COMPONENT(TweenScaleHelper)
 public:
  enum ToTransform : int { ScaleTo = 0, ScaleeFrom = 1 };

  eng::Ease EaseType = eng::Ease::linear;
  eng::LoopType loopType = eng::LoopType::none;
  ToTransform toTransform = ScaleTo;
  eng::Vec3 EndPoint{0, 0, 0};  // only x and y are used
  float time = 1;
  float delay = 0;
  bool local = false;

  void fields(eng::Fields& f) override;
  void onEnable() override { PlayTween(); }
  // Asked again on the first activation; the library ignores a repeat of the running tween.
  void start() override { PlayTween(); }
  void onDisable() override;
  void PlayTween();
  // What PlayTween hands to the library, in this order.
  eng::tween::Args tweenArgs() const;
};

}  // namespace game
