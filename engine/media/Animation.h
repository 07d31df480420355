#pragma once
// Keyframe animation by named state (a door opening, a panel sliding, a mouth eating).
//
// Scene data:
//   {"type": "Animation", "default": "ride", "playOnAwake": true,
//    "states": {"gridOpen": {"length": 0.5, "loop": false, "tracks": [
//        {"path": [], "property": "position", "keys": [[0, [0, -6]], [0.5, [0, -2]]]},
//        {"path": [1, 0], "property": "active", "keys": [[0, false], [0.5, true]]}]}}}
// "path" lists child indices from this object ([] is the object itself). Properties and their
// values: "position" [x, y] (local), "scale" [sx, sy] or s, "rotation" degrees z, "active"
// bool, "sprite" a sprite reference and "color" "#rrggbbaa" or [r, g, b, a] (both on the
// target's Image). Numbers and colours are interpolated linearly; active and sprite step (a key
// holds until the next). "length" defaults to the last key's time; "loop" to false.
//
// play(state) restarts the state from 0 and poses the object at once; the clip then advances
// in lateUpdate by the frame time. A clip that does not loop ends on its last keyframe and
// stops writing, so other code may change the object afterwards. A track whose path no longer
// leads to a child (or whose target has no Image) is skipped.
// playOnAwake plays the default state each time the component becomes enabled and active.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LateBinding.h"

namespace eng {

struct AnimClip;
struct AnimData;

class Animation : public Component, public LateBinding {
  LS_COMPONENT(Animation)
 public:
  Animation();
  ~Animation() override;

  std::string defaultState;
  bool playOnAwake = true;

  void fields(Fields& f) override;
  void bind(const std::function<GameObject*(const std::string&)>& lookup,
            const std::function<void(const std::string&)>& fail) override;
  void onEnable() override;
  void lateUpdate() override;

  // Replaces the states (the "states" object of scene data). Throws DataError naming the place.
  void setStates(const nlohmann::json& states);
  bool hasState(const std::string& name) const;
  std::vector<std::string> stateNames() const;

  // Restarts a state from 0; an unknown state throws Missing.
  void play(const std::string& state);
  // "Switching the animation on": enables the component and plays the default state, unless
  // that state is already running. Throws Missing when there is no default state.
  void playDefault();
  void stop();  // stays where it is

  const std::string& currentState() const { return current_; }
  bool isPlaying() const { return playing_; }
  float time() const { return static_cast<float>(time_); }  // seconds into the state
  // Time over length: 0..1 for a clip that does not loop; for a looping one it keeps counting
  // (2.5 is halfway through the third pass).
  float normalizedTime() const;

 private:
  void ensureParsed();
  const AnimClip* find(const std::string& name) const;
  void apply(const AnimClip& c, double t);

  std::unique_ptr<nlohmann::json> states_;  // as scene data gave it
  std::unique_ptr<AnimData> data_;          // parsed from states_
  std::string current_;
  double time_ = 0;
  bool playing_ = false;
};

}  // namespace eng
