#include "game/anim/TweenMoveHelper.h"

#include "engine/core/GameObject.h"

namespace game {

eng::WorldSlot<bool> TweenMoveHelper::playTweenForOnce{true};

void TweenMoveHelper::fields(eng::Fields& f) {
  f.enumOf("EaseType", EaseType, eng::tween::kEaseNames);
  f.enumOf("loopType", loopType, eng::tween::kLoopNames);
  f.openEnumOf("toTransform", toTransform, {{"MoveTo", MoveTo}, {"MoveFrom", MoveFrom}});
  f.field("EndPoint", EndPoint);
  f.field("time", time);
  f.field("delay", delay);
  f.field("playOnce", playOnce);
  f.field("local", local);
  f.op("PlayTween", [this] { PlayTween(); });
}

void TweenMoveHelper::start() {
  if (!playOnce) PlayTween();
}

void TweenMoveHelper::update() {
  // The once-per-run move is deliberately not started: it would replace this helper's own
  // move (a cloud's endless drift) with a single pass, and for whichever helper ran first.
  if (playTweenForOnce.get()) playTweenForOnce = false;
}

eng::tween::Args TweenMoveHelper::tweenArgs() const {
  return {{"x", EndPoint.x},      {"y", EndPoint.y}, {"time", time},        {"islocal", local},
          {"easetype", EaseType}, {"delay", delay},  {"looptype", loopType}};
}

void TweenMoveHelper::PlayTween() { request(tweenArgs()); }

void TweenMoveHelper::request(const eng::tween::Args& args) {
  if (toTransform == MoveFrom)
    eng::tween::moveFrom(gameObject(), args);
  else
    eng::tween::moveTo(gameObject(), args);
}

// One pass without repeats, then a second request to where the object is by then.
eng::Task TweenMoveHelper::PlayTweenForOnce() {
  eng::tween::Args args{{"x", EndPoint.x},  {"y", EndPoint.y},      {"time", time},
                        {"islocal", local}, {"easetype", EaseType}, {"delay", delay}};
  request(args);
  co_await eng::wait(time);
  eng::Vec3 here = local ? gameObject().localPosition : gameObject().position();
  args[0].second = here.x;
  args[1].second = here.y;
  request(args);
}

}  // namespace game
