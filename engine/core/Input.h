#pragma once
// What the platform reports each frame: one pointer (mouse or a touch), the back key, and the
// screen settings the game asks for.
#include <cstdint>
#include <optional>

#include "engine/core/Math.h"

namespace eng {

struct Input {
  Vec2 pointer;              // canvas pixels, origin top-left
  bool pointerDown = false;  // went down this frame
  bool pointerHeld = false;
  bool pointerUp = false;    // went up this frame
  bool backPressed = false;  // pressed-down edge of Back / Escape this frame

  // The platform calls these between frames; the world clears the edges after each frame.
  void press(Vec2 p) {
    pointer = p;
    pointerDown = true;
    pointerHeld = true;
  }
  void move(Vec2 p) { pointer = p; }
  void release(Vec2 p) {
    pointer = p;
    pointerUp = true;
    pointerHeld = false;
  }
  void back() { backPressed = true; }
  void clearEdges() { pointerDown = pointerUp = backPressed = false; }
};

// One step of the pointer, as the platform hands it to the game between frames.
struct PointerStep {
  enum class Kind { Press, Move, Release } kind;
  Vec2 at;
  void applyTo(Input& in) const {
    if (kind == Kind::Press)
      in.press(at);
    else if (kind == Kind::Move)
      in.move(at);
    else
      in.release(at);
  }
};

// Many fingers, one pointer. Multi-touch stays off, yet a child often rests one hand on the
// screen while tapping with the other: the newest finger down becomes the pointer (its press
// ends the older one's press without a click, see EventSystem), and a finger that is no
// longer the pointer is ignored until it lifts. The mouse is one more finger.
class Fingers {
 public:
  static constexpr int64_t kMouse = -1;
  PointerStep down(int64_t id, Vec2 p) {
    held_ = true;
    id_ = id;
    return {PointerStep::Kind::Press, p};
  }
  std::optional<PointerStep> move(int64_t id, Vec2 p) const {
    if (!isPointer(id)) return std::nullopt;
    return PointerStep{PointerStep::Kind::Move, p};
  }
  std::optional<PointerStep> up(int64_t id, Vec2 p) {
    if (!isPointer(id)) return std::nullopt;
    held_ = false;
    return PointerStep{PointerStep::Kind::Release, p};
  }
  // Whether that finger is down and is the pointer now.
  bool isPointer(int64_t id) const { return held_ && id_ == id; }

 private:
  bool held_ = false;
  int64_t id_ = 0;
};

struct Screen {
  int width = 1440, height = 720;
  bool fullScreen = false;
  bool multiTouch = true;
  void setResolution(int w, int h, bool full) {
    width = w;
    height = h;
    fullScreen = full;
  }
};

// The canvas: 1440 x 720 pixels, 72 pixels per world unit, world origin at its centre, y up.
constexpr float kCanvasW = 1440.f, kCanvasH = 720.f, kPixelsPerUnit = 72.f;
inline Vec2 screenToWorld(Vec2 s) {
  return {(s.x - kCanvasW / 2) / kPixelsPerUnit, (kCanvasH / 2 - s.y) / kPixelsPerUnit};
}
inline Vec2 worldToScreen(Vec2 w) { return {w.x * kPixelsPerUnit + kCanvasW / 2, kCanvasH / 2 - w.y * kPixelsPerUnit}; }

}  // namespace eng
