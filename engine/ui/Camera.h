#pragma once
// The main camera: orthographic, looking at the 1440 x 720 canvas, 72 pixels per world unit,
// world origin at the canvas centre, y up. One exists without any scene data; every room
// uses the same view, so it has no settings to change.
#include "engine/core/Math.h"

namespace eng {

class Camera {
 public:
  static const Camera& main();

  float width() const { return 1440.f; }  // canvas pixels
  float height() const { return 720.f; }
  float pixelsPerUnit() const { return 72.f; }
  // Half the view's height in world units (5).
  float orthographicSize() const { return height() / 2 / pixelsPerUnit(); }

  // A canvas point (pixels, origin top-left) as a world point on the z = 0 plane.
  Vec3 screenToWorld(Vec2 px) const;
  // A world point as canvas pixels (to 1/1024 px); z is ignored. Canvas points round trip
  // through screenToWorld exactly.
  Vec2 worldToScreen(Vec3 world) const;
  Vec2 worldToScreen(Vec2 world) const { return worldToScreen(Vec3{world.x, world.y, 0}); }
};

}  // namespace eng
