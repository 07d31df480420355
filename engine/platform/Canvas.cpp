#include "engine/platform/Canvas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Draw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/platform/Blend.h"
#include "engine/platform/Png.h"
#include "engine/platform/SpriteCache.h"

namespace eng {

namespace {

constexpr int kW = 1440, kH = 720;

Uint8 byte(float v) { return v == v ? static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)) : 0; }
// A canvas coordinate or size in SDL's whole pixels. Values no scene should hold (huge,
// infinite, not a number) are kept far off the canvas instead of overflowing an int.
int px(float v) { return v == v ? static_cast<int>(std::lround(std::clamp(v, -1e6f, 1e6f))) : 0; }
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
SDL_Color sdl(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }

bool turned(float deg) { return std::fabs(std::remainder(deg, 360.f)) > 0.01f; }

uint64_t mixWord(uint64_t h, uint32_t w) { return (h ^ w) * 0x100000001b3ull; }
uint64_t mixFloat(uint64_t h, float v) {
  uint32_t w = 0;
  std::memcpy(&w, &v, sizeof w);
  return mixWord(h, w);
}

// Finished stroke layers outlive the canvas that drew them, kept by what they show (every
// point, width, colour and grain), so that another canvas meeting the same strokes copies the
// layer instead of drawing a board covered in chalk from its first point again. Only layers
// that cost a noticeable replay are kept, and only a couple of them.
struct SavedLayer {
  uint64_t key = 0;
  SDL_Rect area{0, 0, 0, 0};
  std::vector<Uint32> pixels;  // ARGB8888, area.w a row
};
constexpr int kPointsWorthSaving = 2048;
constexpr size_t kSavedLayers = 2;
std::vector<SavedLayer>& savedLayers() {
  static std::vector<SavedLayer> saved;  // the latest first; drawing is on one thread
  return saved;
}

}  // namespace

struct Canvas::Impl final : Painter {
  SDL_Renderer* r = nullptr;       // draws the frame
  SDL_Surface* surface = nullptr;  // the frame drawn in memory
  SDL_Texture* target = nullptr;   // the frame drawn on the GPU
  SDL_Window* window = nullptr;    // the window a frame drawn in memory is shown in
  std::unique_ptr<SpriteCache> cache;
  std::vector<DrawCmd> cmds;
  std::vector<Overlay*> overlays;
  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  std::vector<Vec2> linePts;
  std::vector<const Scene*> scenesSeen;                // the scenes the last frame showed
  std::vector<std::pair<int, SDL_Texture*>> grainTex;  // by grain level, made on first use

  // Strokes kept drawn. Each run of sibling objects that hold nothing but one line each (the
  // strokes a finger leaves under one parent) is drawn once into a layer of its own, and the
  // frame copies the layer; a stroke that grows at its end gets only its new part drawn on
  // top. A board covered in long strokes then costs one copy a frame.
  struct KeptLine {
    Ref<Component> line;
    const StrokeSource* source = nullptr;
    StrokeStamp stamp;
    int count = 0;      // points drawn into the layer
    Vec2 last;          // the last of them, which may still move without a rewrite
    uint64_t hash = 0;  // of what the layer shows of it: width, colour, grain, the points drawn
  };
  struct StrokeLayer {
    Ref<GameObject> parent;
    int run = 0;  // which run of the parent's children
    SDL_Texture* tex = nullptr;
    SDL_Rect area{0, 0, 0, 0};  // canvas pixels the layer covers
    std::vector<KeptLine> lines;
    uint64_t drawn = 0;  // changes whenever something is drawn into the layer
  };
  uint64_t layerDrawings = 0;

  // What a picture is drawn from: a run-length coded surface (still, untinted pictures on a
  // software canvas) or a texture; neither for plain rectangles, which are filled.
  struct Pick {
    SurfaceView sv;
    TextureView tv;
    bool operator==(const Pick& o) const {
      return sv.surface == o.sv.surface && sv.w == o.sv.w && sv.h == o.sv.h && tv.tex == o.tv.tex && tv.w == o.tv.w &&
             tv.h == o.tv.h;
    }
  };

  // A frame drawn in memory is first written down as a list of commands (the scenes', then
  // the overlays'). The canvas keeps the last frame's pixels and its list; where the two lists
  // differ, the old and the new places of what changed are drawn again, each clipped to its
  // area with everything that touches it, in order. Everything else stays as it stood.
  struct Cmd {
    enum class Kind { Picture, Text, Stroke, Layer, Overlay };
    Kind kind = Kind::Picture;
    Sprite sprite;
    std::string text;
    std::vector<Vec2> pts;
    float f[7] = {};
    int n[3] = {};
    bool flip[2] = {};
    Color color;
    SDL_Texture* tex = nullptr;
    SDL_Rect area{0, 0, 0, 0};
    uint64_t drawn = 0;
    SDL_Rect box{0, 0, 0, 0};  // canvas pixels the command may touch (not compared)
    Pick from;                 // a picture's source this frame (compared apart)
    // A layer drawn on this frame only where its strokes grew: that area, and what the layer
    // was before (not compared).
    SDL_Rect part{0, 0, 0, 0};
    uint64_t partFrom = 0;
    bool operator==(const Cmd& o) const {
      return kind == o.kind && sprite == o.sprite && std::equal(std::begin(f), std::end(f), std::begin(o.f)) &&
             std::equal(std::begin(n), std::end(n), std::begin(o.n)) && flip[0] == o.flip[0] && flip[1] == o.flip[1] &&
             color == o.color && tex == o.tex && area.x == o.area.x && area.y == o.area.y && area.w == o.area.w &&
             area.h == o.area.h && drawn == o.drawn && text == o.text && pts == o.pts;
    }
  };
  bool recording = false;
  std::vector<Cmd> frameNow, frameLast;
  size_t used = 0;              // commands of frameNow written this frame (the rest are kept for reuse)
  bool lastValid = false;       // the surface shows frameLast
  std::vector<SDL_Rect> dirty;  // areas drawn again this frame
  bool allDirty = true;         // the whole frame changed
  // What the window has not been shown yet: areas, or the whole frame.
  std::vector<SDL_Rect> unshown;
  bool unshownAll = true;
  SDL_Surface* shownOn = nullptr;  // the window's pixels the last whole frame went to
  int shownW = 0, shownH = 0;
  // Past this share of the canvas, drawing it whole is cheaper than area by area.
  static constexpr double kMostOfIt = 0.5;
  static constexpr size_t kMostAreas = 12;

  Cmd& record(Cmd::Kind k) {
    if (used == frameNow.size()) frameNow.emplace_back();
    Cmd& c = frameNow[used++];
    // Fields other kinds left behind would only tell alike commands apart; the text and the
    // points keep their memory.
    c.kind = k;
    c.sprite.reset();
    c.text.clear();
    c.pts.clear();
    std::fill(std::begin(c.f), std::end(c.f), 0.f);
    std::fill(std::begin(c.n), std::end(c.n), 0);
    c.flip[0] = c.flip[1] = false;
    c.color = Color{};
    c.tex = nullptr;
    c.area = SDL_Rect{0, 0, 0, 0};
    c.drawn = 0;
    c.from = Pick{};
    c.part = SDL_Rect{0, 0, 0, 0};
    c.partFrom = 0;
    return c;
  }
  std::vector<std::unique_ptr<StrokeLayer>> layers;
  // One stroke of a run: the component (watched for its life) and how it reads.
  struct RunLine {
    Component* comp;
    const StrokeSource* line;
  };
  std::vector<RunLine> runLines;
  // Draw steps by type name; names are looked up once.
  std::vector<std::pair<const char*, const DrawStep*>> stepCache;

