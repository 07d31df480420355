/*
 * Requests a scale tween from its scene data settings when the object is enabled, when it starts,
 * or through the PlayTween operation. PlayTween picks the direction and switches the first
 * collider on; onDisable flattens the object, so the next showing starts from that state.
 */
#include "game/anim/TweenScaleHelper.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

namespace game {

void TweenScaleHelper::fields(eng::Fields& f) {
  f.enumOf("EaseType", EaseType, eng::tween::kEaseNames);
  f.enumOf("loopType", loopType, eng::tween::kLoopNames);
  f.openEnumOf("toTransform", toTransform, {{"ScaleTo", ScaleTo}, {"ScaleeFrom", ScaleeFrom}});
  f.field("EndPoint", EndPoint);
  f.field("time", time);
  f.field("delay", delay);
  f.field("local", local);
  f.op("PlayTween", [this] { PlayTween(); });
}

eng::tween::Args TweenScaleHelper::tweenArgs() const {
  return {{"x", EndPoint.x},      {"y", EndPoint.y}, {"time", time},        {"islocal", local},
          {"easetype", EaseType}, {"delay", delay},  {"looptype", loopType}};
}

void TweenScaleHelper::PlayTween() {
  if (toTransform == ScaleeFrom)
    eng::tween::scaleFrom(gameObject(), tweenArgs());
  else
    eng::tween::scaleTo(gameObject(), tweenArgs());
  // Touchable as soon as it starts to appear, not when it has grown.
  eng::firstCollider(gameObject()).setEnabled(true);
}

void TweenScaleHelper::onDisable() {
  eng::firstCollider(gameObject()).setEnabled(true);
  // Only y collapses: a scale-to with EndPoint (1, 1) then keeps x at 1 and grows y from 0 to 1.
  gameObject().localScale = {1, 0, 1};
}

}  // namespace game
