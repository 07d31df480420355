#pragma once
// Textures for sprites and texts, made once and kept while they are in use.
// - Emoji: rasterised from the colour emoji font (one bitmap strike), PNGs: read with
//   SDL_image; both are then resampled (area-averaged) to the size they are drawn at.
// - Shapes (rounded rectangles, ellipses) are rasterised antialiased at the drawn size in
//   their own colour. Plain rectangles need no texture (the canvas fills them).
// - Texts: SDL_ttf in DejaVu Sans, by (string, size, bold, colour, wrap width, alignment).
// A size seen for the first time gets its own exact texture, so still pictures are copied
// one to one; a sprite whose size keeps changing (a scale tween) is drawn scaled from a
// texture it already has until its size holds still again. Software canvases also get
// surfaces with their runs found (turned ones for turned objects), which copy far faster
// than blended textures; there a sprite whose size changes for a moment (a bounce) is drawn
// from exact pictures of each size, its next sizes made ahead on a thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

struct TextureView {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;                   // texture pixels
  int clearLeft = 0, clearRight = 0;  // a text's columns without ink at either side
  explicit operator bool() const { return tex != nullptr; }
};

// A picture ready to be copied straight onto a software canvas (blendRuns), already turned
// when asked for an angle (then w x h is the turned picture's bounding box). The cache owns it.
struct SurfaceView {
  SDL_Surface* surface = nullptr;
  int w = 0, h = 0;
  explicit operator bool() const { return surface != nullptr; }
};

// A straight-alpha ARGB picture turned by deg counter-clockwise into its bounding box (2 pixels
// wider and higher), sampled bilinearly with alpha weighting; the caller frees it.
SDL_Surface* turnPicture(SDL_Surface* src, float deg);

// A straight-alpha ARGB picture scaled to dw x dh, area-averaged when shrinking and linear when
// growing, colours weighted by alpha so clear pixels leave no dark fringe; the caller frees it.
SDL_Surface* resamplePicture(SDL_Surface* src, int dw, int dh);

class SpriteCache {
 public:
  explicit SpriteCache(SDL_Renderer* renderer);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The texture for drawing an emoji, PNG or shape sprite at w x h canvas pixels (radiusPx:
  // the corner radius of a rounded rectangle at that size). Throws DataError naming the file
  // when the emoji font or a PNG cannot be read. Empty for plain rectangles.
  TextureView sprite(const Sprite& s, int w, int h, float radiusPx = 0);
  // The same picture for a software canvas, turned by angleDeg (counter-clockwise), including
  // plain rectangles. Empty while this size or angle is new and the sprite has kept changing
  // for long: draw the texture then.
  SurfaceView surface(const Sprite& s, int w, int h, float radiusPx, float angleDeg);
  // The picture's own pixel size (the emoji bitmap, the PNG file, a shape's native size).
  Vec2 rasterSize(const Sprite& s);
  // A rendered text; empty for an empty string. align: 0 left, 1 centre, 2 right (of the lines
  // of a wrapped text). wrapPx 0: one line per line break.
  TextureView text(const std::string& s, int px, bool bold, Color c, int wrapPx = 0, int align = 1);
  // Sprites made on the fly for overlay commands ("emoji:🎁", rounded rectangles).
  Sprite emojiSprite(const std::string& emoji);
  Sprite roundRectSprite(Color c);

  // Decodes the emoji and PNG pictures of these sprites that are not decoded yet, several at
  // once on a few threads (a new scene's first frame would otherwise decode them one by one).
  void preload(const std::vector<Sprite>& sprites);

  // Makes now, while nothing waits for it, what surface() or text() with these arguments will
  // return when the picture is first shown (a panel's contents, what a tap brings out), and
  // keeps it a while even unused. What surface() then returns, and when, is as it would have
  // been without this: only the time it takes changes.
  void warmSurface(const Sprite& s, int w, int h, float radiusPx, float angleDeg);
  void warmText(const std::string& s, int px, bool bold, Color c, int wrapPx, int align);
  // Makes these pictures, as warmSurface would, now and several at once on the cores to spare
  // (a new scene's first frame would otherwise make them one by one); on a machine of one or
  // two cores nothing is done, and surface() makes each when asked.
  struct SurfaceAsk {
    Sprite sprite;
    int w, h;
    float radiusPx, angleDeg;
  };
  void makeTogether(const std::vector<SurfaceAsk>& asks);
  // The same for texts, as text() would make them: those of one font on one thread.
  struct TextAsk {
    std::string text;
    int px;
    bool bold;
    Color color;
    int wrapPx, align;
  };
  void makeTextsTogether(const std::vector<TextAsk>& asks);
  // Forgets the pictures asked for ahead that are not begun (the room they were for has gone).
  void dropAhead();
  // Decodes the picture's source ahead and returns its size (its native size while it cannot
  // be decoded: that is left for its first showing to report).
  Vec2 warmRaster(const Sprite& s);

  // Advances the cache's frame clock; what has gone unused for a while is released.
  void endFrame();
  size_t textureCount() const;

  static const char* emojiFontPath();
  static const char* fontPath(bool bold);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
