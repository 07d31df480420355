#include "game/rooms/groundScript.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"

namespace game {

void groundScript::roomFields(eng::Fields& f) {
  f.field("ball", ball);
  f.field("ball1", ball1);
  f.field("ball2", ball2);
}

void groundScript::roomState(eng::Fields& f) {
  f.field("bounce", bounce);
  f.field("bounce1", bounce1);
  f.field("bounce2", bounce2);
}

RoomController::Branches groundScript::branches() {
  return {
      {"ballImage", bounceToggle(ball, bounce)},
      {"ballImage (1)", bounceToggle(ball1, bounce1)},
      {"ballImage (2)", bounceToggle(ball2, bounce2)},
      {"characterButton", panel()},
      {"outdoorButton", leave()},
  };
}

// Silent. Setting a ball going touches only its gravity: once stopped, a ball stays frozen
// until a drag frees it.
RoomController::Action groundScript::bounceToggle(Obj& b, bool& bouncing) {
  return [&b, &bouncing] {
    auto& body = b->req<eng::Rigidbody2D>();
    if (!bouncing) {
      body.setGravityScale(2);
      bouncing = true;
    } else {
      body.setGravityScale(0);
      body.freezeAll();
      bouncing = false;
    }
  };
}

}  // namespace game