  // A window the desktop uncovered again is shown whole.
  static int exposed(void* self, SDL_Event* e) {
    auto* m = static_cast<Impl*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED &&
        e->window.windowID == SDL_GetWindowID(m->window))
      m->unshownAll = true;
    return 0;
  }

  // Made before any canvas, the kept layers outlast one held in a static to the end.
  Impl() { savedLayers(); }
  ~Impl() {
    if (window) SDL_DelEventWatch(exposed, this);
    for (auto& l : layers) {
      try {
        saveLayer(*l);
      } catch (const std::exception&) {  // no memory to spare: the next canvas draws it afresh
      }
      if (l->tex) SDL_DestroyTexture(l->tex);
    }
    for (auto& [l, t] : grainTex) SDL_DestroyTexture(t);
    cache.reset();
    if (target) SDL_DestroyTexture(target);
    if (r) SDL_DestroyRenderer(r);
    if (surface) SDL_FreeSurface(surface);
  }

  // format: the window's, so that showing the frame is a plain copy.
  void drawInMemory(Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    if (!surface) throw std::runtime_error(std::string("cannot make the canvas surface: ") + SDL_GetError());
    r = SDL_CreateSoftwareRenderer(surface);
    if (!r) throw std::runtime_error(std::string("cannot make the software renderer: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);  // the frame is opaque: shown by copying
  }

  // Shows a frame drawn in memory in the window's own pixels: copied one to one when the
  // window has the canvas's size, else scaled into the letterbox with black bars.
  void show() {
    SDL_Surface* ws = SDL_GetWindowSurface(window);  // made again by SDL after a resize
    if (!ws) return;
    // Shown one to one on the same pixels as before: only what changed is copied and handed
    // to the display.
    if (!unshownAll && ws == shownOn && ws->w == shownW && ws->h == shownH && ws->w == kW && ws->h == kH) {
      for (SDL_Rect d : unshown) SDL_BlitSurface(surface, &d, ws, &d);
      if (!unshown.empty()) SDL_UpdateWindowSurfaceRects(window, unshown.data(), static_cast<int>(unshown.size()));
      unshown.clear();
      return;
    }
    unshown.clear();
    unshownAll = false;
    shownOn = ws, shownW = ws->w, shownH = ws->h;
    float scale = std::min(ws->w / static_cast<float>(kW), ws->h / static_cast<float>(kH));
    int w = std::max(1, static_cast<int>(std::lround(kW * scale))),
        h = std::max(1, static_cast<int>(std::lround(kH * scale)));
    SDL_Rect dst{(ws->w - w) / 2, (ws->h - h) / 2, w, h};
    Uint32 black = SDL_MapRGB(ws->format, 0, 0, 0);
    SDL_Rect bars[2] = {dst.x > 0 ? SDL_Rect{0, 0, dst.x, ws->h} : SDL_Rect{0, 0, ws->w, dst.y},
                        dst.x > 0 ? SDL_Rect{dst.x + w, 0, ws->w - dst.x - w, ws->h}
                                  : SDL_Rect{0, dst.y + h, ws->w, ws->h - dst.y - h}};
    for (SDL_Rect& b : bars)
      if (b.w > 0 && b.h > 0) SDL_FillRect(ws, &b, black);
    if (w == kW && h == kH)
      SDL_BlitSurface(surface, nullptr, ws, &dst);
    else if (ws->format->format == surface->format->format)
      SDL_SoftStretchLinear(surface, nullptr, ws, &dst);
    else
      SDL_BlitScaled(surface, nullptr, ws, &dst);
    SDL_UpdateWindowSurface(window);
  }

  void fillRect(float x, float y, float w, float h, Color c) {
    if (c.a <= 0 || w <= 0 || h <= 0) return;
    SDL_Color s = sdl(c);
    SDL_SetRenderDrawBlendMode(r, s.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
    SDL_FRect rect{x, y, w, h};
    SDL_RenderFillRectF(r, &rect);
  }

  // A quad in a local frame with y up, turned by deg (counter-clockwise) about the centre.
  void quad(SDL_Texture* tex, Vec2 centre, float x0, float x1, float y0, float y1, float u0, float u1, float vTop,
            float vBottom, float deg, Color c) {
    float rad = deg * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
    SDL_Color col = sdl(c);
    auto vert = [&](float lx, float ly, float u, float v) {
      float rx = lx * cs - ly * sn, ry = lx * sn + ly * cs;
      return SDL_Vertex{{centre.x + rx, centre.y - ry}, col, {u, v}};
    };
    SDL_Vertex v[4] = {vert(x0, y1, u0, vTop), vert(x1, y1, u1, vTop), vert(x1, y0, u1, vBottom),
                       vert(x0, y0, u0, vBottom)};
    static const int ix[6] = {0, 1, 2, 0, 2, 3};
    if (tex) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    } else {
      // A plain quad blends by the renderer's draw mode: set it here, not left from the last fill.
      SDL_SetRenderDrawBlendMode(r, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    SDL_RenderGeometry(r, tex, v, 4, ix, 6);
  }

  // Whether a picture shows at all (nothing where the numbers fail).
  static bool shows(Vec2 c, float w, float h, float fill, Color tint) {
    if (w < 0.5f || h < 0.5f || fill <= 0 || tint.a <= 0) return false;
    // Nothing of it on the canvas, turned any way.
    float reach = (w + h) / 2;
    if (!finite(c) || !std::isfinite(reach) || c.x + reach < 0 || c.x - reach > kW || c.y + reach < 0 ||
        c.y - reach > kH)
      return false;
    // No scene shows a picture the size of eight canvases; one that large comes of broken
    // numbers, and turning its raster would take a second a frame.
    return w <= 8.f * kW && h <= 8.f * kW;
  }

  // A software canvas copies still, untinted pictures straight from surfaces by their runs;
  // tinted, mirrored or cropped-and-turned ones go through the renderer.
  bool asksSurface(const Sprite& sp, float deg, bool flipX, bool flipY, float fill, Color tint) const {
    bool plain = tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1 && !flipX && !flipY;
    bool isRect = !sp || sp->kind == SpriteData::Kind::Rect;
    return surface && plain && sp && (turned(deg) ? fill >= 1 : !isRect);
  }

  // The sprite cache's picture for drawing a sprite so. Asked once a frame for each picture,
  // as the cache counts the frames a size is asked in to tell when it holds still.
  Pick pick(const Sprite& sp, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill, Color tint,
            float radiusPx) {
    if (!shows(c, w, h, fill, tint)) return {};
    bool isRect = !sp || sp->kind == SpriteData::Kind::Rect;
    int iw = std::max(px(w), 1), ih = std::max(px(h), 1);
    Pick p;
    if (asksSurface(sp, deg, flipX, flipY, fill, tint)) {
      p.sv = cache->surface(sp, iw, ih, radiusPx, turned(deg) ? deg : 0.f);
      if (p.sv) return p;
    }
    if (!isRect) p.tv = cache->sprite(sp, iw, ih, radiusPx);
    return p;
  }

  // A picture centred on a canvas point, w x h pixels, cropped to `fill` from its left.
  void drawPicture(const Sprite& sp, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill,
                   Color tint, float radiusPx) {
    paint(sp, c, w, h, deg, flipX, flipY, fill, tint, radiusPx,
          pick(sp, c, w, h, deg, flipX, flipY, fill, tint, radiusPx));
  }

  void paint(const Sprite& sp, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill, Color tint,
             float radiusPx, const Pick& p) {
    if (!shows(c, w, h, fill, tint)) return;
    bool turn = turned(deg) || flipX || flipY;
    if (SurfaceView sv = p.sv) {
      float angle = turned(deg) ? deg : 0.f;
      SDL_Rect src{0, 0, fill >= 1 ? sv.w : px(sv.w * fill), sv.h};
      SDL_Rect dst{px(c.x - (angle == 0 ? w : sv.w) / 2.f), px(c.y - (angle == 0 ? h : sv.h) / 2.f), src.w, src.h};
      if (src.w <= 0) return;
      SDL_RenderFlush(r);  // keep the renderer's queued drawing underneath
      if (!blendRuns(sv.surface, &src, surface, &dst)) {
        // A frame of another layout: copied by SDL, run-length coded as it copies it.
        SDL_SetSurfaceRLE(sv.surface, 1);
        SDL_BlitSurface(sv.surface, &src, surface, &dst);
      }
      return;
    }
    if (!sp || sp->kind == SpriteData::Kind::Rect) {
      Color col = sp ? tint * sp->color : tint;
      if (!turn)
        fillRect(c.x - w / 2, c.y - h / 2, w * fill, h, col);
      else
        quad(nullptr, c, -w / 2, -w / 2 + w * fill, -h / 2, h / 2, 0, 0, 0, 0, deg, col);
      return;
    }
    int iw = px(w), ih = px(h);
    TextureView tv = p.tv;
    if (!tv) return;
    if (!turn) {
      SDL_Color s = sdl(tint);
      SDL_SetTextureColorMod(tv.tex, s.r, s.g, s.b);
      SDL_SetTextureAlphaMod(tv.tex, s.a);
      SDL_Rect src{0, 0, px(tv.w * fill), tv.h};
      SDL_Rect dst{px(c.x - w / 2), px(c.y - h / 2), px(iw * fill), ih};
      if (src.w <= 0 || dst.w <= 0) return;
      SDL_RenderCopy(r, tv.tex, &src, &dst);
    } else {
      float u0 = flipX ? 1.f : 0.f, u1 = flipX ? 1.f - fill : fill;
      quad(tv.tex, c, -w / 2, -w / 2 + w * fill, -h / 2, h / 2, u0, u1, flipY ? 1.f : 0.f, flipY ? 0.f : 1.f, deg,
           tint);
    }
  }

  // Painter: what the components' draw steps draw with.
  void picture(const Sprite& sp, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill, Color tint,
               float radiusPx) override {
    if (!recording) return drawPicture(sp, c, w, h, deg, flipX, flipY, fill, tint, radiusPx);
    Cmd& k = record(Cmd::Kind::Picture);
    k.sprite = sp;
    float f[7] = {c.x, c.y, w, h, deg, fill, radiusPx};
    std::copy(std::begin(f), std::end(f), k.f);
    k.flip[0] = flipX;
    k.flip[1] = flipY;
    k.color = tint;
  }
  Vec2 rasterSize(const Sprite& s) override { return cache->rasterSize(s); }
  void stroke(const std::vector<Vec2>& pts, float widthPx, Color c, float grain) override {
    if (!recording) return drawStroke(pts, widthPx, c, grain);
    Cmd& k = record(Cmd::Kind::Stroke);
    k.pts = pts;
    k.f[0] = widthPx;
    k.f[1] = grain;
    k.color = c;
  }
  void text(const std::string& s, Vec2 centre, float rw, int size, bool bold, int align, float deg, Color c) override {
    if (!recording) return drawText(s, centre, rw, size, bold, align, deg, c);
    Cmd& k = record(Cmd::Kind::Text);
    k.text = s;
    float f[4] = {centre.x, centre.y, rw, deg};
    std::copy(std::begin(f), std::end(f), k.f);
    k.n[0] = size;
    k.n[1] = bold;
    k.n[2] = align;
    k.color = c;
  }

  void replay(const Cmd& k) {
    switch (k.kind) {
      case Cmd::Kind::Picture:
        paint(k.sprite, {k.f[0], k.f[1]}, k.f[2], k.f[3], k.f[4], k.flip[0], k.flip[1], k.f[5], k.color, k.f[6],
              k.from);
        break;
      case Cmd::Kind::Text:
        drawText(k.text, {k.f[0], k.f[1]}, k.f[2], k.n[0], k.n[1] != 0, k.n[2], k.f[3], k.color);
        break;
      case Cmd::Kind::Stroke:
        drawStroke(k.pts, k.f[0], k.color, k.f[1]);
        break;
      case Cmd::Kind::Layer:
        blitLayer(k.tex, k.area, k.color);
        break;
      case Cmd::Kind::Overlay: {
        DrawCmd d;
        d.kind = static_cast<DrawCmd::Kind>(k.n[0]);
        d.x = k.f[0], d.y = k.f[1], d.w = k.f[2], d.h = k.f[3], d.radius = k.f[4], d.textSize = k.f[5];
        d.color = k.color;
        d.text = k.text;
        overlayCmd(d);
        break;
      }
    }
  }

  void blitLayer(SDL_Texture* tex, const SDL_Rect& area, Color tint) {
    SDL_Color t = sdl(tint);
    SDL_SetTextureColorMod(tex, t.r, t.g, t.b);
    SDL_SetTextureAlphaMod(tex, t.a);
    SDL_RenderCopy(r, tex, nullptr, &area);
  }

  // The text's own centre from its rect's, in the rect's frame (y up).
  static float textShift(const TextureView& tv, float rw, int align) {
    if (rw > 0 && align == 0) return -rw / 2 + tv.w / 2.f;
    if (rw > 0 && align == 2) return rw / 2 - tv.w / 2.f;
    return 0;
  }
  // Where an upright text's picture is copied to: whole pixels.
  static SDL_Rect uprightText(const TextureView& tv, Vec2 centre, float lx) {
    return {px(centre.x + lx - tv.w / 2.f), px(centre.y - tv.h / 2.f), tv.w, tv.h};
  }
  void drawText(const std::string& s, Vec2 centre, float rw, int size, bool bold, int align, float deg, Color c) {
    TextureView tv = cache->text(s, size, bold, c, px(rw), align);
    if (!tv) return;
    float lx = textShift(tv, rw, align);
    if (!turned(deg)) {
      SDL_SetTextureColorMod(tv.tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tv.tex, byte(c.a));
      SDL_Rect dst = uprightText(tv, centre, lx);
      SDL_RenderCopy(r, tv.tex, nullptr, &dst);
    } else {
      quad(tv.tex, centre, lx - tv.w / 2.f, lx + tv.w / 2.f, -tv.h / 2.f, tv.h / 2.f, 0, 1, 0, 1, deg,
           Color{1, 1, 1, c.a});
    }
  }

  const DrawStep* stepOf(const Component& c) {
    const char* type = c.typeName();
    for (auto& [name, step] : stepCache)
      if (name == type) return step;
    stepCache.emplace_back(type, drawStepOf(type));
    return stepCache.back().second;
  }

  // The object's own drawing, then its children's, a later sibling on top.
  void object(GameObject& o, Color tint) {
    if (!o.activeSelf()) return;
    const auto& comps = o.components();
    for (auto& c : comps)
      if (const DrawStep* st = stepOf(*c); st && st->shade && c->alive() && firstOfType(o, *c, *st) && c->enabled())
        tint = st->shade(*c, tint);
    for (DrawStep::Stage stage : {DrawStep::Stage::Pictures, DrawStep::Stage::Texts, DrawStep::Stage::Lines})
      for (auto& c : comps) {
        const DrawStep* st = stepOf(*c);
        if (!st || !st->draw || st->stage != stage || !c->alive() || !firstOfType(o, *c, *st) || !c->enabled())
          continue;
        st->draw(*c, *this, tint);
      }
    const std::vector<GameObject*>& kids = o.children();
    int run = 0;
    for (size_t i = 0; i < kids.size();) {
      if (!plainStroke(*kids[i])) {
        object(*kids[i], tint);
        ++i;
        continue;
      }
      // A run is of one colour, which its layer is cleared to (see keptStrokes). Hidden
      // siblings draw nothing, so they do not break a run.
      runLines.clear();
      Color colour = lineOf(*kids[i]).line->strokeColor();
      for (; i < kids.size(); ++i) {
        if (!kids[i]->activeSelf()) continue;
        if (!plainStroke(*kids[i]) || !(lineOf(*kids[i]).line->strokeColor() == colour)) break;
        runLines.push_back(lineOf(*kids[i]));
      }
      keptStrokes(o, run++, tint);
    }
  }

  // Types that draw once an object draw from their first live component only.
  bool firstOfType(const GameObject& o, const Component& c, const DrawStep& st) {
    if (!st.firstOnly) return true;
    for (auto& k : o.components())
      if (k->alive() && k->typeName() == c.typeName()) return k.get() == &c;
    return false;
  }

  // The line an object draws: its first live, enabled one.
  RunLine lineOf(const GameObject& o) {
    for (auto& c : o.components())
      if (const DrawStep* st = stepOf(*c); st && st->stroke && c->alive() && c->enabled())
        return {c.get(), st->stroke(*c)};
    return {nullptr, nullptr};
  }

  // An object that draws one line and nothing else.
  bool plainStroke(const GameObject& o) {
    if (!o.activeSelf() || !o.children().empty()) return false;
    bool line = false;
    for (auto& c : o.components()) {
      if (!c->alive() || !c->enabled()) continue;
      const DrawStep* st = stepOf(*c);
      if (!st) continue;
      if (!st->stroke || line) return false;
      line = true;
    }
    return line;
  }

  StrokeLayer& layerFor(GameObject& parent, int run) {
    for (auto& l : layers)
      if (l->parent.get() == &parent && l->run == run) return *l;
    auto l = std::make_unique<StrokeLayer>();
    l->parent = &parent;
    l->run = run;
    layers.push_back(std::move(l));
    return *layers.back();
  }

  // Whether the layer still shows line k as it was drawn, so that only its new points (if
  // any) need drawing; a line that grows under a later one would end up on top of it.
  static bool stillDrawn(const KeptLine& k, const RunLine& l, bool lastKept) {
    if (k.line.get() != l.comp || !(k.stamp == l.line->strokeStamp())) return false;
    int n = l.line->strokeCount();
    if (n < k.count || (n > k.count && !lastKept)) return false;
    if (k.count > 0 && !(l.line->strokePoint(k.count - 1) == k.last)) return false;
    return true;
  }

  // The line as the layer now shows it; `drawn`: what the layer showed of it before (its
  // points are still as they were), whose hash goes on from there.
  static KeptLine keep(const RunLine& l, const KeptLine* drawn = nullptr) {
    KeptLine k;
    k.line = l.comp;
    k.source = l.line;
    k.stamp = l.line->strokeStamp();
    k.count = l.line->strokeCount();
    if (k.count > 0) k.last = l.line->strokePoint(k.count - 1);
    int from = drawn ? drawn->count : 0;
    uint64_t h = drawn ? drawn->hash : 0xcbf29ce484222325ull;
    if (!drawn) {
      SDL_Color c = sdl(l.line->strokeColor());
      h = mixFloat(mixFloat(h, l.line->strokeWidthPx()), l.line->strokeGrain());
      h = mixWord(h, static_cast<uint32_t>(c.r) | c.g << 8 | c.b << 16 | static_cast<uint32_t>(c.a) << 24);
    }
    for (int i = from; i < k.count; ++i) {
      Vec2 p = l.line->strokePoint(i);
      h = mixFloat(mixFloat(h, p.x), p.y);
    }
    k.hash = h;
    return k;
  }

  static uint64_t layerKey(const std::vector<KeptLine>& lines) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const KeptLine& k : lines)
      h = mixWord(mixWord(mixWord(h, static_cast<uint32_t>(k.hash)), k.hash >> 32), k.count);
    return h;
  }

  static int points(const std::vector<KeptLine>& lines) {
    int n = 0;
    for (const KeptLine& k : lines) n += k.count;
    return n;
  }

  // A finished layer another canvas left for strokes as they stand now, copied in whole.
  bool restoreLayer(StrokeLayer& L) {
    std::vector<SavedLayer>& saved = savedLayers();
    if (saved.empty()) return false;
    std::vector<KeptLine> lines;
    lines.reserve(runLines.size());
    for (const RunLine& l : runLines) lines.push_back(keep(l));
    if (points(lines) < kPointsWorthSaving) return false;
    uint64_t key = layerKey(lines);
    auto it = std::find_if(saved.begin(), saved.end(), [&](const SavedLayer& s) { return s.key == key; });
    if (it == saved.end()) return false;
    if (L.tex) SDL_DestroyTexture(L.tex);
    L.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, it->area.w, it->area.h);
    if (!L.tex) return false;
    SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_BLEND);
    if (SDL_UpdateTexture(L.tex, nullptr, it->pixels.data(), it->area.w * 4) != 0) {
      SDL_DestroyTexture(L.tex);
      L.tex = nullptr;
      return false;
    }
    L.area = it->area;
    L.lines = std::move(lines);
    L.drawn = ++layerDrawings;
    return true;
  }

  // Leaves a layer about to go for a later canvas (or a later showing of the same strokes).
  void saveLayer(const StrokeLayer& L) {
    if (!L.tex || L.lines.empty() || L.area.w <= 0 || points(L.lines) < kPointsWorthSaving) return;
    SavedLayer s;
    s.key = layerKey(L.lines);
    s.area = L.area;
    s.pixels.resize(static_cast<size_t>(L.area.w) * L.area.h);
    SDL_RenderFlush(r);
    SDL_SetRenderTarget(r, L.tex);
    bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s.pixels.data(), L.area.w * 4) == 0;
    SDL_SetRenderTarget(r, target);
    if (!ok) return;
    std::vector<SavedLayer>& saved = savedLayers();
    saved.erase(std::remove_if(saved.begin(), saved.end(), [&](const SavedLayer& o) { return o.key == s.key; }),
                saved.end());
    saved.insert(saved.begin(), std::move(s));
    if (saved.size() > kSavedLayers) saved.resize(kSavedLayers);
  }

  // Canvas pixels the layer must cover: every point (with half the width and the fringe), and
  // the parent's rect, which is where strokes are meant to go; some room to grow besides.
  SDL_Rect layerArea(GameObject& parent, const SDL_Rect& old) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto add = [&](Vec2 p, float pad) {
      x0 = std::min(x0, p.x - pad);
      y0 = std::min(y0, p.y - pad);
      x1 = std::max(x1, p.x + pad);
      y1 = std::max(y1, p.y + pad);
    };
    for (const RunLine& l : runLines) {
      float pad = l.line->strokeWidthPx() / 2 + 2;
      for (int i = 0; i < l.line->strokeCount(); ++i) add(l.line->strokePoint(i), pad);
    }
    Vec2 c;
    float half = 0;
    if (strokeFrame(parent, c, half)) add(c, half);
    if (old.w > 0) {
      add({static_cast<float>(old.x), static_cast<float>(old.y)}, 0);
      add({static_cast<float>(old.x + old.w), static_cast<float>(old.y + old.h)}, 0);
    }
    constexpr float kRoom = 64;
    int ix0 = std::max(0, px(std::floor(x0 - kRoom))), iy0 = std::max(0, px(std::floor(y0 - kRoom)));
    int ix1 = std::min(kW, px(std::ceil(x1 + kRoom))), iy1 = std::min(kH, px(std::ceil(y1 + kRoom)));
    if (ix1 <= ix0 || iy1 <= iy0) return {0, 0, 0, 0};
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
  }

  static bool inside(const SDL_Rect& a, Vec2 p, float pad) {
    return p.x - pad >= a.x && p.y - pad >= a.y && p.x + pad <= a.x + a.w && p.y + pad <= a.y + a.h;
  }

  void keptStrokes(GameObject& parent, int run, Color tint) {
    StrokeLayer& L = layerFor(parent, run);
    bool redraw = !L.tex || L.lines.size() > runLines.size();
    for (size_t k = 0; k < L.lines.size() && !redraw; ++k)
      redraw = !stillDrawn(L.lines[k], runLines[k], k + 1 == L.lines.size());
    // What is new must fit the layer, else the layer grows.
    bool grow = false;
    for (size_t k = 0; k < runLines.size() && !redraw && !grow; ++k) {
      const StrokeSource& l = *runLines[k].line;
      float pad = l.strokeWidthPx() / 2 + 2;
      int from = k < L.lines.size() ? L.lines[k].count : 0;
      for (int i = from; i < l.strokeCount() && !grow; ++i) grow = !inside(L.area, l.strokePoint(i), pad);
    }
    if (redraw && restoreLayer(L)) {
      redraw = false;
      grow = false;
    }
    bool onLayer = false, relaid = redraw;  // relaid: the layer's texture or place is new
    if (redraw || grow) {
      SDL_Rect area = layerArea(parent, grow ? L.area : SDL_Rect{0, 0, 0, 0});
      // A layer that only grows keeps what it shows: copied into the larger one (or kept as it
      // is where it can grow no more, at the canvas's edges), only the new points drawn on it.
      SDL_Texture* before = nullptr;
      SDL_Rect was = L.area;
      if (!L.tex || area.w != L.area.w || area.h != L.area.h) {
        if (L.tex && !redraw)
          before = L.tex;
        else if (L.tex)
          SDL_DestroyTexture(L.tex);
        L.tex = area.w > 0 ? SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w, area.h)
                           : nullptr;
        if (L.tex) SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_BLEND);
      }
      L.area = area;
      if (redraw || !L.tex) L.lines.clear();
      if (!L.tex) {
        if (before) SDL_DestroyTexture(before);
        return;
      }
      if (redraw || before) {
        SDL_SetRenderTarget(r, L.tex);
        onLayer = true;
        // Clear to the run's colour made transparent: what is blended onto it keeps that colour
        // with the cover it had, and the layer then blends onto the frame as the strokes would.
        SDL_Color clear = sdl(runLines.at(0).line->strokeColor());
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, 0);
        SDL_RenderClear(r);
      }
      if (before) {
        relaid = true;
        SDL_Rect to{was.x - area.x, was.y - area.y, was.w, was.h};
        SDL_SetTextureBlendMode(before, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(before, 255, 255, 255);
        SDL_SetTextureAlphaMod(before, 255);
        SDL_RenderCopy(r, before, nullptr, &to);
        SDL_RenderFlush(r);
        SDL_DestroyTexture(before);
      }
    }
    Vec2 origin{static_cast<float>(L.area.x), static_cast<float>(L.area.y)};
    uint64_t before = L.drawn;
    float gx0 = 1e9f, gy0 = 1e9f, gx1 = -1e9f, gy1 = -1e9f;  // where the strokes grew
    for (size_t k = 0; k < runLines.size(); ++k) {
      const StrokeSource& l = *runLines[k].line;
      int from = 0;
      if (k < L.lines.size()) {
        from = L.lines[k].count;
        if (l.strokeCount() == from) continue;
        from = std::max(from - 1, 0);  // the new part starts where the drawn one ends
      }
      if (!onLayer) SDL_SetRenderTarget(r, L.tex);
      onLayer = true;
      linePts.clear();
      float pad = l.strokeWidthPx() / 2 + 2;
      for (int i = from; i < l.strokeCount(); ++i) {
        Vec2 p = l.strokePoint(i);
        linePts.push_back(p - origin);
        gx0 = std::min(gx0, p.x - pad), gy0 = std::min(gy0, p.y - pad);
        gx1 = std::max(gx1, p.x + pad), gy1 = std::max(gy1, p.y + pad);
      }
      drawStroke(linePts, l.strokeWidthPx(), l.strokeColor(), l.strokeGrain(), origin, k < L.lines.size() && from > 0);
      if (k < L.lines.size())
        L.lines[k] = keep(runLines[k], from > 0 ? &L.lines[k] : nullptr);
      else
        L.lines.push_back(keep(runLines[k]));
    }
    if (onLayer) {
      SDL_SetRenderTarget(r, target);
      L.drawn = ++layerDrawings;
    }
    if (!recording) return blitLayer(L.tex, L.area, tint);
    Cmd& k = record(Cmd::Kind::Layer);
    k.tex = L.tex;
    k.area = L.area;
    k.color = tint;
    k.drawn = L.drawn;
    if (onLayer && !relaid) {
      // Clipped to the layer, which is all of it the frame shows.
      int x0 = std::max(L.area.x, px(std::floor(gx0))), y0 = std::max(L.area.y, px(std::floor(gy0)));
      int x1 = std::min(L.area.x + L.area.w, px(std::ceil(gx1))),
          y1 = std::min(L.area.y + L.area.h, px(std::ceil(gy1)));
      if (x1 > x0 && y1 > y0) k.part = {x0, y0, x1 - x0, y1 - y0};
      k.partFrom = before;
    }
  }

  // Canvas pixels a command may touch, with a margin for rounding and soft edges; empty when
  // it draws nothing.
  SDL_Rect bounds(const Cmd& k) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto around = [&](Vec2 c, float hw, float hh) { x0 = c.x - hw, x1 = c.x + hw, y0 = c.y - hh, y1 = c.y + hh; };
    // A w x h box turned by deg about its centre: the box around it.
    auto turnedAround = [&](Vec2 c, float w, float h, float deg, float pad = 0) {
      float rad = deg * kDegToRad, cs = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
      around(c, (w * cs + h * sn) / 2 + pad, (w * sn + h * cs) / 2 + pad);
    };
    switch (k.kind) {
      case Cmd::Kind::Picture: {
        Vec2 c{k.f[0], k.f[1]};
        float w = k.f[2], h = k.f[3];
        if (turned(k.f[4]))
          turnedAround(c, w, h, k.f[4]);
        else
          around(c, w / 2, h / 2);
        break;
      }
      case Cmd::Kind::Text: {
        TextureView tv = cache->text(k.text, k.n[0], k.n[1] != 0, k.color, px(k.f[2]), k.n[2]);
        if (!tv) return {0, 0, 0, 0};
        // Left or right aligned in a rect of width rw, the text's centre sits off the rect's.
        float rw = k.f[2], tw = static_cast<float>(tv.w), th = static_cast<float>(tv.h), lx = 0;
        if (rw > 0 && k.n[2] == 0) lx = -rw / 2 + tw / 2;
        if (rw > 0 && k.n[2] == 2) lx = rw / 2 - tw / 2;
        if (turned(k.f[3])) {
          turnedAround({k.f[0], k.f[1]}, tw, th, k.f[3], std::fabs(lx));
        } else {
          // Only its inked columns: a wrapped text's picture spans the whole wrap width.
          float cl = static_cast<float>(tv.clearLeft), cr = static_cast<float>(tv.clearRight);
          around({k.f[0] + lx + (cl - cr) / 2, k.f[1]}, (tw - cl - cr) / 2, th / 2);
        }
        break;
      }
      case Cmd::Kind::Stroke: {
        if (k.pts.empty()) return {0, 0, 0, 0};
        x0 = x1 = k.pts[0].x, y0 = y1 = k.pts[0].y;
        for (Vec2 p : k.pts)
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        float pad = std::min(k.f[0], 4.f * kW) / 2 + 1;
        x0 -= pad, y0 -= pad, x1 += pad, y1 += pad;
        break;
      }
      case Cmd::Kind::Layer:
        x0 = static_cast<float>(k.area.x), y0 = static_cast<float>(k.area.y);
        x1 = x0 + static_cast<float>(k.area.w), y1 = y0 + static_cast<float>(k.area.h);
        break;
      case Cmd::Kind::Overlay: {
        // f: x, y, w, h; a text is centred on its rect and may be wider than it.
        float w = k.f[2], h = k.f[3];
        Vec2 c{k.f[0] + w / 2, k.f[1] + h / 2};
        if (static_cast<DrawCmd::Kind>(k.n[0]) == DrawCmd::Kind::Text) {
          TextureView tv = cache->text(k.text, px(k.f[5]), false, k.color, px(w), 1);
          if (!tv) return {0, 0, 0, 0};
          w = std::max(w, static_cast<float>(tv.w)), h = std::max(h, static_cast<float>(tv.h));
        }
        around(c, w / 2, h / 2);
        break;
      }
    }
    constexpr float kMargin = 3;
    if (!(x0 == x0) || !(y0 == y0) || !(x1 == x1) || !(y1 == y1)) return {0, 0, 0, 0};
    int ix0 = std::max(0, px(std::floor(x0 - kMargin))), iy0 = std::max(0, px(std::floor(y0 - kMargin)));
    int ix1 = std::min(kW, px(std::ceil(x1 + kMargin))), iy1 = std::min(kH, px(std::ceil(y1 + kMargin)));
    if (ix1 <= ix0 || iy1 <= iy0) return {0, 0, 0, 0};
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
  }

  static bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.w > 0 && b.w > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  }
  static bool holds(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;
  }
  static SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
  }
  static long areaOf(const SDL_Rect& a) { return static_cast<long>(a.w) * a.h; }

  void markDirty(const SDL_Rect& a) {
    if (a.w > 0 && a.h > 0) dirty.push_back(a);
  }

  // Two areas become one where the rect around both costs no more than the two, and the
  // closest pairs do while there are too many. (Areas may overlap: each is drawn complete.)
  void mergeDirty() {
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < dirty.size() && !merged; ++i)
        for (size_t j = i + 1; j < dirty.size() && !merged; ++j)
          if (meets(dirty[i], dirty[j]) && areaOf(unite(dirty[i], dirty[j])) <= areaOf(dirty[i]) + areaOf(dirty[j])) {
            dirty[i] = unite(dirty[i], dirty[j]);
            dirty.erase(dirty.begin() + static_cast<long>(j));
            merged = true;
          }
      if (!merged && dirty.size() > kMostAreas) {
        size_t bi = 0, bj = 1;
        long best = -1;
        for (size_t i = 0; i < dirty.size(); ++i)
          for (size_t j = i + 1; j < dirty.size(); ++j) {
            long grow = areaOf(unite(dirty[i], dirty[j])) - areaOf(dirty[i]) - areaOf(dirty[j]);
            if (best < 0 || grow < best) best = grow, bi = i, bj = j;
          }
        dirty[bi] = unite(dirty[bi], dirty[bj]);
        dirty.erase(dirty.begin() + static_cast<long>(bj));
        merged = true;
      }
    }
  }

  // Where this frame's list differs from the last one's: past the run both start with and
  // before the run both end with, commands compared one to one when as many are left on each
  // side (something moved or changed), else all of them (something came or went).
  static bool same(const Cmd& a, const Cmd& b) { return a == b && a.from == b.from; }
  // An upright text moved too little to reach other whole pixels (a hop slowing at its top)
  // draws exactly what it drew.
  bool sameText(const Cmd& a, const Cmd& b) {
    if (a.kind != Cmd::Kind::Text || b.kind != Cmd::Kind::Text || a.text != b.text || a.f[2] != b.f[2] ||
        a.f[3] != b.f[3] || turned(a.f[3]) || !std::equal(std::begin(a.n), std::end(a.n), std::begin(b.n)) ||
        !(a.color == b.color))
      return false;
    TextureView tv = cache->text(a.text, a.n[0], a.n[1] != 0, a.color, px(a.f[2]), a.n[2]);
    if (!tv) return true;
    float lx = textShift(tv, a.f[2], a.n[2]);
    SDL_Rect now = uprightText(tv, {a.f[0], a.f[1]}, lx), last = uprightText(tv, {b.f[0], b.f[1]}, lx);
    return now.x == last.x && now.y == last.y;
  }
  bool alike(const Cmd& a, const Cmd& b) { return same(a, b) || sameText(a, b); }
  // The same layer, shown the same way, drawn on since the last frame only where it grew.
  static bool grewOnly(const Cmd& now, const Cmd& last) {
    return now.kind == Cmd::Kind::Layer && last.kind == Cmd::Kind::Layer && now.tex == last.tex &&
           now.area.x == last.area.x && now.area.y == last.area.y && now.area.w == last.area.w &&
           now.area.h == last.area.h && now.color == last.color && now.part.w > 0 && now.partFrom == last.drawn;
  }

  void findChanges() {
    dirty.clear();
    size_t nNow = used, nLast = frameLast.size(), head = 0, tail = 0;
    while (head < nNow && head < nLast && alike(frameNow[head], frameLast[head])) {
      frameNow[head].box = frameLast[head].box;
      ++head;
    }
    while (tail < nNow - head && tail < nLast - head && alike(frameNow[nNow - 1 - tail], frameLast[nLast - 1 - tail])) {
      frameNow[nNow - 1 - tail].box = frameLast[nLast - 1 - tail].box;
      ++tail;
    }
    bool pairwise = nNow == nLast;
    for (size_t k = head; k < nNow - tail; ++k) {
      if (pairwise && alike(frameNow[k], frameLast[k])) {
        frameNow[k].box = frameLast[k].box;
        continue;
      }
      frameNow[k].box = bounds(frameNow[k]);
      if (pairwise && grewOnly(frameNow[k], frameLast[k])) {
        markDirty(frameNow[k].part);
        continue;
      }
      markDirty(frameNow[k].box);
      if (pairwise) markDirty(frameLast[k].box);
    }
    if (!pairwise)
      for (size_t k = head; k < nLast - tail; ++k) markDirty(frameLast[k].box);
    mergeDirty();
  }

  // Whether a picture is copied upright from a texture of another size (its size not yet held
  // still). Such a copy clipped to an area samples its texture from the area's corner, not the
  // picture's: it must be drawn within one area whole to show what a whole frame shows.
  static bool scaledCopy(const Cmd& k) {
    if (k.kind != Cmd::Kind::Picture || k.from.sv || !k.from.tv || turned(k.f[4]) || k.flip[0] || k.flip[1] ||
        !shows({k.f[0], k.f[1]}, k.f[2], k.f[3], k.f[5], k.color))
      return false;
    const TextureView& tv = k.from.tv;
    return px(tv.w * k.f[5]) != px(static_cast<float>(px(k.f[2])) * k.f[5]) || tv.h != px(k.f[3]);
  }

  // Each area a scaled copy meets grows to hold all of it, merged with the areas it then meets.
  void holdScaledCopies() {
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t k = 0; k < used; ++k) {
        const Cmd& c = frameNow[k];
        if (!scaledCopy(c) || c.box.w <= 0) continue;
        for (SDL_Rect& d : dirty)
          if (meets(d, c.box) && !holds(d, c.box)) {
            d = unite(d, c.box);
            grew = true;
          }
      }
      if (grew) mergeDirty();
    }
  }

  // Whether a command fills the area with one opaque colour: a plain rectangle, upright and
  // whole, reaching past the area by more than the renderer's rounding of its edges.
  static bool covers(const Cmd& k, const SDL_Rect& d) {
    if (k.kind != Cmd::Kind::Picture || (k.sprite && k.sprite->kind != SpriteData::Kind::Rect) || turned(k.f[4]) ||
        k.flip[0] || k.flip[1] || !(k.f[5] >= 1) || !shows({k.f[0], k.f[1]}, k.f[2], k.f[3], k.f[5], k.color))
      return false;
    Color col = k.sprite ? k.color * k.sprite->color : k.color;
    if (sdl(col).a != 255) return false;
    float x0 = k.f[0] - k.f[2] / 2, y0 = k.f[1] - k.f[3] / 2, x1 = x0 + k.f[2], y1 = y0 + k.f[3];
    constexpr float kRounding = 2;
    return x0 <= d.x - kRounding && y0 <= d.y - kRounding && x1 >= d.x + d.w + kRounding && y1 >= d.y + d.h + kRounding;
  }

  // A new scene's first frame: the pictures it will ask the cache for are made together, on
  // the cores to spare, instead of one by one as they are asked for.
  bool scenesNew = false;
  void makeTogether() {
    std::vector<SpriteCache::SurfaceAsk> asks;
    std::vector<SpriteCache::TextAsk> texts;
    for (size_t i = 0; i < used; ++i) {
      const Cmd& k = frameNow[i];
      // As bounds() asks for them.
      if (k.kind == Cmd::Kind::Text)
        texts.push_back({k.text, k.n[0], k.n[1] != 0, k.color, px(k.f[2]), k.n[2]});
      else if (k.kind == Cmd::Kind::Overlay && static_cast<DrawCmd::Kind>(k.n[0]) == DrawCmd::Kind::Text)
        texts.push_back({k.text, px(k.f[5]), false, k.color, px(k.f[2]), 1});
      if (k.kind != Cmd::Kind::Picture || !shows({k.f[0], k.f[1]}, k.f[2], k.f[3], k.f[5], k.color) ||
          !asksSurface(k.sprite, k.f[4], k.flip[0], k.flip[1], k.f[5], k.color))
        continue;
      asks.push_back(
          {k.sprite, std::max(px(k.f[2]), 1), std::max(px(k.f[3]), 1), k.f[6], turned(k.f[4]) ? k.f[4] : 0.f});
    }
    cache->makeTogether(asks);
    cache->makeTextsTogether(texts);
  }

  // The commands of this frame onto the canvas: only the areas that changed, or all of it.
  void drawRecorded() {
    // Every picture's source is asked for, drawn or not: the sprite cache then keeps what is
    // shown, and a picture it has made afresh (its size held still) counts as changed.
    bool known = lastValid;
    if (scenesNew) makeTogether();
    for (size_t i = 0; i < used; ++i)
      if (Cmd& k = frameNow[i]; k.kind == Cmd::Kind::Picture)
        k.from =
            pick(k.sprite, {k.f[0], k.f[1]}, k.f[2], k.f[3], k.f[4], k.flip[0], k.flip[1], k.f[5], k.color, k.f[6]);
    findChanges();
    holdScaledCopies();
    lastValid = false;  // until the frame is drawn
    long area = 0;
    for (const SDL_Rect& d : dirty) area += areaOf(d);
    allDirty = !known || static_cast<double>(area) > kMostOfIt * kW * kH;
    if (allDirty) {
      begin();
      for (size_t k = 0; k < used; ++k) replay(frameNow[k]);
    } else if (!dirty.empty()) {
      Color bg = background();
      Uint32 fill = SDL_MapRGB(surface->format, byte(bg.r), byte(bg.g), byte(bg.b));
      for (const SDL_Rect& d : dirty) {
        SDL_RenderFlush(r);
        SDL_RenderSetClipRect(r, &d);
        SDL_SetClipRect(surface, &d);
        // What lies under an opaque rectangle over the whole area (a sky, a wall) is not drawn.
        size_t from = used;
        while (from > 0 && !covers(frameNow[from - 1], d)) --from;
        if (from == 0) SDL_FillRect(surface, &d, fill);
        for (size_t k = from > 0 ? from - 1 : 0; k < used; ++k)
          if (meets(frameNow[k].box, d)) replay(frameNow[k]);
        SDL_RenderFlush(r);
      }
      SDL_RenderSetClipRect(r, nullptr);
      SDL_SetClipRect(surface, nullptr);
    }
    lastValid = true;
    if (window) {
      if (allDirty || unshown.size() + dirty.size() > 4 * kMostAreas)
        unshownAll = true;
      else
        unshown.insert(unshown.end(), dirty.begin(), dirty.end());
    }
    // The commands beyond this frame's stay for reuse; frameLast keeps only this frame's.
    std::swap(frameNow, frameLast);
    if (frameNow.size() < frameLast.size()) frameNow.resize(frameLast.size());
    frameLast.resize(used);
    used = 0;
  }

  // Forgets the last frame: the next one is drawn and shown whole.
  void forget() {
    recording = false;
    lastValid = false;
    used = 0;
    frameLast.clear();
  }

  // Layers of strokes whose parent is gone.
  void dropGoneLayers() {
    for (auto it = layers.begin(); it != layers.end();) {
      if ((*it)->parent.empty()) {
        saveLayer(**it);
        if ((*it)->tex) SDL_DestroyTexture((*it)->tex);
        it = layers.erase(it);
      } else {
        ++it;
      }
    }
  }

  // A thick stroke through points (pixels of the current target, whose top-left is `origin`
  // on the canvas): a solid core with a one-pixel fringe fading out, so edges look smooth
  // without MSAA, and round joins and caps. `grain` takes cover away by the canvas-fixed
  // pattern of grainTexture(). Without `firstJoin` the first point gets no round cap: it
  // continues a stroke already drawn. Long strokes go to the renderer in pieces.
  void drawStroke(const std::vector<Vec2>& pts, float widthPx, Color c, float grain = 0, Vec2 origin = {0, 0},
                  bool continues = false) {
    if (pts.empty() || !(widthPx > 0) || c.a <= 0) return;
    // Points a broken scene put at infinity, or widths far wider than the canvas, draw nothing.
    if (!std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return finite(p); })) return;
    widthPx = std::min(widthPx, 4.f * kW);
    SDL_Texture* tex = grain > 0 ? grainTexture(grain) : nullptr;
    float hw = widthPx / 2;
    float core = std::max(hw - 0.5f, 0.f), outer = hw + 0.5f;
    SDL_Color solid = sdl(c), clear = solid;
    clear.a = 0;
    auto add = [&](Vec2 p, SDL_Color col) {
      Vec2 g = p + origin;
      verts.push_back(SDL_Vertex{{p.x, p.y}, col, {g.x / kW, g.y / kH}});
      return static_cast<int>(verts.size() - 1);
    };
    auto tri = [&](int a, int b, int d) { idx.insert(idx.end(), {a, b, d}); };
    auto band = [&](Vec2 a, Vec2 b, Vec2 n, float r0, float r1, SDL_Color c0, SDL_Color c1) {
      int i0 = add(a + n * r0, c0), i1 = add(b + n * r0, c0), i2 = add(b + n * r1, c1), i3 = add(a + n * r1, c1);
      tri(i0, i1, i2);
      tri(i0, i2, i3);
    };
    int segs = std::clamp(px(outer * 1.5f), 8, 32);
    // Round joins and caps: a whole circle at every point. (An arc on the outer side of each
    // turn alone would be cheaper, but the software rasteriser leaves pinholes where it meets
    // the segments' ends; the circle covers them.)
    auto join = [&](Vec2 p) {
      int centre = add(p, solid);
      int prevCore = -1, prevOuter = -1, firstCore = -1, firstOuter = -1;
      for (int k = 0; k < segs; ++k) {
        float a = 2 * 3.14159265f * k / segs;
        Vec2 dir{std::cos(a), std::sin(a)};
        int ic = add(p + dir * core, solid), io = add(p + dir * outer, clear);
        if (k == 0)
          firstCore = ic, firstOuter = io;
        else {
          tri(centre, prevCore, ic);
          tri(prevCore, prevOuter, io);
          tri(prevCore, io, ic);
        }
        prevCore = ic;
        prevOuter = io;
      }
      tri(centre, prevCore, firstCore);
      tri(prevCore, prevOuter, firstOuter);
      tri(prevCore, firstOuter, firstCore);
    };
    auto flush = [&] {
      if (idx.empty()) return;
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(r, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                         static_cast<int>(idx.size()));
      verts.clear();
      idx.clear();
    };
    verts.clear();
    idx.clear();
    constexpr size_t kPiece = 2048;  // points a piece
    for (size_t i = 0; i < pts.size(); ++i) {
      if (i + 1 < pts.size()) {
        Vec2 a = pts[i], b = pts[i + 1], d = b - a;
        float len = d.length();
        if (len >= 1e-4f) {
          Vec2 n{-d.y / len, d.x / len};
          band(a, b, n, -core, core, solid, solid);
          band(a, b, n, core, outer, solid, clear);
          band(a, b, n * -1.f, core, outer, solid, clear);
        }
      }
      if (i > 0 || !continues) join(pts[i]);
      if ((i + 1) % kPiece == 0) flush();
    }
    flush();
  }

  // White with flecks of less cover, the size of the canvas and fixed to it, so strokes drawn
  // at different times share one pattern; one texture for each sixteenth of grain used.
  SDL_Texture* grainTexture(float grain) {
    int level = std::clamp(px(grain * 16), 1, 16);
    for (auto& [l, t] : grainTex)
      if (l == level) return t;
    float depth = level / 16.f;
    std::vector<Uint32> px(static_cast<size_t>(kW) * kH);
    Uint32 seed = 0x9e3779b9u;
    auto next = [&] {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return seed;
    };
    // Coarse cells of a few pixels, each faint or not, over a fine noise.
    constexpr int kCell = 3;
    std::vector<float> cells(static_cast<size_t>((kW / kCell + 2) * (kH / kCell + 2)));
    for (float& v : cells) v = (next() & 0xffff) / 65535.f;
    int cw = kW / kCell + 2;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float coarse = cells[static_cast<size_t>((y / kCell) * cw + x / kCell)];
        float fine = (next() & 0xffff) / 65535.f;
        float gap = std::clamp((coarse * 0.6f + fine * 0.4f - 0.45f) * 2.2f, 0.f, 1.f);
        px[static_cast<size_t>(y) * kW + x] = (static_cast<Uint32>(byte(1 - depth * gap)) << 24) | 0xffffffu;
      }
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, px.data(), kW * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    grainTex.emplace_back(level, t);
    return t;
  }

  // The overlays' draw lists, lowest order first.
  void drawOverlays(World& world) {
    overlays = world.overlays();
    std::stable_sort(overlays.begin(), overlays.end(), [](Overlay* a, Overlay* b) { return a->order() < b->order(); });
    for (Overlay* o : overlays) {
      cmds.clear();
      World::guard("overlay draw", [&] { o->draw(cmds); });
      for (const DrawCmd& d : cmds) {
        if (!recording) {
          overlayCmd(d);
          continue;
        }
        if (OverlayPicture op; overlayPicture(d, op)) {
          picture(op.sp, op.c, op.w, op.h, 0, false, false, 1, op.tint, op.radius);
          continue;
        }
        Cmd& k = record(Cmd::Kind::Overlay);
        k.n[0] = static_cast<int>(d.kind);
        float f[6] = {d.x, d.y, d.w, d.h, d.radius, d.textSize};
        std::copy(std::begin(f), std::end(f), k.f);
        k.color = d.color;
        k.text = d.text;
      }
    }
  }

  // An overlay's rounded rect or emoji as the picture it is drawn as; false for other kinds.
  struct OverlayPicture {
    Sprite sp;
    Vec2 c;
    float w = 0, h = 0, radius = 0;
    Color tint;
  };
  bool overlayPicture(const DrawCmd& d, OverlayPicture& op) {
    op.c = {d.x + d.w / 2, d.y + d.h / 2};
    if (d.kind == DrawCmd::Kind::RoundRect) {
      op.sp = cache->roundRectSprite(d.color);
      op.w = d.w, op.h = d.h, op.radius = d.radius, op.tint = Color::white();
      return true;
    }
    if (d.kind != DrawCmd::Kind::Emoji) return false;
    op.sp = cache->emojiSprite(d.text);
    Vec2 rs = cache->rasterSize(op.sp);
    float w = d.w, h = d.h, aspect = rs.y > 0 ? rs.x / rs.y : 1.f;
    if (w / std::max(h, 1e-3f) > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    op.w = w, op.h = h, op.tint = d.color;
    return true;
  }

  void overlayCmd(const DrawCmd& d) {
    Vec2 c{d.x + d.w / 2, d.y + d.h / 2};
    if (OverlayPicture op; overlayPicture(d, op))
      return drawPicture(op.sp, op.c, op.w, op.h, 0, false, false, 1, op.tint, op.radius);
    switch (d.kind) {
      case DrawCmd::Kind::Rect:
        fillRect(d.x, d.y, d.w, d.h, d.color);
        break;
      case DrawCmd::Kind::RoundRect:
      case DrawCmd::Kind::Emoji:
        break;
      case DrawCmd::Kind::Text: {
        TextureView tv = cache->text(d.text, px(d.textSize), false, d.color, px(d.w), 1);
        if (!tv) break;
        SDL_SetTextureColorMod(tv.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tv.tex, byte(d.color.a));
        SDL_Rect dst{px(c.x - tv.w / 2.f), px(c.y - tv.h / 2.f), tv.w, tv.h};
        SDL_RenderCopy(r, tv.tex, nullptr, &dst);
        break;
      }
    }
  }

  // Made ahead, a little each frame from a scene's second frame on: the pictures and texts
  // that every object of it, shown or hidden, would draw as it stands (a closed panel, what a
  // tap brings out), so that their first showing costs no more than a copy. Never before a
  // scene's first frame, which stays as quick as it was.
  struct Ahead {
    Sprite sprite;  // a picture, or (when empty) a text
    int w = 0, h = 0;
    float radius = 0, angle = 0;
    std::string text;
    int size = 0, wrap = 0, align = 1;
    bool bold = false;
    Color color;
  };
  enum class AheadStage { Idle, Rasters, Pictures, Files, Overlays };
  AheadStage aheadStage = AheadStage::Idle;
  std::vector<Ahead> ahead;
  size_t aheadNext = 0;
  // The rooms the scene names, read ahead after its own pictures.
  bool filesListed = false;
  std::vector<std::string> seenNames, cameFrom;  // the scenes shown now, and before them
  std::vector<const SceneEntry*> nextFiles;
  size_t filesNext = 0;
  std::future<std::set<std::string>> reading;  // the file being read on a thread
  std::vector<Sprite> nextRasters;
  const SceneEntry* toHold = nullptr;               // read, its pictures' sources decoded, its pictures not yet made
  std::future<std::unique_ptr<HeldScene>> holding;  // that room being built on a thread
  std::string holdingPath;
  bool holdingStale = false;                     // asked for by a scene no longer shown
  std::vector<Ahead> nextAhead;                  // what that room would draw as its file gives it
  static constexpr double kAheadBudgetMs = 1.5;  // of each frame

  // Takes down what the objects' draw steps would draw, drawing nothing.
  struct AheadPainter final : Painter {
    Impl& m;
    explicit AheadPainter(Impl& impl) : m(impl) {}
    void picture(const Sprite& sp, Vec2 c, float w, float h, float deg, bool flipX, bool flipY, float fill, Color,
                 float radiusPx) override {
      // As drawPicture chooses its way for an untinted picture.
      if (!sp || w < 0.5f || h < 0.5f || fill <= 0 || !m.surface || flipX || flipY) return;
      float reach = (w + h) / 2;
      if (!finite(c) || !std::isfinite(reach) || c.x + reach < 0 || c.x - reach > kW || c.y + reach < 0 ||
          c.y - reach > kH || w > 8.f * kW || h > 8.f * kW)
        return;
      bool isRect = sp->kind == SpriteData::Kind::Rect;
      if (turned(deg) ? fill < 1 : isRect) return;
      Ahead a;
      a.sprite = sp;
      a.w = std::max(px(w), 1);
      a.h = std::max(px(h), 1);
      a.radius = radiusPx;
      a.angle = turned(deg) ? deg : 0.f;
      m.ahead.push_back(std::move(a));
    }
    void text(const std::string& s, Vec2, float rw, int size, bool bold, int align, float, Color c) override {
      Ahead a;
      a.text = s;
      a.size = size;
      a.bold = bold;
      a.align = align;
      a.wrap = px(rw);
      a.color = c;
      m.ahead.push_back(std::move(a));
    }
    void stroke(const std::vector<Vec2>&, float, Color, float) override {}
    Vec2 rasterSize(const Sprite& s) override { return m.cache->warmRaster(s); }
  };

  void aheadObject(GameObject& o, AheadPainter& p) {
    for (auto& c : o.components())
      if (const DrawStep* st = stepOf(*c); st && st->draw && c->alive() && firstOfType(o, *c, *st))
        st->draw(*c, p, Color::white());
    for (GameObject* k : o.children()) aheadObject(*k, p);
  }

  // Makes ahead what one taken-down draw asks for (only its source, for a picture, when
  // rasterOnly). What fails here is reported when it is shown, as before.
  void warm(const Ahead& a, bool rasterOnly) {
    try {
      if (rasterOnly)
        cache->warmRaster(a.sprite);
      else if (a.sprite)
        cache->warmSurface(a.sprite, a.w, a.h, a.radius, a.angle);
      else
        cache->warmText(a.text, a.size, a.bold, a.color, a.wrap, a.align);
    } catch (const std::exception&) {
    }
  }

  // First every picture's source is decoded (so that the draw steps read their sizes without
  // waiting), then what each object would draw is taken down and made, within the frame's budget.
  void makeAhead(World& world) {
    if (aheadStage == AheadStage::Idle) return;
    if (aheadStage == AheadStage::Files) {
      readNextScene(world);
      return;
    }
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto spent = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    if (ahead.empty() && aheadStage == AheadStage::Rasters) {
      std::vector<Sprite> want;
      world.forEachObject([&](GameObject& o) {
        for (auto& c : o.components())
          if (const DrawStep* st = stepOf(*c); st && st->pictures && c->alive()) st->pictures(*c, want);
      });
      for (Sprite& sp : want)
        if (sp && sp->fromImage()) {
          Ahead a;
          a.sprite = std::move(sp);
          ahead.push_back(std::move(a));
        }
      aheadNext = 0;
    }
    for (; aheadNext < ahead.size() && spent() < kAheadBudgetMs; ++aheadNext)
      warm(ahead[aheadNext], aheadStage == AheadStage::Rasters);
    if (aheadNext < ahead.size()) return;
    ahead.clear();
    aheadNext = 0;
    if (aheadStage == AheadStage::Overlays) {
      aheadStage = AheadStage::Idle;
      return;
    }
    if (aheadStage == AheadStage::Pictures) {
      aheadStage = AheadStage::Files;
      return;
    }
    aheadStage = AheadStage::Pictures;
    AheadPainter p(*this);
    try {
      for (auto& scene : world.scenes())
        for (auto& root : scene->roots()) aheadObject(*root, p);
    } catch (const std::exception&) {
    }
  }

  // What a hidden overlay would draw when it opens, taken down as drawOverlays would draw it.
  void aheadOverlay(Overlay& o, AheadPainter& p) {
    cmds.clear();
    World::guard("overlay draw", [&] { o.drawAhead(cmds); });
    for (const DrawCmd& d : cmds) {
      if (OverlayPicture op; overlayPicture(d, op))
        p.picture(op.sp, op.c, op.w, op.h, 0, false, false, 1, op.tint, op.radius);
      else if (d.kind == DrawCmd::Kind::Text)
        p.text(d.text, {d.x + d.w / 2, d.y + d.h / 2}, d.w, px(d.textSize), false, 1, 0, d.color);
    }
    cmds.clear();
  }

  // Once this scene's pictures are made, the rooms it names (where its doors lead) are read
  // ahead, a file a frame, and their pictures' sources decoded within the frame's budget: the
  // frame that switches to one then builds it and scales its pictures, no more.
  void readNextScene(World& world) {
    const std::vector<SceneEntry>& catalogue = world.catalogue();
    auto pathOf = [&](const SceneEntry& e) {
      return (std::filesystem::path(world.config().dataDir) / "scenes" / e.file).string();
    };
    auto read = [&](const SceneEntry& e) {
      try {
        return readSceneAhead(world, pathOf(e));
      } catch (const std::exception&) {
        return std::set<std::string>();
      }
    };
    auto shown = [&](const std::string& name) {
      for (auto& scene : world.scenes())
        if (scene->name() == name) return true;
      return false;
    };
    if (!filesListed) {
      filesListed = true;
      nextFiles.clear();
      auto add = [&](const std::string& name) {
        for (const SceneEntry& next : catalogue)
          if (next.name == name && !shown(name) &&
              std::find(nextFiles.begin(), nextFiles.end(), &next) == nextFiles.end())
            nextFiles.push_back(&next);
      };
      for (auto& scene : world.scenes())
        for (const SceneEntry& e : catalogue)
          if (e.name == scene->name())
            for (const std::string& text : read(e)) {
              add(text);
              for (auto& [type, loads] : world.loadedByCode())  // a component type the scene holds
                if (type == text) add(loads);
            }
      // The way back last: the rooms ahead are the likelier next.
      std::stable_partition(nextFiles.begin(), nextFiles.end(), [&](const SceneEntry* e) {
        return std::find(cameFrom.begin(), cameFrom.end(), e->name) == cameFrom.end();
      });
      return;
    }
    if (!nextAhead.empty()) {
      warmNext();
      return;
    }
    if (nextRasters.empty() && holding.valid()) {
      if (holding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
      std::unique_ptr<HeldScene> held;
      try {
        held = holding.get();
      } catch (const std::exception&) {  // reported by the build that loads it
      }
      if (held && !holdingStale) takeDownNext(world, std::move(held), holdingPath);
      holdingStale = false;
      return;
    }
    if (nextRasters.empty() && toHold && !reading.valid()) {
      const SceneEntry& e = *toHold;
      toHold = nullptr;
      if (startHolding(world, e)) return;
      try {
        takeDownNext(world, holdScene(world, holdingPath, e.name), holdingPath);
      } catch (const std::exception&) {
      }
      return;
    }
    if (nextRasters.empty() && (reading.valid() || (!toHold && !holding.valid() && filesNext < nextFiles.size()))) {
      // A big room and its templates take a few milliseconds to parse: on a thread where
      // there is one to spare, else here.
      std::set<std::string> texts;
      if (!reading.valid()) {
        const SceneEntry& e = *nextFiles[filesNext++];
        toHold = &e;
        if (std::thread::hardware_concurrency() > 1) {
          try {
            reading = std::async(std::launch::async, [data = world.config().dataDir, path = pathOf(e)] {
              return readSceneAhead(data, path);
            });
            return;
          } catch (const std::system_error&) {
          }
        }
        texts = read(e);
      } else if (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
      } else {
        try {
          texts = reading.get();
        } catch (const std::exception&) {
          reading = {};
        }
      }
      for (const std::string& text : texts)
        if (text.rfind("emoji:", 0) == 0 || text.rfind("png:", 0) == 0) {
          try {
            nextRasters.push_back(world.assets().sprite(text));
          } catch (const std::exception&) {  // reported when it is shown
          }
        }
      // Building the room takes milliseconds: on a thread where there is one to spare, while
      // its pictures' sources are decoded here.
      if (!toHold) return;
      holdingPath = pathOf(*toHold);
      if (!holding.valid() && startHolding(world, *toHold)) toHold = nullptr;
      return;
    }
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    while (!nextRasters.empty() &&
           std::chrono::duration<double, std::milli>(Clock::now() - start).count() < kAheadBudgetMs) {
      try {
        cache->warmRaster(nextRasters.back());
      } catch (const std::exception&) {
      }
      nextRasters.pop_back();
    }
    if (nextRasters.empty() && !toHold && !holding.valid() && filesNext >= nextFiles.size()) {
      // Last, what the hidden overlays would draw (a grown-up's tap opens them, seldom the
      // next thing a child does).
      aheadStage = AheadStage::Overlays;
      AheadPainter p(*this);
      for (Overlay* o : world.overlays()) aheadOverlay(*o, p);
    }
  }

  // Builds the room at holdingPath on a thread of its own; false where there is none to spare.
  bool startHolding(World& world, const SceneEntry& e) {
    if (std::thread::hardware_concurrency() <= 1) return false;
    try {
      holding = std::async(std::launch::async,
                           [&world, path = holdingPath, name = e.name] { return holdSceneAhead(world, path, name); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // The room is built as its file gives it, never brought to life (nothing of it starts, no
  // choice of it is made), and what its objects would draw is taken down, then dropped: the
  // pictures are made ahead at the sizes they have there, and shown only where the switching
  // frame asks for exactly those.
  void takeDownNext(World& world, std::unique_ptr<HeldScene> held, const std::string& path) {
    std::vector<Ahead> keep;
    keep.swap(ahead);
    AheadPainter p(*this);
    try {
      for (auto& root : held->scene->roots()) aheadObject(*root, p);
    } catch (const std::exception&) {
    }
    nextAhead.swap(ahead);
    ahead.swap(keep);
    std::reverse(nextAhead.begin(), nextAhead.end());
    world.keepAhead(path, std::move(held));
  }

  void warmNext() {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    while (!nextAhead.empty() &&
           std::chrono::duration<double, std::milli>(Clock::now() - start).count() < kAheadBudgetMs) {
      warm(nextAhead.back(), false);
      nextAhead.pop_back();
    }
  }

  // A scene shown for the first time: its pictures are decoded together before drawing.
  // Returns whether the scenes changed.
  bool preloadNewScenes(World& world) {
    std::vector<const Scene*> now;
    for (auto& sc : world.scenes()) now.push_back(sc.get());
    if (now == scenesSeen) return false;
    cameFrom = seenNames;
    seenNames.clear();
    for (auto& sc : world.scenes()) seenNames.push_back(sc->name());
    scenesSeen = now;
    cache->dropAhead();
    ahead.clear();
    aheadNext = 0;
    filesListed = false;
    filesNext = 0;
    nextRasters.clear();
    toHold = nullptr;
    holdingStale = holding.valid();
    nextAhead.clear();
    aheadStage = AheadStage::Rasters;
    std::vector<Sprite> want;
    world.forEachObject([&](GameObject& o) {
      if (!o.activeInHierarchy()) return;
      for (auto& c : o.components())
        if (const DrawStep* st = stepOf(*c);
            st && st->pictures && c->alive() && firstOfType(o, *c, *st) && c->enabled())
          st->pictures(*c, want);
    });
    cache->preload(want);
    return true;
  }

  void begin() {
    if (target) SDL_SetRenderTarget(r, target);
    Color bg = background();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    SDL_RenderClear(r);
  }
};

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {}
Canvas::~Canvas() = default;

Color Canvas::background() { return {0xf3 / 255.f, 0xef / 255.f, 0xe6 / 255.f, 1}; }
SDL_Renderer* Canvas::renderer() const { return impl_->window ? nullptr : impl_->r; }
bool Canvas::drawsInMemory() const { return impl_->surface != nullptr; }
SpriteCache& Canvas::sprites() { return *impl_->cache; }

std::unique_ptr<Canvas> Canvas::headless() {
  std::unique_ptr<Canvas> c(new Canvas());
  Impl& m = *c->impl_;
  m.drawInMemory();
  m.cache = std::make_unique<SpriteCache>(m.r);
  m.begin();
  return c;
}

namespace {

// Whether a renderer draws without a GPU: SDL's own software renderer, or OpenGL served by a
// software rasteriser (Mesa's llvmpipe and softpipe, SwiftShader).
bool softwareRenderer(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0) return false;
  std::string name = info.name;
  if (info.flags & SDL_RENDERER_SOFTWARE || name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
  if (!text) return false;
  std::string gl = reinterpret_cast<const char*>(text);
  std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char ch) { return std::tolower(ch); });
  for (const char* soft : {"llvmpipe", "softpipe", "software", "swiftshader", "swrast"})
    if (gl.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

std::unique_ptr<Canvas> Canvas::forWindow(SDL_Window* window, WindowDrawing how) {
  std::unique_ptr<Canvas> c(new Canvas());
  Impl& m = *c->impl_;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Renderer* wr =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!wr) wr = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!wr && how == WindowDrawing::Gpu)
    throw std::runtime_error(std::string("cannot make a renderer for the window: ") + SDL_GetError());
  SDL_RendererInfo info{};
  if (wr) SDL_GetRendererInfo(wr, &info);
  std::string name = info.name ? info.name : "no";
  bool inMemory = how == WindowDrawing::Software || !wr || (how == WindowDrawing::Auto && softwareRenderer(wr));
  if (inMemory) {
    // The window's renderer would only copy the frame through a texture (through software GL
    // on such machines, which costs more than drawing it): the frame goes to the window's
    // own pixels instead, which SDL then hands to the display as they are.
    if (wr) SDL_DestroyRenderer(wr);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    if (!ws) throw std::runtime_error(std::string("cannot reach the window's pixels: ") + SDL_GetError());
    m.window = window;
    SDL_AddEventWatch(Impl::exposed, &m);
    Uint32 format = ws->format->format;
    m.drawInMemory(ws->format->BytesPerPixel == 4 && !SDL_ISPIXELFORMAT_INDEXED(format)
                       ? format
                       : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
  } else {
    m.r = wr;
    SDL_RenderSetLogicalSize(m.r, kW, kH);
    if (SDL_RenderTargetSupported(m.r))
      m.target = SDL_CreateTexture(m.r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kW, kH);
  }
  m.cache = std::make_unique<SpriteCache>(m.r);
  log::debug("window: the " + name + " renderer; the canvas draws " + (inMemory ? "in memory" : "on it"));
  m.begin();
  return c;
}

void Canvas::draw(World& world) {
  Impl& m = *impl_;
  bool newScenes = m.preloadNewScenes(world);
  m.scenesNew = newScenes;
  if (m.surface) {
    m.recording = true;
    m.used = 0;
    try {
      for (auto& scene : world.scenes())
        for (auto& root : scene->roots()) m.object(*root, Color::white());
    } catch (...) {
      m.forget();
      throw;
    }
    m.drawOverlays(world);
    m.recording = false;
    try {
      m.drawRecorded();
    } catch (...) {
      m.forget();
      throw;
    }
  } else {
    m.begin();
    for (auto& scene : world.scenes())
      for (auto& root : scene->roots()) m.object(*root, Color::white());
    m.drawOverlays(world);
  }
  SDL_RenderFlush(m.r);
  if (!newScenes) m.makeAhead(world);
  m.cache->endFrame();
  m.dropGoneLayers();
}

void Canvas::drawStroke(const std::vector<Vec2>& points, float widthPx, Color color) {
  impl_->drawStroke(points, widthPx, color);
  impl_->lastValid = false;  // drawn outside the frame's list: the next frame is drawn whole
}

void Canvas::redrawWhole() {
  impl_->lastValid = false;
  impl_->unshownAll = true;
}

void Canvas::present() {
  Impl& m = *impl_;
  if (m.surface) {
    SDL_RenderFlush(m.r);
    if (m.window) m.show();
    return;
  }
  if (m.target) {
    SDL_SetRenderTarget(m.r, nullptr);
    SDL_SetRenderDrawColor(m.r, 0, 0, 0, 255);
    SDL_RenderClear(m.r);
    SDL_RenderCopy(m.r, m.target, nullptr, nullptr);
  }
  SDL_RenderPresent(m.r);
}

bool Canvas::savePng(const std::string& path) {
  Impl& m = *impl_;
  SDL_RenderFlush(m.r);
  if (m.surface) return writePng(m.surface, path);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  if (m.target) SDL_SetRenderTarget(m.r, m.target);
  bool ok = SDL_RenderReadPixels(m.r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 && writePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

Color Canvas::pixel(int x, int y) {
  Impl& m = *impl_;
  if (x < 0 || y < 0 || x >= kW || y >= kH) return {0, 0, 0, 0};
  SDL_RenderFlush(m.r);
  Uint32 p = 0;
  if (m.surface) {
    p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(m.surface->pixels) + y * m.surface->pitch + x * 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(p, m.surface->format, &r, &g, &b, &a);
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  } else {
    if (m.target) SDL_SetRenderTarget(m.r, m.target);
    SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(m.r, &one, SDL_PIXELFORMAT_ARGB8888, &p, 4);
  }
  return {((p >> 16) & 255) / 255.f, ((p >> 8) & 255) / 255.f, (p & 255) / 255.f, (p >> 24) / 255.f};
}

}  // namespace eng
