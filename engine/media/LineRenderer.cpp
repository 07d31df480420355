/*
 * Keeps a polyline as a flat float array and hands it to the canvas as a stroke in screen pixels.
 * Scene data fills the array and the count separately, so they may disagree: readers tolerate
 * that, and the setters bring the two into line. Reading a point goes from the array through the
 * object's transform, if the points are local, and then through the main camera. The draw step
 * registered at the bottom connects the component type to the painter.
 */
#include "engine/media/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"

namespace eng {

void LineRenderer::fields(Fields& f) {
  f.field("positions", xyz_);
  f.field("positionCount", count_);
  f.field("width", width);
  f.field("color", color);
  f.field("useWorldSpace", useWorldSpace);
  f.field("grain", grain);
}

int LineRenderer::positionCount() const {
  // Integer division leaves out an incomplete triple: 7 floats make 2 points.
  if (count_ == -1) return static_cast<int>(xyz_.size() / 3);
  return count_ > 0 ? count_ : 0;
}

void LineRenderer::settle() {
  xyz_.resize(static_cast<size_t>(positionCount()) * 3);
  count_ = positionCount();
}

void LineRenderer::setPositionCount(int n) {
  // Cutting counts as a rewrite, because growing back to the old count could otherwise pass for
  // the same line with different points.
  if (n < positionCount()) ++rewrites_;
  count_ = n > 0 ? n : 0;
  settle();
}

void LineRenderer::setPositions(const std::vector<Vec3>& pts) {
  ++rewrites_;
  xyz_.clear();
  for (const Vec3& p : pts) xyz_.insert(xyz_.end(), {p.x, p.y, p.z});
  count_ = static_cast<int>(pts.size());
}

void LineRenderer::check(int i) const {
  if (i < 0 || i >= positionCount())
    missing("line point " + std::to_string(i) + " of " + std::to_string(positionCount()) + " on \"" +
            gameObject().name + "\"");
}

void LineRenderer::setPosition(int i, Vec3 p) {
  check(i);
  settle();
  // Moving the last point is part of growing a stroke, so it leaves the stamp's rewrite count
  // alone. In a line of 5 points, index 4 is exempt and 0 to 3 are not.
  if (i != positionCount() - 1) ++rewrites_;
  size_t k = static_cast<size_t>(i) * 3;
  xyz_[k] = p.x;
  xyz_[k + 1] = p.y;
  xyz_[k + 2] = p.z;
}

// Points that scene data counted but did not give are at (0, 0, 0).
Vec3 LineRenderer::position(int i) const {
  check(i);
  size_t k = static_cast<size_t>(i) * 3;
  if (k + 2 >= xyz_.size()) return {0, 0, 0};
  return {xyz_[k], xyz_[k + 1], xyz_[k + 2]};
}

std::vector<Vec3> LineRenderer::points() const {
  std::vector<Vec3> out;
  out.reserve(static_cast<size_t>(positionCount()));
  for (int i = 0; i < positionCount(); ++i) out.push_back(position(i));
  return out;
}

Vec3 LineRenderer::worldPosition(int i) const {
  Vec3 p = position(i);
  return useWorldSpace ? p : gameObject().toWorld(p);
}

Vec2 LineRenderer::strokePoint(int i) const { return Camera::main().worldToScreen(worldPosition(i)); }
float LineRenderer::strokeWidthPx() const { return width * Camera::main().pixelsPerUnit(); }

StrokeStamp LineRenderer::strokeStamp() const {
  StrokeStamp s;
  s.rewrites = rewrites_;
  s.width = width;
  s.grain = grain;
  s.color = color;
  s.local = !useWorldSpace;
  // Only local points move with the object, so a world-space line leaves the transform out and its
  // stamp stays the same when the object moves.
  if (s.local) {
    s.at = gameObject().position();
    s.turn = gameObject().rotationZ();
    s.scale = gameObject().lossyScale();
  }
  return s;
}

namespace {

void drawLine(Component& c, Painter& p, Color tint) {
  auto& l = static_cast<LineRenderer&>(c);
  static std::vector<Vec2> pts;  // kept to save an allocation a line a frame (drawing is on one thread)
  pts.clear();
  for (int i = 0; i < l.positionCount(); ++i) pts.push_back(l.strokePoint(i));
  p.stroke(pts, l.strokeWidthPx(), l.color * tint, l.grain);
}

const StrokeSource* lineStroke(Component& c) { return &static_cast<LineRenderer&>(c); }

const bool kRegistered = registerDrawStep(LineRenderer::kType, [] {
  DrawStep d;
  d.stage = DrawStep::Stage::Lines;
  d.draw = drawLine;
  d.stroke = lineStroke;
  return d;
}());

}  // namespace

}  // namespace eng
