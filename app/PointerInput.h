#pragma once
// The pointer of a window or a web page: SDL's mouse and finger events turned into the game's
// one pointer, in canvas pixels. Each finger is told apart by its id; the game keeps
// multi-touch off, so the newest finger down is followed and the others are ignored until
// they lift (eng::Fingers): a resting hand never blocks the tapping one. The mouse is one more
// finger. A press and a release arriving between two game frames still reach the game as two
// frames, like a real finger.
#include <cstdint>
#include <deque>
#include <optional>

#include "engine/core/Input.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace app {

class PointerInput {
 public:
  // Follows the window's size and the renderer's logical size (call before handling events).
  void fit(SDL_Window* window, SDL_Renderer* renderer);
  // Takes a mouse or finger event; false for any other event.
  bool handle(const SDL_Event& e);
  // Hands the game everything up to the second edge; the rest waits for the next frame.
  void feed(eng::Input& in);

 private:
  void push(const std::optional<eng::PointerStep>& s) {
    if (s) queue_.push_back(*s);
  }
  eng::Vec2 mouse(int x, int y) const;
  eng::Vec2 finger(float nx, float ny) const;

  std::deque<eng::PointerStep> queue_;
  eng::Fingers fingers_;
  // The canvas keeps its 1440 x 720 shape inside the window, centred, bars around it. When the
  // renderer has a logical size, SDL itself already reports mouse points in canvas pixels and
  // finger points normalised over the canvas; otherwise both are mapped here.
  bool sdlMaps_ = false;
  float winW_ = 1, winH_ = 1, scale_ = 1, offX_ = 0, offY_ = 0;
};

}  // namespace app
