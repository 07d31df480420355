#include "game/actors/Triggerfloor.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/actors/OfficeState.h"

namespace game {

eng::GameObject& Triggerfloor::character() const {
  eng::GameObject* parent = gameObject().parent();
  if (!parent || !parent->parent()) eng::missing("no character above \"" + gameObject().name + "\"");
  return *parent->parent();
}

void Triggerfloor::onTriggerEnter2D(eng::Collider2D& entering) {
  eng::GameObject& other = entering.gameObject();
  // Every rule is tested on its own, in this order.
  if (other.tag == "floor") {
    eng::GameObject& kid = character();
    auto& body = kid.req<eng::Rigidbody2D>();
    // Landing fast she can be a little inside the floor in the step she meets it; she stops
    // on it, not in it.
    body.liftClear(kSunkAtMost);
    body.freezeAll();
    eng::firstCollider(kid).setEnabled(true);
  }
  if (other.layer == 6) eng::ignoreCollision(eng::firstCollider(other), eng::firstCollider(gameObject()));
  if (other.name == "stage") {
    eng::GameObject& kid = character();
    kid.localScale = {0.9f, 0.9f, 0.9f};
    kid.setParent(&other, true);
    OfficeState::isMic = true;
  }
}

}  // namespace game
