#include "engine/ui/Camera.h"

#include <cmath>

namespace eng {

const Camera& Camera::main() {
  static const Camera cam;
  return cam;
}

// Worked in double, and canvas points are snapped to a 1/1024-pixel grid: a world point in
// float carries less than that of error for anything within 100 units of the centre, so a
// pixel position (or any point on that grid) survives the round trip exactly.
Vec3 Camera::screenToWorld(Vec2 px) const {
  double ppu = pixelsPerUnit();
  return {static_cast<float>((px.x - width() / 2.0) / ppu), static_cast<float>((height() / 2.0 - px.y) / ppu), 0.f};
}

Vec2 Camera::worldToScreen(Vec3 w) const {
  double ppu = pixelsPerUnit();
  auto snap = [](double v) { return static_cast<float>(std::round(v * 1024.0) / 1024.0); };
  return {snap(w.x * ppu + width() / 2.0), snap(height() / 2.0 - w.y * ppu)};
}

}  // namespace eng
