#pragma once
// The drawing code shared by the window and the headless modes: a 1440 x 720 canvas that
// shows the loaded scenes and the overlays. Headless, it draws with SDL's software renderer
// into a memory surface (no display needed); with a window, into a texture of the canvas size
// that is shown letterboxed in the window.
//
// Per frame, in hierarchy order across the loaded scenes (a later sibling on top): each active
// object's Image (sprite stretched over its rect, colour and alpha as a tint, fill amount as a
// crop from the left, world rotation and scale), its Text, its strokes and particles; then
// the overlays' draw lists, lowest order first. A pressed button is drawn a little darker
// together with its children.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

class World;
class SpriteCache;

class Canvas {
 public:
  // Throws std::runtime_error when SDL cannot make the renderer.
  static std::unique_ptr<Canvas> headless();
  // A vsynced renderer for the window, logical size 1440 x 720, letterboxed.
  static std::unique_ptr<Canvas> forWindow(SDL_Window* window);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Draws the frame. Throws DataError naming the file when a font or a picture is missing.
  void draw(World& world);
  // Shows the frame in the window (nothing to do headless).
  void present();
  // The last drawn frame as a PNG file; false when it cannot be written.
  bool savePng(const std::string& path);
  // A pixel of the last drawn frame (canvas pixels, origin top-left); transparent outside.
  Color pixel(int x, int y);

  // A thick stroke through canvas points, with soft edges and round joins.
  void drawStroke(const std::vector<Vec2>& points, float widthPx, Color color);

  static Color background();
  SDL_Renderer* renderer() const;
  SpriteCache& sprites();

 private:
  Canvas();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
