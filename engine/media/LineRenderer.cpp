#include "engine/media/LineRenderer.h"

#include "engine/core/GameObject.h"

namespace eng {

void LineRenderer::fields(Fields& f) {
  // Points travel as flat x, y, z triples; the count, when scene data gives it, decides.
  std::vector<float> flat;
  flat.reserve(points_.size() * 3);
  for (auto& p : points_) flat.insert(flat.end(), {p.x, p.y, p.z});
  const int before = positionCount();
  int count = before;
  f.field("positions", flat);
  f.field("positionCount", count);
  f.field("width", width);
  f.field("color", color);
  f.field("useWorldSpace", useWorldSpace);
  points_.resize(flat.size() / 3);
  for (size_t i = 0; i < points_.size(); ++i) points_[i] = {flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
  if (count != before) setPositionCount(count);
}

void LineRenderer::setPositionCount(int n) { points_.resize(n > 0 ? static_cast<size_t>(n) : 0); }

void LineRenderer::setPosition(int i, Vec3 p) {
  if (i < 0 || i >= positionCount())
    missing("line point " + std::to_string(i) + " of " + std::to_string(positionCount()) + " on \"" +
            gameObject().name + "\"");
  points_[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::position(int i) const {
  if (i < 0 || i >= positionCount())
    missing("line point " + std::to_string(i) + " of " + std::to_string(positionCount()) + " on \"" +
            gameObject().name + "\"");
  return points_[static_cast<size_t>(i)];
}

Vec3 LineRenderer::worldPosition(int i) const {
  Vec3 p = position(i);
  return useWorldSpace ? p : gameObject().toWorld(p);
}

}  // namespace eng
