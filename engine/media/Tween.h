#pragma once
// Tweens: move, scale and rotate an object to or from a value over game time, asked for with a
// list of named arguments:
//
//   eng::tween::moveTo(obj, {{"x", 2.f}, {"y", 1.f}, {"time", 0.5f}, {"islocal", false},
//                            {"easetype", eng::Ease::easeOutQuad}, {"delay", 0.f},
//                            {"looptype", eng::LoopType::none}});
//
// Arguments (each optional, any order):
//   "x", "y", "z"  float  the target (to-forms) or the starting value (from-forms) per axis;
//                         axes not given keep their value and are never written
//   "time"         float  seconds for one pass (default 1; 0 jumps to the end)
//   "delay"        float  seconds before the tween starts (default 0)
//   "islocal"      bool   move: local position instead of world position (default false);
//                         rotate: local Euler angles instead of the world z rotation (default
//                         false; x and y are always local); scale: ignored, scale is local
//   "easetype"     Ease   the curve (default linear)
//   "looptype"     LoopType  none (stop at the end), loop (jump back and repeat), pingPong
//                         (there and back, forever)
// An unknown name or a value of the wrong type throws DataError naming it.
//
// To-forms animate from the value the object has when the tween starts (after its delay) to the
// given one. From-forms put the given value on the object at once, when asked (so nothing
// flashes during a delay), and animate back to the value the object had when asked.
// Rotations are Euler degrees interpolated as plain numbers: rotating from 0 to 360 turns once.
//
// One tween per kind and object: a new move, scale or rotate tween replaces the one of the same
// kind running (or waiting out its delay) on that object, which stops where it is. A request
// identical to the running one of its kind (same form and the same arguments) is ignored, so
// asking twice in a row does not restart it. Tweens end with their object; they pause while
// their object is inactive, and hold still while a finger is pressed on their object or on
// something inside it, so nothing slides out from under a finger. The TweenSystem
// (TweenSystem.h) advances them after lateUpdate each frame.
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

class GameObject;

enum class Ease {
  linear,
  easeInQuad,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInQuart,
  easeOutQuart,
  easeInOutQuart,
  easeInQuint,
  easeOutQuint,
  easeInOutQuint,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInExpo,
  easeOutExpo,
  easeInOutExpo,
  easeInCirc,
  easeOutCirc,
  easeInOutCirc,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeInElastic,
  easeOutElastic,
  easeInOutElastic,
  easeInBounce,
  easeOutBounce,
  easeInOutBounce,
};

enum class LoopType { none, loop, pingPong };

using TweenValue = std::variant<float, bool, Ease, LoopType>;

namespace tween {

using Args = std::vector<std::pair<std::string, TweenValue>>;

void moveTo(GameObject& obj, const Args& args);
void moveFrom(GameObject& obj, const Args& args);
void scaleTo(GameObject& obj, const Args& args);
void scaleFrom(GameObject& obj, const Args& args);
void rotateTo(GameObject& obj, const Args& args);
void rotateFrom(GameObject& obj, const Args& args);

// Stops every tween on the object where it is.
void stop(GameObject& obj);
// Tweens running or waiting on the object.
int count(const GameObject& obj);

// The curve's value at t in [0, 1]; 0 at 0 and 1 at 1 (back and elastic overshoot between).
float ease(Ease e, float t);

// Scene-data names, for Fields::enumOf.
inline constexpr std::initializer_list<std::pair<const char*, int>> kEaseNames = {
    {"linear", 0},          {"easeInQuad", 1},     {"easeOutQuad", 2},      {"easeInOutQuad", 3},
    {"easeInCubic", 4},     {"easeOutCubic", 5},   {"easeInOutCubic", 6},   {"easeInQuart", 7},
    {"easeOutQuart", 8},    {"easeInOutQuart", 9}, {"easeInQuint", 10},     {"easeOutQuint", 11},
    {"easeInOutQuint", 12}, {"easeInSine", 13},    {"easeOutSine", 14},     {"easeInOutSine", 15},
    {"easeInExpo", 16},     {"easeOutExpo", 17},   {"easeInOutExpo", 18},   {"easeInCirc", 19},
    {"easeOutCirc", 20},    {"easeInOutCirc", 21}, {"easeInBack", 22},      {"easeOutBack", 23},
    {"easeInOutBack", 24},  {"easeInElastic", 25}, {"easeOutElastic", 26},  {"easeInOutElastic", 27},
    {"easeInBounce", 28},   {"easeOutBounce", 29}, {"easeInOutBounce", 30},
};
inline constexpr std::initializer_list<std::pair<const char*, int>> kLoopNames = {
    {"none", 0}, {"loop", 1}, {"pingPong", 2}};

}  // namespace tween

}  // namespace eng
