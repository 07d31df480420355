#pragma once
// The pointer of a window or a web page: SDL's mouse and finger events turned into the game's
// one pointer, in canvas pixels. Each finger is told apart by its id; the game keeps
// multi-touch off, so the first finger down is followed until it lifts and the others are
// ignored. A press and a release arriving between two game frames still reach the game as
// two frames, like a real finger.
#include <cstdint>
#include <deque>

#include "engine/core/Math.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace eng {
struct Input;
}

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
  enum class Kind { Press, Move, Release };
  struct Ev {
    Kind kind;
    eng::Vec2 p;
  };
  eng::Vec2 mouse(int x, int y) const;
  eng::Vec2 finger(float nx, float ny) const;

  std::deque<Ev> queue_;
  // The canvas keeps its 1440 x 720 shape inside the window, centred, bars around it. When the
  // renderer has a logical size, SDL itself already reports mouse points in canvas pixels and
  // finger points normalised over the canvas; otherwise both are mapped here.
  bool sdlMaps_ = false;
  float winW_ = 1, winH_ = 1, scale_ = 1, offX_ = 0, offY_ = 0;
  int64_t finger_ = 0;
  bool fingerDown_ = false, mouseDown_ = false;
};

}  // namespace app
