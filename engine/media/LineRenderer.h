#pragma once
// A stroke: a polyline of points drawn with a width and a colour. The points sit in one
// contiguous array so many long strokes stay cheap to grow and to draw.
//
// Scene data: {"type": "LineRenderer", "positionCount": 2, "positions": [x, y, z, x, y, z],
//              "width": 0.1, "color": "#000000", "useWorldSpace": true, "grain": 0}
// "grain" (0..1) takes that much of the stroke's cover away in a fixed, paper-like pattern of
// flecks: chalk on a board, crayon on paper. 0 draws the stroke solid.
// A "positionCount" different from the number of triples pads with (0, 0, 0) or cuts the list;
// without one, the line has as many points as triples (the count dumps as -1 until code sets
// the points).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Draw.h"

namespace eng {

class LineRenderer : public Component, public StrokeSource {
  LS_COMPONENT(LineRenderer)
 public:
  float width = 0.1f;  // world units
  Color color{0, 0, 0, 1};
  bool useWorldSpace = true;  // false: points are in the object's local space
  float grain = 0;

  void fields(Fields& f) override;

  // Keeps the existing points; new ones start at (0, 0, 0). Negative counts as 0.
  void setPositionCount(int n);
  int positionCount() const;
  // Both throw Missing outside [0, positionCount).
  void setPosition(int i, Vec3 p);
  Vec3 position(int i) const;
  void setPositions(const std::vector<Vec3>& pts);
  std::vector<Vec3> points() const;
  // Point i in world space, whichever space the points are kept in.
  Vec3 worldPosition(int i) const;
  // Changes with every change of the points except the two a growing stroke makes: points
  // added at the end and the last point moved. While it stays, every point but the last is
  // as it was, so a drawing of them can be kept and only the new part drawn on top.
  unsigned rewrites() const { return rewrites_; }

  // As the canvas reads the line (canvas pixels).
  int strokeCount() const override { return positionCount(); }
  Vec2 strokePoint(int i) const override;
  float strokeWidthPx() const override;
  Color strokeColor() const override { return color; }
  float strokeGrain() const override { return grain; }
  StrokeStamp strokeStamp() const override;

 private:
  void settle();  // xyz_ holds exactly positionCount points
  void check(int i) const;
  std::vector<float> xyz_;  // x, y, z per point, as scene data writes them
  int count_ = -1;          // -1: as many points as triples
  unsigned rewrites_ = 0;
};

}  // namespace eng
