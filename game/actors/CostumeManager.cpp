/*
 * Drags a costume picture over the characters and copies its sprite onto each costume layer it
 * hits. Starting a drag notes the home position, moving puts the item under the drag parent, and
 * letting go restores parent, scale and position. A hit also records the costume in the shared run
 * state, under the character found by object name.
 */
#include "game/actors/CostumeManager.h"

#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "game/actors/CostumeController.h"
#include "game/actors/CorridorState.h"
#include "game/audio/SoundManager.h"

namespace game {

void CostumeManager::fields(eng::Fields& f) {
  f.field("parentObj", parentObj);
  f.field("orgParent", orgParent);
}

void CostumeManager::onBeginDrag(const eng::PointerEvent&) {
  rectTransform->localScale = {1, 1, 1};
  // Read before onDrag changes the parent: an anchored position is relative to the parent, so
  // onEndDrag sets it again only once orgParent is back.
  anchorPos = rectTransform->anchoredPosition();
  // However quick the swipe, every head it passes over is touched.
  if (auto* body = gameObject().get<eng::Rigidbody2D>()) body->setSweptMoves(true);
}

void CostumeManager::onDrag(const eng::PointerEvent& e) {
  eng::Vec3 p = eng::Camera::main().screenToWorld(e.screen);
  gameObject().setPosition(p);
  gameObject().setPosition({p.x, p.y, 0});
  gameObject().setAsLastSibling();
  gameObject().setParent(&parentObj.deref(), true);
}

void CostumeManager::onEndDrag(const eng::PointerEvent&) {
  if (auto* body = gameObject().get<eng::Rigidbody2D>()) body->setSweptMoves(false);  // going home touches no one
  gameObject().setParent(&orgParent.deref(), true);
  rectTransform->localScale = {1, 1, 1};
  rectTransform->setAnchoredPosition(anchorPos);
}

void CostumeManager::onCollisionEnter2D(const eng::Collision2D& c) {
  eng::GameObject& x = *c.other;
  if (x.name != "costume") return;
  auto& layer = x.req<eng::Image>();
  layer.setSprite(gameObject().req<eng::Image>().sprite());
  layer.setEnabled(true);
  SoundManager::instance().PlayVerbalSound();
  // The layer is already dressed here; without a grandparent there is no character name to record
  // it under.
  if (!x.parent() || !x.parent()->parent()) return;
  const std::string& n = x.parent()->parent()->name;
  static const char* const names[] = {"CharacterObject/corridor", "CharacterObject (1)/corridor",
                                      "CharacterObject (2)/corridor", "CharacterObject (3)/corridor"};
  for (int k = 1; k <= 4; ++k) {
    // The array counts from 0, characters from 1: "CharacterObject (2)/corridor" is names[2], so k
    // is 3.
    if (n != names[k - 1]) continue;
    if (!CostumeController::instance) eng::missing("no costume state");
    CostumeController::instance->wears(k) = true;
    CostumeController::instance->costumeOf(k) = CorridorState::current().costume;
  }
}

}  // namespace game
