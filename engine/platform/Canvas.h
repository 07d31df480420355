#pragma once
// The drawing code shared by the window and the headless modes: a 1440 x 720 canvas that
// shows the loaded scenes and the overlays. Headless, it draws with SDL's software renderer
// into a memory surface (no display needed). With a window and a GPU, it draws through the
// window's renderer into a texture of the canvas size that is shown letterboxed in the window.
// With a window but no GPU (a virtual machine, remote desktop, software GL) the window's
// renderer is itself software and slow picture by picture, so the canvas draws in memory as
// headless (where still pictures are copied by their runs) and copies the finished frame
// into the window's pixels.
//
// Per frame, in hierarchy order across the loaded scenes (a later sibling on top): each active
// object's components draw themselves through the draw steps their types registered
// (engine/core/Draw.h), the canvas lending them pictures, texts and strokes; runs of sibling
// objects that hold one line each are kept drawn in layers. Then the overlays' draw lists,
// lowest order first. A frame drawn in memory is drawn again only where it differs from the
// last one (the old and new places of what moved, changed, came or went), and a window is
// handed only those areas.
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
  enum class WindowDrawing { Auto, Gpu, Software };
  // A vsynced renderer for the window, logical size 1440 x 720, letterboxed. Auto draws in
  // memory when the renderer turns out to be a software one, else on the GPU.
  static std::unique_ptr<Canvas> forWindow(SDL_Window* window, WindowDrawing how = WindowDrawing::Auto);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Draws the frame. Throws DataError naming the file when a font or a picture is missing.
  void draw(World& world);
  // Shows the frame in the window (nothing to do headless).
  void present();
  // The next frame is drawn and shown whole, not only where it changed.
  void redrawWhole();
  // The last drawn frame as a PNG file; false when it cannot be written.
  bool savePng(const std::string& path);
  // A pixel of the last drawn frame (canvas pixels, origin top-left); transparent outside.
  Color pixel(int x, int y);

  // A thick stroke through canvas points, with soft edges and round joins.
  void drawStroke(const std::vector<Vec2>& points, float widthPx, Color color);

  static Color background();
  // The renderer drawing the frame; nullptr for a window whose frame is drawn in memory.
  SDL_Renderer* renderer() const;
  // True when the frame is drawn in memory (headless, or a window without a GPU).
  bool drawsInMemory() const;
  SpriteCache& sprites();

 private:
  Canvas();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
