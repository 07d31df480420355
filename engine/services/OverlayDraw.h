#pragma once
// Small helpers the service overlays (ad cards, the consent dialog, toasts) share: a canvas
// rectangle with hit testing, and draw-list shorthands.
#include <string>
#include <vector>

#include "engine/core/Overlay.h"

namespace eng::services {

struct PxRect {
  float x = 0, y = 0, w = 0, h = 0;  // canvas pixels, origin top-left
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
  Vec2 centre() const { return {x + w / 2, y + h / 2}; }
  bool operator==(const PxRect&) const = default;
};

// "#rrggbb" or "#rrggbbaa"; white for anything else.
Color hexColor(const char* hex);

void addRect(std::vector<DrawCmd>& out, PxRect r, Color c);
void addRound(std::vector<DrawCmd>& out, PxRect r, Color c, float radius);
void addText(std::vector<DrawCmd>& out, PxRect r, const std::string& text, float size, Color c);
void addEmoji(std::vector<DrawCmd>& out, PxRect r, const std::string& emoji);
// A circle with a cross in it: the close control of full-screen cards.
void addCloseControl(std::vector<DrawCmd>& out, PxRect r);

// A press and its release on the same target count as one tap: remembers where the press
// went so the release can be matched against it.
class TapTracker {
 public:
  void press(int target) { pressed_ = target; }
  // The target tapped, or -1 when the release is somewhere else or no press was taken.
  int release(int target) {
    int t = pressed_ == target ? target : -1;
    pressed_ = -1;
    return t;
  }
  bool pressing() const { return pressed_ >= 0; }
  void reset() { pressed_ = -1; }

 private:
  int pressed_ = -1;
};

}  // namespace eng::services
