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
  winW_ = static_cast<float>(std::max(w, 1));
  winH_ = static_cast<float>(std::max(h, 1));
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
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      push(fingers_.down(eng::Fingers::kMouse, mouse(e.button.x, e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      push(fingers_.move(eng::Fingers::kMouse, mouse(e.motion.x, e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      push(fingers_.up(eng::Fingers::kMouse, mouse(e.button.x, e.button.y)));
      break;
    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      push(fingers_.down(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y)));
      break;
    case SDL_FINGERMOTION:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      push(fingers_.move(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y)));
      break;
    case SDL_FINGERUP:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      push(fingers_.up(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y)));
      break;
    default:
      return false;
  }
  return true;
}

void PointerInput::feed(eng::Input& in) {
  bool edge = false;
  while (!queue_.empty()) {
    const eng::PointerStep& e = queue_.front();
    if (e.kind != eng::PointerStep::Kind::Move) {
      if (edge) break;
      edge = true;
    }
    e.applyTo(in);
    queue_.pop_front();
  }
}

}  // namespace app
