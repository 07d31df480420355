/*
 * Turns SDL mouse and finger events into one stream of pointer events in canvas pixels. fit()
 * works out the scale and the bars that mouse() and finger() use, handle() queues what it accepts,
 * and feed() passes the queue on to the game's input. The flags mouseDown_ and fingerDown_ shut
 * each other out, so a press and its release come from the same device.
 */
#include "app/PointerInput.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/platform/Canvas.h"

namespace app {

void PointerInput::fit(SDL_Window* win, SDL_Renderer* r) {
  int lw = 0, lh = 0, w = 0, h = 0;
  if (r) SDL_RenderGetLogicalSize(r, &lw, &lh);
  sdlMaps_ = lw > 0 && lh > 0;
  SDL_GetWindowSize(win, &w, &h);
  // At least 1, so that scale_ is not zero when mouse() and finger() divide by it.
  winW_ = static_cast<float>(std::max(w, 1));
  winH_ = static_cast<float>(std::max(h, 1));
  // The tighter side sets the scale: a 1440 x 900 window gives min(1, 1.25) = 1 and bars of 90
  // pixels, so window y 90 is canvas y 0.
  scale_ = std::min(winW_ / eng::kCanvasW, winH_ / eng::kCanvasH);
  offX_ = (winW_ - eng::kCanvasW * scale_) / 2;
  offY_ = (winH_ - eng::kCanvasH * scale_) / 2;
}

eng::Vec2 PointerInput::mouse(int x, int y) const {
  if (sdlMaps_) return {static_cast<float>(x), static_cast<float>(y)};
  return {(static_cast<float>(x) - offX_) / scale_, (static_cast<float>(y) - offY_) / scale_};
}

eng::Vec2 PointerInput::finger(float nx, float ny) const {
  if (sdlMaps_) return {nx * eng::kCanvasW, ny * eng::kCanvasH};
  return {(nx * winW_ - offX_) / scale_, (ny * winH_ - offY_) / scale_};
}

bool PointerInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL can make mouse events out of touches; those are dropped, as the finger events already
      // bring them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) break;
      mouseDown_ = true;
      queue_.push_back({Kind::Press, mouse(e.button.x, e.button.y)});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) break;
      queue_.push_back({Kind::Move, mouse(e.motion.x, e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      queue_.push_back({Kind::Release, mouse(e.button.x, e.button.y)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || mouseDown_) break;
      if (e.type == SDL_FINGERDOWN) {
        if (fingerDown_) break;
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
      } else if (!fingerDown_ || e.tfinger.fingerId != finger_) {
        break;
      }
      eng::Vec2 p = finger(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERDOWN) {
        queue_.push_back({Kind::Press, p});
      } else if (e.type == SDL_FINGERMOTION) {
        queue_.push_back({Kind::Move, p});
      } else {
        fingerDown_ = false;
        queue_.push_back({Kind::Release, p});
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

// The edge check comes before the pop, so the second edge stays queued: Press, Move, Release gives
// Press and Move now and Release at the next call.
void PointerInput::feed(eng::Input& in) {
  bool edge = false;
  while (!queue_.empty()) {
    Ev e = queue_.front();
    if (e.kind != Kind::Move) {
      if (edge) break;
      edge = true;
    }
    queue_.pop_front();
    if (e.kind == Kind::Press) in.press(e.p);
    else if (e.kind == Kind::Release) in.release(e.p);
    else in.move(e.p);
  }
}

}  // namespace app
