/*
 * Turns the frame's pointer state into clicks, selection and drags. beforeUpdate() feeds press(),
 * move() and release() in that order, and press() records what the later steps work on: the
 * pressed object, its button and the drag target. These are held as Refs because handlers may
 * remove objects between frames. A press ends in a click or a drag, not both, since move() forgets
 * the button once a drag begins. Overlays are asked before the scene on press and release.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"

namespace eng {

namespace {

// Goes depth first, children before their parent and last child first, the reverse of drawing
// order. An inactive object hides its whole subtree, but a child is tested even where it sticks
// out of its parent's rect.
GameObject* hitIn(GameObject& o, Vec2 wp) {
  if (!o.activeSelf()) return nullptr;
  const auto& kids = o.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (GameObject* h = hitIn(**it, wp)) return h;
  Image* img = o.get<Image>();
  if (img && img->enabled() && img->raycastTarget() && worldRect(o, &img->sprite()).contains(wp)) return &o;
  return nullptr;
}

GameObject* dragTargetAtOrAbove(GameObject* obj) {
  for (GameObject* o = obj; o; o = o->parent())
    for (auto& c : o->components())
      if (c->alive() && c->enabled() && c->handlesDrag()) return o;
  return nullptr;
}

}  // namespace

// A disabled Button is passed over in favour of one further up. A non-interactable one is still
// returned, so it can take the hit. Null gives null.
Button* buttonAtOrAbove(GameObject* obj) {
  for (GameObject* o = obj; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* b = dynamic_cast<Button*>(c.get()); b && b->alive() && b->enabled()) return b;
  return nullptr;
}

EventSystem* EventSystem::current() {
  World* w = World::current();
  return w ? w->system<EventSystem>() : nullptr;
}

std::string EventSystem::selectedControlName() {
  EventSystem* es = current();
  return es ? es->selectedName() : std::string();
}

std::string EventSystem::selectedName() const {
  GameObject* o = selected_.get();
  return o ? o->name : std::string();
}

GameObject* EventSystem::hitTest(Vec2 canvasPx) const {
  Vec2 wp = Camera::main().screenToWorld(canvasPx).xy();
  const auto& scenes = world_.scenes();
  for (auto s = scenes.rbegin(); s != scenes.rend(); ++s) {
    const auto& roots = (*s)->roots();
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
      if (GameObject* h = hitIn(**r, wp)) return h;
  }
  return nullptr;
}

void EventSystem::click(GameObject& control) {
  Button* b = control.get<Button>();
  // Returns before selecting, so clicking an unusable button leaves the selection as it was. A
  // control without a Button is still selected.
  if (b && !b->interactable()) return;
  // Must come before invoke(): handlers may ask selectedControlName() which control was clicked.
  selected_ = &control;
  if (b) b->invoke();
}

void EventSystem::beforeUpdate() {
  Input& in = world_.input();
  if (in.pointerDown) {
    // A press while pressing: another finger took over, or a release never came. Either way
    // the older press ends without a click, so a resting hand never blocks the tapping one.
    if (pressing_) cancel();
    press(in.pointer);
  }
  // press() sets last_ to the pointer, so the frame of the press makes no move. Down comes before
  // up, so a tap that fits in one frame still clicks.
  if (pressing_ && !(in.pointer == last_)) move(in.pointer);
  if (in.pointerUp) release(in.pointer);
}

bool EventSystem::offerToOverlays(Vec2 p, bool down) {
  // A copy, as handlers may change the world's list during the loop. The stable sort keeps
  // overlays of equal order in their listed order.
  std::vector<Overlay*> list = world_.overlays();
  std::stable_sort(list.begin(), list.end(), [](Overlay* a, Overlay* b) { return a->order() > b->order(); });
  for (Overlay* o : list) {
    // An earlier overlay's handler may have removed a later one.
    const auto& live = world_.overlays();
    if (std::find(live.begin(), live.end(), o) == live.end()) continue;
    bool taken = false;
    World::guard("overlay pointer", [&] { taken = o->pointer(p, down); });
    if (taken) return true;
  }
  return false;
}

void EventSystem::press(Vec2 p) {
  pressing_ = true;
  dragging_ = false;
  pressAt_ = last_ = p;
  pressed_.reset();
  pressedButton_.reset();
  dragTarget_.reset();
  // An overlay that takes the press leaves pressing_ on with no targets, so the scene sees neither
  // click nor drag, and the selection stays.
  if (offerToOverlays(p, true)) return;
  GameObject* hit = hitTest(p);
  pressed_ = hit;
  Button* b = buttonAtOrAbove(hit);
  pressedButton_ = b;
  // Pressing anything but a usable control drops the selection.
  selected_ = b && b->interactable() ? &b->gameObject() : nullptr;
  if (b && b->interactable()) b->pressed_ = true;
  dragTarget_ = dragTargetAtOrAbove(hit);
}

template <class Fn>
void EventSystem::toDragTarget(const char* where, Fn fn) {
  GameObject* t = dragTarget_.get();
  if (!t) return;
  // Receivers are collected first, since a handler may add or remove components. Each Ref is
  // checked again just before its call.
  std::vector<Ref<Component>> receivers;
  for (auto& c : t->components())
    if (c->alive() && c->handlesDrag() && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
  for (auto& r : receivers)
    if (Component* c = r.get()) World::guard(where, [&] { fn(*c); });
}

void EventSystem::move(Vec2 p) {
  last_ = p;
  PointerEvent ev{p, pressAt_, 0};
  if (!dragging_) {
    // The limit itself still taps: a slip of (6, 8) is exactly 10 px and does not drag, (6, 9) is
    // about 10.8 and does. With nothing draggable the press stays a possible click however far it
    // moves.
    if (!dragTarget_ || (p - pressAt_).length() <= kDragThresholdPx) return;
    dragging_ = true;
    if (Button* b = pressedButton_.get()) b->pressed_ = false;
    pressedButton_.reset();  // the drag cancels the click
    // The move that starts the drag falls through to onDrag below, so receivers get both calls
    // with the same event.
    toDragTarget("onBeginDrag", [&](Component& c) { c.onBeginDrag(ev); });
  }
  toDragTarget("onDrag", [&](Component& c) { c.onDrag(ev); });
}

void EventSystem::cancel() {
  pressing_ = false;
  if (Button* b = pressedButton_.get()) b->pressed_ = false;
  pressedButton_.reset();
  if (dragging_) {
    // What was being dragged is let go where it is.
    dragging_ = false;
    PointerEvent ev{last_, pressAt_, 0};
    toDragTarget("onEndDrag", [&](Component& c) { c.onEndDrag(ev); });
  }
  dragTarget_.reset();
  pressed_.reset();
}

void EventSystem::release(Vec2 p) {
  bool wasPressing = pressing_;
  pressing_ = false;
  last_ = p;
  Button* pressedButton = pressedButton_.get();
  if (pressedButton) pressedButton->pressed_ = false;
  pressedButton_.reset();
  bool taken = offerToOverlays(p, false);
  // A drag under way gets its onEndDrag even when an overlay took the release; only the click
  // depends on taken.
  if (dragging_) {
    dragging_ = false;
    PointerEvent ev{p, pressAt_, 0};
    toDragTarget("onEndDrag", [&](Component& c) { c.onEndDrag(ev); });
  } else if (wasPressing && !taken && pressedButton && pressedButton->isActiveAndEnabled() &&
             (buttonAtOrAbove(hitTest(p)) == pressedButton || (p - pressAt_).length() <= kDragThresholdPx)) {
    // A finger that slipped a little, even off the control's edge, still taps it.
    click(pressedButton->gameObject());
  }
  dragTarget_.reset();
  pressed_.reset();
}

}  // namespace eng
