/*
 * Turns pointer input into strokes, polled on each update. A press makes CreateLine copy the
 * template and restart the point list; while the finger is held, UpdateLine adds each point to
 * both the list and the renderer. The list's last entry is what the next step is measured from.
 */
#include "game/actors/DrawLine.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"

namespace game {

void DrawLine::fields(eng::Fields& f) {
  f.field("lineTemplate", lineTemplate);
  f.field("currentLine", currentLine);
  f.field("lineRenderer", lineRenderer);
  f.field("parentObj", parentObj);
  f.op("chooseChalk", [this](const std::string& colour) { chooseChalk(colour); });
}

eng::Vec2 DrawLine::finger() const { return eng::Camera::main().screenToWorld(world().input().pointer).xy(); }

void DrawLine::update() {
  const eng::Input& in = world().input();
  if (in.pointerDown) CreateLine();
  if (in.pointerHeld) {
    eng::Vec2 p = finger();
    // Before the first press there is no stroke to extend.
    eng::Vec2 last = eng::at(fingerPosition, static_cast<long>(fingerPosition.size()) - 1);
    // From a last point at (1, 1), a finger at (1.05, 1) adds nothing and one at (1.2, 1) adds a
    // point.
    if ((p - last).length() > kMinStep) UpdateLine(p);
  }
}

void DrawLine::CreateLine() {
  eng::GameObject& stroke = world().instantiate(*lineTemplate, {0, 0, 0});
  currentLine = &stroke;
  lineRenderer = &stroke.req<eng::LineRenderer>();
  if (chosen_) lineRenderer->color = chalk_;
  fingerPosition.clear();
  eng::Vec2 p = finger();
  // Entered twice to fill both ends of the two-point line; a tap leaves them on the same spot.
  fingerPosition.push_back(p);
  fingerPosition.push_back(p);
  lineRenderer->setPosition(0, {fingerPosition[0].x, fingerPosition[0].y, 0});
  lineRenderer->setPosition(1, {fingerPosition[1].x, fingerPosition[1].y, 0});
  stroke.setParent(&*parentObj, true);
}

void DrawLine::chooseChalk(const std::string& colour) {
  chalk_ = eng::Assets::parseColor(colour);
  chosen_ = true;
}

void DrawLine::UpdateLine(eng::Vec2 newFingerPos) {
  fingerPosition.push_back(newFingerPos);
  // The count grows first so that the new last index exists: going from 2 points to 3, index 2 is
  // written.
  lineRenderer->setPositionCount(lineRenderer->positionCount() + 1);
  lineRenderer->setPosition(lineRenderer->positionCount() - 1, {newFingerPos.x, newFingerPos.y, 0});
}

}  // namespace game
