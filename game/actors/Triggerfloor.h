#pragma once
// The trigger zone at a child's feet (a grandchild of the character object). On a floor she
// stops dead, even on a slope; released food passes through the zone after its first touch;
// on the stage she shrinks a little, joins the stage and arms the office microphone.
#include "engine/core/Component.h"

namespace game {

class Triggerfloor : public eng::Component {
  LS_COMPONENT(Triggerfloor)
 public:
  void onTriggerEnter2D(eng::Collider2D& other) override;

 private:
  eng::GameObject& character() const;         // the grandparent; throws Missing when there is none
  static constexpr float kSunkAtMost = 0.3f;  // world units
};

}  // namespace game
