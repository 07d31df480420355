#pragma once
// Things drawn over the scene by engine services (ad cards, the consent dialog, toasts): a
// plain draw list in canvas pixels, and first refusal of pointer presses.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

struct DrawCmd {
  enum class Kind { Rect, RoundRect, Text, Emoji } kind = Kind::Rect;
  float x = 0, y = 0, w = 0, h = 0;  // canvas pixels, origin top-left
  Color color;
  float radius = 0;     // RoundRect
  std::string text;     // Text (centred in the rect) and Emoji
  float textSize = 24;  // pixels
};

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void draw(std::vector<DrawCmd>& out) = 0;
  // What it would draw when it next shows, while it is hidden (nothing: not known ahead), so
  // that its pictures and texts are made before the tap that opens it.
  virtual void drawAhead(std::vector<DrawCmd>& /*out*/) {}
  // A press and a release at a canvas point; true when the overlay took it (the scene gets
  // nothing then). Full-screen cards take every press while they show.
  virtual bool pointer(Vec2 canvasPx, bool down) = 0;
  virtual int order() const { return 0; }  // higher is drawn later and asked first
};

}  // namespace eng
