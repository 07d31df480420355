#pragma once
// What the platform reports each frame: one pointer (mouse or the first touch), the back key,
// and the screen settings the game asks for.
#include "engine/core/Math.h"

namespace eng {

struct Input {
  Vec2 pointer;           // canvas pixels, origin top-left
  bool pointerDown = false;  // went down this frame
  bool pointerHeld = false;
  bool pointerUp = false;    // went up this frame
  bool backPressed = false;  // pressed-down edge of Back / Escape this frame

  // The platform calls these between frames; the world clears the edges after each frame.
  void press(Vec2 p) { pointer = p; pointerDown = true; pointerHeld = true; }
  void move(Vec2 p) { pointer = p; }
  void release(Vec2 p) { pointer = p; pointerUp = true; pointerHeld = false; }
  void back() { backPressed = true; }
  void clearEdges() { pointerDown = pointerUp = backPressed = false; }
};

struct Screen {
  int width = 1440, height = 720;
  bool fullScreen = false;
  bool multiTouch = true;
  void setResolution(int w, int h, bool full) { width = w; height = h; fullScreen = full; }
};

// The canvas: 1440 x 720 pixels, 72 pixels per world unit, world origin at its centre, y up.
constexpr float kCanvasW = 1440.f, kCanvasH = 720.f, kPixelsPerUnit = 72.f;
inline Vec2 screenToWorld(Vec2 s) {
  return {(s.x - kCanvasW / 2) / kPixelsPerUnit, (kCanvasH / 2 - s.y) / kPixelsPerUnit};
}
inline Vec2 worldToScreen(Vec2 w) {
  return {w.x * kPixelsPerUnit + kCanvasW / 2, kCanvasH / 2 - w.y * kPixelsPerUnit};
}

}  // namespace eng
