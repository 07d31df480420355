#pragma once
// Released food (layer 6) falls through the object that carries this after its first touch.
#include "engine/core/Component.h"

namespace game {

class IgnoreToCollide : public eng::Component {
  LS_COMPONENT(IgnoreToCollide)
 public:
  void onCollisionEnter2D(const eng::Collision2D& c) override;
};

}  // namespace game
