#pragma once
// Pointer events for the scene, run each frame before physics and update():
// - Overlays (highest order first) get first refusal of every press and release.
// - Otherwise the press goes to the topmost object under the pointer that takes hits: active
//   in the hierarchy, with an enabled Image whose raycastTarget is on and whose turned rect
//   holds the point. Drawing order is hierarchy order across the loaded scenes (a later
//   sibling on top), so objects are tested in reverse; anything else is passed through.
// - Click: press and release over the same Button (the nearest enabled one at or above the
//   hit object), or released within the slip distance of the press however long it was
//   held. The control becomes the selected control, then its bindings run. A button that is
//   not interactable still takes the hit but calls nothing.
// - Drag: the nearest object at or above the pressed one with a component whose
//   handlesDrag() is true. Once the pointer has moved more than 10 px from the press, all
//   such components of that object get onBeginDrag and onDrag on that move, onDrag on each
//   later move and onEndDrag on release; a drag that began cancels the click.
// - A press while a press is under way (another finger took over, see Fingers in Input.h)
//   ends the older press without a click; a drag under way ends where it is.
// Only one pointer exists here: multi-touch off is the only mode the game uses, and the
// platform maps its fingers onto the one pointer of Input.
#include <string>

#include "engine/core/World.h"

namespace eng {

class Button;

class EventSystem : public System {
 public:
  // How far a finger may slip and still tap; beyond it a press on something draggable drags.
  static constexpr float kDragThresholdPx = 10.f;
  explicit EventSystem(World& world) : world_(world) {}

  // The event system of the current world; nullptr when there is none.
  static EventSystem* current();
  // The name of the selected control of the current world, "" when none is selected (what a
  // room's button dispatch compares).
  static std::string selectedControlName();

  GameObject* selectedObject() const { return selected_.get(); }
  std::string selectedName() const;

  // The topmost object taking hits at a canvas point, or nullptr.
  GameObject* hitTest(Vec2 canvasPx) const;
  GameObject* pressedObject() const { return pressed_.get(); }
  bool dragging() const { return dragging_; }

  // A click on a control without the pointer: select it, then run its button (if it is
  // interactable).
  void click(GameObject& control);

  void beforeUpdate() override;

 private:
  void press(Vec2 p);
  void move(Vec2 p);
  void release(Vec2 p);
  void cancel();
  bool offerToOverlays(Vec2 p, bool down);
  template <class Fn>
  void toDragTarget(const char* where, Fn fn);

  World& world_;
  Ref<GameObject> selected_;
  Ref<GameObject> pressed_;
  Ref<Button> pressedButton_;
  Ref<GameObject> dragTarget_;
  bool pressing_ = false;
  bool dragging_ = false;
  Vec2 pressAt_, last_;
};

// The nearest enabled Button at or above an object (what a press on it would click).
Button* buttonAtOrAbove(GameObject* obj);

}  // namespace eng
