/*
 * Publishes the rotation settings to scene data and turns them into one tween request. The
 * header's start() runs PlayTween, which picks the direction and passes on the list built by
 * tweenArgs.
 */
#include "game/anim/TweenRotateHelper.h"

namespace game {

void TweenRotateHelper::fields(eng::Fields& f) {
  f.enumOf("EaseType", EaseType, eng::tween::kEaseNames);
  f.enumOf("loopType", loopType, eng::tween::kLoopNames);
  f.openEnumOf("toTransform", toTransform, {{"RotateTo", RotateTo}, {"RotateFrom", RotateFrom}});
  f.field("EndingRotation", EndingRotation);
  f.field("time", time);
  f.field("delay", delay);
}

eng::tween::Args TweenRotateHelper::tweenArgs() const {
  return {{"x", EndingRotation.x}, {"y", EndingRotation.y}, {"z", EndingRotation.z}, {"time", time},
          {"easetype", EaseType},  {"delay", delay},        {"looptype", loopType}};
}

void TweenRotateHelper::PlayTween() {
  // Only RotateFrom is tested; every other value of toTransform rotates to EndingRotation.
  if (toTransform == RotateFrom)
    eng::tween::rotateFrom(gameObject(), tweenArgs());
  else
    eng::tween::rotateTo(gameObject(), tweenArgs());
}

}  // namespace game
