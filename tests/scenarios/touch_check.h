#pragma once
// The touch check: in one scene, finds everything a finger can work (a button, or something
// with a drag behaviour) and plays each the way a child would, through the input path:
//
// - where it can be hit: its canvas points whose press would reach it, not another target,
//   the character panel, a resting child or a banner; the largest free square of them;
// - whether it answers: a tap (or the first two frames of a drag) must start a sound or an
//   animation, or change what the screen shows (an object shown, hidden, moved, turned,
//   re-pictured, recoloured; an overlay drawn), within two frames of the finger lifting
//   (of the drag starting). Things that move by themselves just before are not counted.
//
// Targets that cannot be hit in the scene as it loads (behind a closed door, inside a
// closed panel, not yet shown) are reached the way a child reaches them: every step that is
// checked is followed by a look for targets that have become hittable, and those are checked
// next, after replaying the steps that revealed them on a freshly loaded scene.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "play.h"

namespace touch {

enum class Way { Tap, Drag, Back };

// One thing a child does: a tap at a point, a drag from the first point through the rest
// (canvas pixels, one move a frame), or the back key.
struct Step {
  Way way = Way::Tap;
  std::vector<eng::Vec2> at;
  std::string target;  // its name, for messages
  std::string key;     // which object it is, as the check knows it
};

// What the check found for one target and one way of working it.
struct Found {
  std::string name;
  Way way = Way::Tap;
  std::vector<Step> path;  // the steps that reach it from a freshly loaded scene
  bool reached = false;    // it could be hit at all
  float square = 0;        // side of the largest square of canvas px that reaches it
  bool answered = false;
  std::string answer;  // the first sign of an answer ("sound doorOpen", "moved X", ...)
  std::string describe() const;
};

// Side of the square a small finger needs, and the distance between the points sampled (a
// square close to the finger's size is measured again to the pixel).
constexpr float kFingerPx = 80, kSamplePx = 4;
// How far from a banner a picture that answers must keep (half a small finger).
constexpr float kAdMarginPx = 40;

struct Options {
  float afterStep = 1.0f;  // seconds a revealing step is given before the look for new targets
  float dragPx = 160;      // how far a drag goes
  // Taps by control name, in order, that reveal what one tap alone does not (a dish served
  // only once it is chosen and ordered); what they reveal is checked after them.
  std::vector<std::vector<std::string>> routes;
};

// A picture that looks like a thing but is no target: at least a finger wide where it shows
// on top (a press there works no control, drag or drawing; further than kAdMarginPx from a
// banner), and not scenery (tagged "scenery": walls, floor, sky, bars). It must answer a tap.
struct Picture {
  std::string name;
  std::vector<Step> path;  // the steps that show it from a freshly loaded scene
  float square = 0;        // side of the largest square of canvas px where it shows on top
  bool answered = false;
  std::string answer;
  std::string describe() const;
};

// Plays every target of the scene. `g` has been running from the menu (so the ads are up);
// the scene is loaded afresh for every target, the preferences put back as they were.
std::vector<Found> checkScene(play::Game& g, const std::string& scene, const Options& options = {});

// Where a finger can work `t` as the scene stands: the largest square of canvas px whose
// presses reach it (0 when none does) and where to press in it.
struct Square {
  float side = 0;
  eng::Vec2 centre;
};
Square fingerSquare(play::Game& g, const eng::GameObject& t);

// Taps every such picture of the scene as it loads and as the found targets' paths leave it.
std::vector<Picture> checkPictures(play::Game& g, const std::string& scene, const std::vector<Found>& found,
                                   const Options& options = {});

}  // namespace touch
