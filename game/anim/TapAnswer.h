#pragma once
// A picture that answers a tap although it is no control: the sun, a bell on the wall, a
// mirror. A press on it (or on a picture inside it that works nothing else) lifted without a
// drag makes it move a little and come back: a wiggle, a squash-and-stretch, a spin, a
// swing, a rock, an unroll or a pulse. Along with the motion it plays the AudioSource on its
// object (if it has one), starts `effect` (a puff of dust, a bubble, sparkles), shows `show`
// and `answerSprite` until it is back at rest, and gives `also` one bounce. Another tap while
// it answers starts the answer again from its rest.
// With `taps` it stands for a control: a tap on it taps that control (an open doorway closes
// its door, the rim of a door is the door).
// With `whileLocked` it answers only while its own button is switched off (a toy waiting for
// its rewarded video), so an unlocked toy's own answer is left alone.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace game {

class TapAnswer : public eng::Component {
  LS_COMPONENT(TapAnswer)
 public:
  enum Motion : int { wiggle, squash, spin, swing, rock, unroll, pulse, still };

  Motion motion = wiggle;
  float amount = 0;  // degrees for a turn, the share of its size for a stretch; 0: the motion's own
  float time = 0.6f;
  eng::Ref<eng::GameObject> show;
  eng::Ref<eng::GameObject> also;
  eng::Ref<eng::GameObject> taps;
  eng::Ref<eng::GameObject> effect;  // carries the ParticleSystem started
  eng::Sprite answerSprite;          // shown while it answers; none: its own picture stays
  bool whileLocked = false;
  bool silent = false;  // keeps the AudioSource for someone else (the unlocked toy's squeak)

  void fields(eng::Fields& f) override;
  void update() override;
  void onDisable() override { settle(); }

  // Starts the answer, as a tap does.
  void Answer();
  bool answering() const { return t_ >= 0; }

 private:
  bool mine(const eng::GameObject* hit) const;
  void settle();
  float t_ = -1;
  eng::Vec3 restScale_, alsoScale_;
  float restTurn_ = 0;
  eng::Sprite restSprite_;
  bool armed_ = false;
  eng::Vec2 pressAt_;
};

}  // namespace game
