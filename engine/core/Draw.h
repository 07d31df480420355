#pragma once
// Drawable component types register their draw step here, once, from their own source file;
// the canvas walks the scene and calls each component's step with a Painter, so it draws
// pictures, texts and lines without knowing any component type.
//
// Per object the canvas calls, among its live components: the shading steps (a pressed
// button darkens its object and children), then stage by stage (pictures, texts, lines and
// particles), in component order within a stage, each enabled component's draw step.
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"

namespace eng {

class Component;
class GameObject;

// Drawing onto the canvas, in canvas pixels (origin top-left, y down).
class Painter {
 public:
  virtual ~Painter() = default;
  // A picture centred on c, w x h pixels, turned deg (counter-clockwise), mirrored, cropped to
  // `fill` from its left, tinted; radiusPx: the corners of a rounded rectangle at that size.
  virtual void picture(const Sprite& s, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill,
                       Color tint, float radiusPx) = 0;
  // A text on a rect centred on c, rectW pixels wide (0: one line per line break), aligned
  // 0 left, 1 centre, 2 right, turned deg.
  virtual void text(const std::string& s, Vec2 c, float rectW, int sizePx, bool bold, int align, float deg,
                    Color color) = 0;
  // A thick stroke through points, soft-edged with round joins; grain as LineRenderer's.
  virtual void stroke(const std::vector<Vec2>& pts, float widthPx, Color c, float grain) = 0;
  // The picture's own pixel size.
  virtual Vec2 rasterSize(const Sprite& s) = 0;
};

// What tells whether a drawing of a line's points still holds: while it compares equal and
// the line's earlier points did not change, only points added at the end need drawing.
struct StrokeStamp {
  unsigned rewrites = 0;
  float width = 0, grain = 0;
  Color color;
  bool local = false;  // points kept in the object's own space: its place counts too
  Vec3 at;
  float turn = 0;
  Vec2 scale;
  bool operator==(const StrokeStamp& o) const {
    return rewrites == o.rewrites && width == o.width && grain == o.grain && color == o.color && local == o.local &&
           (!local || (at == o.at && turn == o.turn && scale == o.scale));
  }
};

// A line as the canvas reads it to keep strokes drawn in a layer of their own.
class StrokeSource {
 public:
  virtual ~StrokeSource() = default;
  virtual int strokeCount() const = 0;
  virtual Vec2 strokePoint(int i) const = 0;  // canvas pixels
  virtual float strokeWidthPx() const = 0;
  virtual Color strokeColor() const = 0;
  virtual float strokeGrain() const = 0;
  virtual StrokeStamp strokeStamp() const = 0;
};

struct DrawStep {
  enum class Stage { Pictures, Texts, Lines };
  Stage stage = Stage::Pictures;
  // Only the first live component of the type on an object draws.
  bool firstOnly = false;
  void (*draw)(Component&, Painter&, Color tint) = nullptr;
  // Shades what the object and its children draw.
  Color (*shade)(Component&, Color tint) = nullptr;
  // A line that may be kept drawn in a layer (strokes a finger leaves).
  const StrokeSource* (*stroke)(Component&) = nullptr;
  // Pictures worth decoding before the component's first frame.
  void (*pictures)(Component&, std::vector<Sprite>&) = nullptr;
};

// Registers the step for a type name (Component::typeName()); the last registration holds.
// Returns true, so that a source file can register from a static initialiser.
bool registerDrawStep(const char* type, DrawStep step);
// The step of a type; nullptr for types that draw nothing.
const DrawStep* drawStepOf(const char* type);

// The rect strokes under an object are meant to go in, in canvas pixels: its centre and half
// its larger side; false when the object has no rect (or nothing registered how to tell).
using StrokeFrame = bool (*)(const GameObject&, Vec2& centre, float& halfSide);
bool registerStrokeFrame(StrokeFrame f);
bool strokeFrame(const GameObject& parent, Vec2& centre, float& halfSide);

}  // namespace eng
