#include "engine/platform/SpriteCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <cmath>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/platform/Blend.h"

namespace eng {

namespace {

constexpr int kEmojiPointSize = 109;  // the colour emoji font's one bitmap strike
constexpr int kMaxSide = 4096;
constexpr long kForgetAfter = 300;  // frames unused before a texture is released
constexpr int kChurnWindow = 60;    // frames
constexpr int kChurnLimit = 4;      // new sizes of one sprite per window before scaling
constexpr int kCreateBudget = 48;   // new exact textures per frame
constexpr size_t kPreloadThreads = 4;
constexpr long kWarmKeep = 1800;            // frames a picture made ahead is kept while it waits to be shown
constexpr long kTurnMaxPixels = 320 * 320;  // larger pictures that keep turning are drawn turned by SDL
constexpr int kTurnAhead = 3;               // steps of a turning picture made ahead
constexpr float kTurnRimPx = 0.5f;          // how far a step may move a turning picture's rim

// A picture changing size (a bounce): up to this large, for this many frames of change, its next
// sizes made ahead for this many frames; the sizes it was shown at kept this many frames unused
// (a bounce recurs), within this many pixels a picture.
constexpr long kResizeMaxPixels = 400 * 400;
constexpr int kResizeRun = 48;
constexpr int kResizeAhead = 2;
constexpr long kResizeKeep = 1200;
constexpr long kResizeKeptPixels = 1 << 18;

// Rounds half up like lround for these non-negative values, without the library call (this
// runs for every pixel made).
Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

SDL_Surface* argb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

// Per output pixel, the source pixels it covers and their weights: an area average when
// shrinking, a linear blend when growing. Worked out once per size, all in three flat arrays
// (pixel i's taps are [first[i], first[i + 1])).
struct Taps {
  std::vector<int> first, src;
  std::vector<float> weight;
};
Taps taps(int sn, int dn) {
  Taps out;
  out.first.reserve(static_cast<size_t>(dn) + 1);
  double scale = static_cast<double>(dn) / sn;
  for (int i = 0; i < dn; ++i) {
    size_t from = out.src.size();
    out.first.push_back(static_cast<int>(from));
    if (scale < 1) {
      double l = i / scale, r = (i + 1) / scale, sum = 0;
      for (int j = static_cast<int>(std::floor(l)); j < static_cast<int>(std::ceil(r)) && j < sn; ++j) {
        double w = std::min(r, j + 1.0) - std::max(l, static_cast<double>(j));
        if (w > 0) out.src.push_back(j), out.weight.push_back(static_cast<float>(w)), sum += w;
      }
      for (size_t k = from; k < out.weight.size(); ++k) out.weight[k] = static_cast<float>(out.weight[k] / sum);
    } else {
      double u = (i + 0.5) / scale - 0.5;
      int j0 = static_cast<int>(std::floor(u));
      float f = static_cast<float>(u - j0);
      out.src.push_back(std::clamp(j0, 0, sn - 1)), out.weight.push_back(1 - f);
      out.src.push_back(std::clamp(j0 + 1, 0, sn - 1)), out.weight.push_back(f);
    }
  }
  out.first.push_back(static_cast<int>(out.src.size()));
  return out;
}

// A byte's value over 255, as the division gives it (a look-up instead of a division a channel).
const float* byteFractions() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(i) / 255.f;
    return t;
  }();
  return table.data();
}

}  // namespace

// Colours are weighted by alpha (premultiplied into floats), a source row at a time: each row is
// blended across into the columns' taps once, and kept only while output rows still take from
// it, so the working memory is a few rows however large the picture.
SDL_Surface* resamplePicture(SDL_Surface* src, int dw, int dh) {
  int sw = src->w, sh = src->h;
  const Taps tx = taps(sw, dw), ty = taps(sh, dh);
  // The rows an output row takes from lie in [lo, hi] and lo never goes back, so a ring of
  // the widest such span holds every row still wanted.
  int ring = 1;
  for (int y = 0, lo = 0; y < dh; ++y) {
    auto [a, b] = std::minmax_element(ty.src.begin() + ty.first[static_cast<size_t>(y)],
                                      ty.src.begin() + ty.first[static_cast<size_t>(y) + 1]);
    if (*a < lo) {
      ring = sh;  // not in order: every row kept
      break;
    }
    lo = *a;
    ring = std::max(ring, *b - *a + 1);
  }
  ring = std::min(ring, sh);
  const size_t across = static_cast<size_t>(dw) * 4;
  std::vector<float> pm(static_cast<size_t>(sw) * 4), rows(across * static_cast<size_t>(ring)), acc(across);
  std::vector<int> held(static_cast<size_t>(ring), -1);  // the source row in each slot
  const float* frac = byteFractions();
  SDL_LockSurface(src);
  auto across_row = [&](int j) -> const float* {
    float* m = &rows[static_cast<size_t>(j % ring) * across];
    int& slot = held[static_cast<size_t>(j % ring)];
    if (slot == j) return m;
    slot = j;
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + j * src->pitch);
    for (int x = 0; x < sw; ++x) {
      Uint32 p = row[x];
      float a = frac[p >> 24];
      float* o = &pm[static_cast<size_t>(x) * 4];
      o[0] = frac[(p >> 16) & 255] * a;
      o[1] = frac[(p >> 8) & 255] * a;
      o[2] = frac[p & 255] * a;
      o[3] = a;
    }
    for (int x = 0; x < dw; ++x) {
      float o[4] = {0, 0, 0, 0};
      for (int t = tx.first[static_cast<size_t>(x)]; t < tx.first[static_cast<size_t>(x) + 1]; ++t) {
        const float* s = &pm[static_cast<size_t>(tx.src[static_cast<size_t>(t)]) * 4];
        float w = tx.weight[static_cast<size_t>(t)];
        for (int k = 0; k < 4; ++k) o[k] += s[k] * w;
      }
      std::copy(o, o + 4, m + static_cast<size_t>(x) * 4);
    }
    return m;
  };
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) {
    SDL_UnlockSurface(src);
    return nullptr;
  }
  for (int y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0.f);
    for (int t = ty.first[static_cast<size_t>(y)]; t < ty.first[static_cast<size_t>(y) + 1]; ++t) {
      const float* s = across_row(ty.src[static_cast<size_t>(t)]);
      float w = ty.weight[static_cast<size_t>(t)];
      for (size_t i = 0; i < across; ++i) acc[i] += s[i] * w;
    }
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < dw; ++x) {
      const float* c = &acc[static_cast<size_t>(x) * 4];
      float a = c[3];
      Uint32 r = 0, g = 0, b = 0;
      if (a > 1e-6f) r = byte(c[0] / a), g = byte(c[1] / a), b = byte(c[2] / a);
      row[x] = (static_cast<Uint32>(byte(a)) << 24) | (r << 16) | (g << 8) | b;
    }
  }
  SDL_UnlockSurface(src);
  return dst;
}

namespace {

// Antialiased rectangle, rounded rectangle or ellipse of w x h in colour c (straight alpha),
// turned by deg counter-clockwise inside its bounding box.
SDL_Surface* rasterShape(SpriteData::Kind kind, Color c, int w, int h, float radius, float deg = 0) {
  float rad = deg * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  int W = w, H = h;
  if (deg != 0) {
    W = static_cast<int>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn))) + 2;
    H = static_cast<int>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs))) + 2;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  Uint32 rgb = (static_cast<Uint32>(byte(c.r)) << 16) | (static_cast<Uint32>(byte(c.g)) << 8) | byte(c.b);
  float hw = w / 2.f, hh = h / 2.f;
  float r = kind == SpriteData::Kind::Rect ? 0.f : std::clamp(radius, 0.f, std::min(hw, hh));
  // Coverage of the pixel whose centre is (lx, ly) from the shape's centre, in its own frame.
  auto cover = [&](float lx, float ly) {
    float px = std::fabs(lx), py = std::fabs(ly);
    float d;  // signed distance to the outline, in pixels
    if (kind == SpriteData::Kind::Ellipse) {
      float fx = px / hw, fy = py / hh;
      float f = fx * fx + fy * fy - 1;
      float gx = 2 * px / (hw * hw), gy = 2 * py / (hh * hh);
      float g = std::sqrt(gx * gx + gy * gy);
      d = g > 1e-6f ? f / g : -1e6f;
    } else {
      float qx = px - (hw - r), qy = py - (hh - r);
      float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
      d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
    }
    return std::clamp(0.5f - d, 0.f, 1.f);
  };
  auto pixel = [&](float k) { return (static_cast<Uint32>(byte(k * c.a)) << 24) | rgb; };
  auto rowOf = [&](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); };
  if (deg != 0) {
    for (int y = 0; y < H; ++y) {
      Uint32* row = rowOf(y);
      for (int x = 0; x < W; ++x) {
        // Canvas offset from the centre (y down) into the shape's own frame.
        float dx = x + 0.5f - W / 2.f, dy = y + 0.5f - H / 2.f;
        row[x] = pixel(cover(dx * cs - dy * sn, dx * sn + dy * cs));
      }
    }
    return s;
  }
  // Upright, the shape is mirrored about both centre lines and its coverage only grows from a
  // row's ends towards the middle: per row of the top half, the outside and the inside are
  // found by bisection and only the edge pixels between them are worked out.
  Uint32 clear = pixel(0), full = pixel(1);
  int half = (W + 1) / 2;
  for (int y = 0; y < (H + 1) / 2; ++y) {
    float dy = y + 0.5f - H / 2.f;
    auto at = [&](int x) { return cover(x + 0.5f - W / 2.f, dy); };
    auto firstFrom = [&](int lo, auto pred) {  // first x in [lo, half) where pred holds, else half
      int hi = half;
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (pred(at(mid)))
          hi = mid;
        else
          lo = mid + 1;
      }
      return lo;
    };
    int in = firstFrom(0, [](float k) { return k > 0; });
    int solid = firstFrom(in, [](float k) { return k >= 1; });
    Uint32* row = rowOf(y);
    std::fill(row, row + in, clear);
    for (int x = in; x < solid; ++x) row[x] = pixel(at(x));
    std::fill(row + solid, row + half, full);
    for (int x = half; x < W; ++x) row[x] = row[W - 1 - x];
    if (H - 1 - y != y) std::copy(row, row + W, rowOf(H - 1 - y));
  }
  return s;
}

}  // namespace

// The source is premultiplied once into floats with a clear border a pixel wide, so each tap
// is a plain load; per pixel the sampling point is worked out exactly as it always was, and
// only the span of each row that can touch the picture is sampled (the rest stays clear).
SDL_Surface* turnPicture(SDL_Surface* src, float deg) {
  float rad = deg * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  int w = src->w, h = src->h;
  int W = static_cast<int>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn))) + 2;
  int H = static_cast<int>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs))) + 2;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  SDL_FillRect(dst, nullptr, 0);
  const int pw = w + 2;  // padded row, in pixels
  std::vector<float> pm(static_cast<size_t>(pw) * (h + 2) * 4, 0.f);
  for (int y = 0; y < h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    float* o = &pm[(static_cast<size_t>(y + 1) * pw + 1) * 4];
    for (int x = 0; x < w; ++x, o += 4) {
      Uint32 p = row[x];
      float a = (p >> 24) / 255.f;
      o[0] = ((p >> 16) & 255) / 255.f * a, o[1] = ((p >> 8) & 255) / 255.f * a, o[2] = (p & 255) / 255.f * a;
      o[3] = a;
    }
  }
  const float hw = w / 2.f, hh = h / 2.f, HW = W / 2.f, HH = H / 2.f;
  // Sampling points with x0 in [-1, w - 1] and y0 in [-1, h - 1] touch the picture; the span
  // of a row where that can hold is found in doubles with a margin, and each pixel still checked.
  auto span = [&](double c, double k, double lo, double hi, int& a, int& b) {
    // c + k * x within [lo, hi], for x the pixel's centre offset x + 0.5 - W / 2
    if (std::fabs(k) < 1e-9) {
      if (c < lo || c > hi) a = 0, b = -1;
      return;
    }
    double x1 = (lo - c) / k, x2 = (hi - c) / k;
    if (x1 > x2) std::swap(x1, x2);
    // Nearly upright, the bounds lie far outside any int: clamped before they are converted.
    auto column = [](double v) { return v > -1e9 ? (v < 1e9 ? static_cast<int>(v) : 1000000000) : -1000000000; };
    a = std::max(a, column(std::floor(x1 + HW - 0.5) - 2));
    b = std::min(b, column(std::ceil(x2 + HW - 0.5) + 2));
  };
  for (int y = 0; y < H; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + y * dst->pitch);
    float dy = y + 0.5f - HH;
    float dysn = dy * sn, dycs = dy * cs;
    int x0s = 0, x1s = W - 1;
    span(static_cast<double>(hw) - 0.5 - static_cast<double>(dysn), cs, -2, w + 1, x0s, x1s);
    span(static_cast<double>(hh) - 0.5 + static_cast<double>(dycs), sn, -2, h + 1, x0s, x1s);
    for (int x = x0s; x <= x1s; ++x) {
      float dx = x + 0.5f - HW;
      float u = dx * cs - dysn + hw - 0.5f, v = dx * sn + dycs + hh - 0.5f;
      int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
      if (x0 < -1 || x0 >= w || y0 < -1 || y0 >= h) continue;
      float fx = u - x0, fy = v - y0;
      const float* a = &pm[(static_cast<size_t>(y0 + 1) * pw + (x0 + 1)) * 4];
      const float* b = a + 4;
      const float* c = a + static_cast<size_t>(pw) * 4;
      const float* d = c + 4;
      float acc[4];
      for (int k = 0; k < 4; ++k)
        acc[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
      if (!(acc[3] > 1e-6f)) {
        row[x] = static_cast<Uint32>(byte(acc[3])) << 24;
        continue;
      }
      Uint32 r = byte(acc[0] / acc[3]), g = byte(acc[1] / acc[3]), bl = byte(acc[2] / acc[3]);
      row[x] = (static_cast<Uint32>(byte(acc[3])) << 24) | (r << 16) | (g << 8) | bl;
    }
  }
  return dst;
}

namespace {

// Width and height up to 4096 (14 bits each), radius up to 4095, angle in hundredths of a degree.
uint64_t sizeKey(int w, int h, int r, int angle = 0) {
  return static_cast<uint64_t>(w) | (static_cast<uint64_t>(h) << 14) | (static_cast<uint64_t>(r) << 28) |
         (static_cast<uint64_t>(angle) << 40);
}

std::string textKey(const std::string& s, int px, bool bold, Color c, int wrapPx, int align) {
  Uint8 r = byte(c.r), g = byte(c.g), b = byte(c.b);
  std::string key;
  key.reserve(s.size() + 24);
  key += s;
  key += '\x1f';
  key += std::to_string(px) + (bold ? "b" : "r") + std::to_string((r << 16) | (g << 8) | b) + "w" +
         std::to_string(wrapPx) + "a" + std::to_string(align);
  return key;
}

}  // namespace

const char* SpriteCache::emojiFontPath() { return "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"; }
const char* SpriteCache::fontPath(bool bold) {
  return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
              : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

struct SpriteCache::Impl {
  SDL_Renderer* renderer;
  long frame = 0;
  int createdThisFrame = 0;
  TTF_Font* emojiFont = nullptr;
  std::vector<TTF_Font*> extraFonts;  // the preload threads' own
  std::map<std::pair<int, bool>, TTF_Font*> fonts;

  struct Variant {
    SDL_Texture* tex = nullptr;
    SDL_Surface* surf = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
    long lastAsked = -10;
    bool ahead = false;  // made by warmSurface and not shown yet
  };
  struct Entry {
    Sprite keep;                    // holds the SpriteData alive, so its address stays a safe key
    SDL_Surface* raster = nullptr;  // emoji and PNG source pixels
    SDL_Texture* rasterTex = nullptr;
    std::unordered_map<uint64_t, Variant> variants;
    std::unordered_map<uint64_t, Variant> surfaces;
    uint64_t lastMade = 0;
    long windowStart = 0;
    int madeInWindow = 0;
    long lastUsed = 0;
    int aheadPending = 0;  // pictures of it being made ahead: it stays while they are
    // A picture that keeps turning, by size: the angles asked in this frame and the last one,
    // its upright picture to turn from (on any thread), its step, and the turned steps it holds.
    struct Turning {
      uint64_t size = 0;
      long frame = -10;
      std::vector<int> now, before;
      std::shared_ptr<SDL_Surface> flat;
      int step = 0;  // hundredths of a degree; 0 until it is first seen turning
      std::vector<uint64_t> kept;
    };
    std::vector<Turning> turnings;
    // A picture whose size changes from frame to frame (a bounce): the sizes asked in this frame
    // and the last, the frames of change in this run of them (a run ends when the size has held
    // still a while), the sizes it was shown at so and those foreseen, the least recent first.
    struct Resizing {
      long frame = -10, lastChange = -1000;
      std::vector<uint64_t> now, before;
      int changes = 0;
      std::vector<uint64_t> shown, ahead;
    };
    Resizing resizing;
  };
  std::unordered_map<const SpriteData*, Entry> sprites;

  struct TextEntry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    int clearLeft = 0, clearRight = 0;
    long lastUsed = 0;
  };
  std::unordered_map<std::string, TextEntry> texts;
  std::unordered_map<std::string, Sprite> adhoc;

  // Pictures made ahead are made on a thread of their own: a frame only hands the work over
  // and takes in, at its end, what is done.
  struct AheadJob {
    Entry* entry;
    Sprite sprite;
    uint64_t key;
    SDL_Surface* raster;  // the entry's, which stays while the job is pending
    int w, h;
    float radius, deg;
    SDL_Surface* out = nullptr;
    std::shared_ptr<SDL_Surface> flat = {};  // a turning picture's upright one, turned from instead
  };
  std::mutex aheadLock;
  std::condition_variable aheadWake;
  std::deque<AheadJob> aheadTodo;
  std::vector<AheadJob> aheadDone;
  std::thread aheadThread;
  // A second one where cores are plenty: a turning picture wants a step nearly every frame.
  std::thread aheadHelper;
  // The picture the thread is making (its entry and key), and the signal that it is done.
  std::pair<const Entry*, uint64_t> aheadBusy[2] = {{nullptr, 0}, {nullptr, 0}};
  std::condition_variable aheadMade;
  bool aheadStop = false;

  bool aheadInline = false;  // no thread to spare (one core, a browser without threads)

  // A made picture blends over what is below it, its rows' runs found for copying it.
  static void readyToBlend(SDL_Surface* surf) {
    SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
    markRuns(surf);
  }
  // Keeps a made picture as the variant's.
  static void hold(Variant& v, SDL_Surface* surf) {
    v.surf = surf;
    v.w = surf->w;
    v.h = surf->h;
  }
  // Keeps a picture made now as the variant's, readied; false when none could be made.
  static bool keepMade(Variant& v, SDL_Surface* surf) {
    if (!surf) return false;
    readyToBlend(surf);
    hold(v, surf);
    return true;
  }
  static void make(AheadJob& job) {
    job.out = job.flat ? turnPicture(job.flat.get(), job.deg)
                       : makeFrom(job.raster, *job.sprite, job.w, job.h, job.radius, job.deg);
    if (job.out) readyToBlend(job.out);
  }
  void aheadWork(int worker) {
    std::unique_lock lock(aheadLock);
    for (;;) {
      aheadWake.wait(lock, [&] { return aheadStop || !aheadTodo.empty(); });
      if (aheadStop) return;
      AheadJob job = std::move(aheadTodo.front());
      aheadTodo.pop_front();
      aheadBusy[worker] = {job.entry, job.key};
      lock.unlock();
      make(job);
      lock.lock();
      aheadBusy[worker] = {nullptr, 0};
      aheadDone.push_back(std::move(job));
      aheadMade.notify_all();
    }
  }
  // A step of a turning picture taken off the thread's list if it has not begun there.
  bool unqueueAhead(Entry& e, uint64_t key) {
    std::lock_guard lock(aheadLock);
    auto it = std::find_if(aheadTodo.begin(), aheadTodo.end(),
                           [&](const AheadJob& j) { return j.entry == &e && j.key == key; });
    if (it == aheadTodo.end()) return false;
    --e.aheadPending;
    aheadTodo.erase(it);
    return true;
  }
  // A step wanted now that the thread is making: waited for, as it is done sooner than made
  // again here. True when it was, and is in the done list.
  bool awaitAhead(const Entry& e, uint64_t key) {
    std::unique_lock lock(aheadLock);
    auto busy = [&] {
      return std::any_of(std::begin(aheadBusy), std::end(aheadBusy),
                         [&](const auto& b) { return b.first == &e && b.second == key; });
    };
    if (!busy()) return false;
    aheadMade.wait(lock, [&] { return !busy(); });
    return true;
  }
  // Whether pictures made ahead are made on the thread (started here), not inline.
  bool aheadThreaded() {
    if (!aheadThread.joinable() && !aheadInline) {
      aheadInline = std::thread::hardware_concurrency() <= 1;
      try {
        if (!aheadInline) aheadThread = std::thread([this] { aheadWork(0); });
      } catch (const std::system_error&) {
        aheadInline = true;
      }
      try {
        if (!aheadInline && std::thread::hardware_concurrency() > 2)
          aheadHelper = std::thread([this] { aheadWork(1); });
      } catch (const std::system_error&) {  // the one thread does it all
      }
    }
    return !aheadInline;
  }
  void queueAhead(AheadJob job) {
    aheadThreaded();
    ++job.entry->aheadPending;
    if (aheadInline) {  // made now, within the caller's budget
      make(job);
      std::lock_guard lock(aheadLock);
      aheadDone.push_back(std::move(job));
      return;
    }
    {
      std::lock_guard lock(aheadLock);
      aheadTodo.push_back(std::move(job));
    }
    aheadWake.notify_one();
  }
  // Keeps what the thread has made, unless the frame has made it itself meanwhile.
  void takeAhead() {
    std::vector<AheadJob> done;
    {
      std::lock_guard lock(aheadLock);
      if (aheadDone.empty()) return;
      done.swap(aheadDone);
    }
    for (AheadJob& job : done) {
      --job.entry->aheadPending;
      Variant& v = job.entry->surfaces[job.key];
      if (v.surf || !job.out) {
        if (job.out) freePicture(job.out);
        continue;
      }
      hold(v, job.out);
      v.ahead = true;
      v.lastUsed = std::max(v.lastUsed, frame + kWarmKeep);
    }
  }
  void dropAhead() {
    std::lock_guard lock(aheadLock);
    for (AheadJob& job : aheadTodo) {
      --job.entry->aheadPending;
      // Asked for again, it is made again.
      if (auto v = job.entry->surfaces.find(job.key); v != job.entry->surfaces.end() && !v->second.surf)
        v->second.lastUsed = frame;
    }
    aheadTodo.clear();
  }
  void stopAhead() {
    {
      std::lock_guard lock(aheadLock);
      aheadStop = true;
    }
    aheadWake.notify_all();
    if (aheadThread.joinable()) aheadThread.join();
    if (aheadHelper.joinable()) aheadHelper.join();
    for (auto& job : aheadDone)
      if (job.out) freePicture(job.out);
    aheadDone.clear();
    aheadTodo.clear();
  }

  explicit Impl(SDL_Renderer* r) : renderer(r) {}
  ~Impl() {
    stopAhead();
    for (auto& [k, e] : sprites) release(e);
    for (auto& [k, t] : texts) SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : fonts) TTF_CloseFont(f);
    if (emojiFont) TTF_CloseFont(emojiFont);
    for (TTF_Font* f : extraFonts) TTF_CloseFont(f);
  }
  static void release(Variant& v) {
    if (v.tex) SDL_DestroyTexture(v.tex);
    if (v.surf) freePicture(v.surf);
    v.tex = nullptr;
    v.surf = nullptr;
  }
  static void release(Entry& e) {
    for (auto& [k, v] : e.variants) release(v);
    for (auto& [k, v] : e.surfaces) release(v);
    e.surfaces.clear();
    e.turnings.clear();
    if (e.rasterTex) SDL_DestroyTexture(e.rasterTex);
    if (e.raster) SDL_FreeSurface(e.raster);
    e.variants.clear();
    e.raster = nullptr;
    e.rasterTex = nullptr;
  }

  SDL_Texture* upload(SDL_Surface* s) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
  }

  // Keeps a made text (nullptr: none) under its key, as a texture; frees the picture.
  TextureView keepText(std::string key, SDL_Surface* surf, int clearLeft, int clearRight) {
    TextEntry t;
    t.lastUsed = frame;
    if (surf) {
      t.tex = upload(surf);
      t.w = surf->w;
      t.h = surf->h;
      t.clearLeft = clearLeft;
      t.clearRight = clearRight;
      SDL_FreeSurface(surf);
    }
    texts.emplace(std::move(key), t);
    return {t.tex, t.w, t.h, t.clearLeft, t.clearRight};
  }

  TTF_Font* font(int px, bool bold) {
    px = std::clamp(px, 4, 400);
    auto key = std::make_pair(px, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath(bold), px);
    if (!f)
      throw DataError(std::string("font ") + fontPath(bold) + " cannot be opened (" + TTF_GetError() +
                      "); it comes with the fonts-dejavu-core package");
    fonts.emplace(key, f);
    return f;
  }

  TTF_Font* openEmojiFont() {
    TTF_Font* f = TTF_OpenFont(emojiFontPath(), kEmojiPointSize);
    if (!f)
      throw DataError(std::string("emoji font ") + emojiFontPath() + " cannot be opened (" + TTF_GetError() +
                      "); it comes with the fonts-noto-color-emoji package");
    return f;
  }

  // The source pixels of an emoji (with that font) or a PNG; nullptr when they cannot be made.
  // Safe on any thread as long as the font is used by that thread alone.
  static SDL_Surface* decode(const SpriteData& s, TTF_Font* font) {
    if (s.kind == SpriteData::Kind::Emoji)
      return argb(TTF_RenderUTF8_Blended(font, s.text.c_str(), SDL_Color{255, 255, 255, 255}));
    return argb(IMG_Load(s.path.c_str()));
  }

  // Source pixels of an emoji or PNG sprite.
  void loadRaster(Entry& e, const SpriteData& s) {
    if (e.raster) return;
    if (s.kind == SpriteData::Kind::Emoji) {
      if (!emojiFont) emojiFont = openEmojiFont();
      e.raster = decode(s, emojiFont);
      if (!e.raster) {
        log::error("sprite \"" + s.ref + "\": the emoji font cannot draw it (" + TTF_GetError() + ")");
        e.raster = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);  // transparent
      }
    } else {
      e.raster = decode(s, nullptr);
      if (!e.raster) throw DataError("sprite \"" + s.ref + "\": cannot read " + s.path + " (" + IMG_GetError() + ")");
    }
    if (!e.raster) throw DataError("sprite \"" + s.ref + "\": out of memory");
  }

  // The raster as a texture, made when first asked for (only pictures drawn scaled need it).
  TextureView rasterTexture(Entry& e) {
    if (!e.rasterTex) e.rasterTex = upload(e.raster);
    return {e.rasterTex, e.raster->w, e.raster->h};
  }

  // Decodes these sprites' rasters on a few threads at once (a new scene brings dozens of
  // emoji, and decoding one from the font is the slowest step of its first frame). Each
  // thread has an emoji font of its own; what fails is left for loadRaster to report.
  void preload(const std::vector<Sprite>& want) {
    std::vector<std::pair<Entry*, const SpriteData*>> todo;
    for (const Sprite& sp : want) {
      if (!sp || !sp->fromImage()) continue;
      Entry& e = sprites[sp.get()];
      if (!e.keep) e.keep = sp;
      if (!e.raster && std::none_of(todo.begin(), todo.end(), [&](auto& t) { return t.first == &e; }))
        todo.emplace_back(&e, sp.get());
    }
    if (todo.size() < 4) return;  // not worth the threads
    int threads = static_cast<int>(
        std::min<size_t>({todo.size() / 2, kPreloadThreads, std::max(1u, std::thread::hardware_concurrency())}));
    if (!emojiFont) emojiFont = openEmojiFont();
    while (static_cast<int>(extraFonts.size()) < threads - 1) extraFonts.push_back(openEmojiFont());
    std::vector<SDL_Surface*> out(todo.size(), nullptr);
    std::atomic<size_t> next{0};
    auto work = [&](TTF_Font* font) {
      for (size_t i; (i = next.fetch_add(1)) < todo.size();) out[i] = decode(*todo[i].second, font);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads - 1; ++t) pool.emplace_back(work, extraFonts[static_cast<size_t>(t)]);
    work(emojiFont);
    for (auto& t : pool) t.join();
    for (size_t i = 0; i < todo.size(); ++i)
      if (out[i]) todo[i].first->raster = out[i];
  }

  SDL_Surface* makeExact(Entry& e, const SpriteData& s, int w, int h, float radius, float deg = 0) {
    return makeFrom(e.raster, s, w, h, radius, deg);
  }
  // Touches nothing but its arguments, so that it runs on any thread.
  static SDL_Surface* makeFrom(SDL_Surface* raster, const SpriteData& s, int w, int h, float radius, float deg) {
    switch (s.kind) {
      case SpriteData::Kind::Emoji:
      case SpriteData::Kind::Png: {
        SDL_Surface* flat = resamplePicture(raster, w, h);
        if (!flat || deg == 0) return flat;
        SDL_Surface* turned = turnPicture(flat, deg);
        SDL_FreeSurface(flat);
        return turned;
      }
      default:
        return rasterShape(s.kind, s.color, w, h, radius, deg);
    }
  }

  // Whether to make the exact picture for a new size now: always when there is nothing to
  // scale from; otherwise unless the sprite's size keeps changing, and within the frame's budget.
  bool shouldMake(Entry& e, Variant& v, bool haveFallback) {
    if (frame - e.windowStart >= kChurnWindow) e.windowStart = frame, e.madeInWindow = 0;
    bool steady = v.lastAsked == frame - 1;
    v.lastAsked = frame;
    return !haveFallback || (createdThisFrame < kCreateBudget && (steady || e.madeInWindow < kChurnLimit));
  }
  void made(Entry& e, Variant& v) {
    v.lastUsed = frame;
    ++e.madeInWindow;
    ++createdThisFrame;
  }

  // The step a turning picture's angle is snapped to, in hundredths of a degree dividing a
  // whole turn: as large as keeps its farthest inked pixel (a shape's corner) within
  // kTurnRimPx of where the next step puts it.
  static int turnStep(const SDL_Surface* flat, int w, int h) {
    double reach = std::hypot(w, h) / 2;
    if (flat) {
      double far2 = 0;
      for (int y = 0; y < flat->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(flat->pixels) + y * flat->pitch);
        double dy = std::fabs(y + 0.5 - flat->h / 2.0) + 0.5;
        for (int x = 0; x < flat->w; ++x)
          if (row[x] >> 24) {
            double dx = std::fabs(x + 0.5 - flat->w / 2.0) + 0.5;
            far2 = std::max(far2, dx * dx + dy * dy);
          }
      }
      reach = std::max(std::sqrt(far2), 1.0);
    }
    int step = std::clamp(static_cast<int>(kTurnRimPx / reach / kDegToRad * 100), 1, 36000);
    while (36000 % step) --step;
    return step;
  }
  static int turnedBy(int from, int by) { return ((from + by) % 36000 + 36000) % 36000; }
  // The key of a snapped turn; a turn snapped to upright keeps the turned picture's box, so it
  // is kept apart from the upright picture's key.
  static uint64_t turnKey(const Entry::Turning& t, int angle) {
    return t.size | sizeKey(0, 0, 0, angle ? angle : 36000);
  }
  static float turnDeg(int angle) { return static_cast<float>(angle) / 100.f; }

  // A picture asked for at an angle other than any it was asked at in the last frame (at this
  // size) keeps turning: it is drawn from the exact turned picture at its angle snapped to the
  // picture's step, and the next steps in its turning are made ahead on the thread (inline,
  // the same pixels, when not ready). Which picture shows depends on the angles alone. Empty
  // for pictures that hold still (or come new), upright or too large: drawn as before.
  SurfaceView turningSurface(Entry& e, const Sprite& s, int w, int h, int r, int angle) {
    if (static_cast<long>(w) * h > kTurnMaxPixels) return {};
    const uint64_t size = sizeKey(w, h, r);
    // Turned at another size, or no longer shown: what it kept goes.
    for (auto it = e.turnings.begin(); it != e.turnings.end();) {
      if (it->size != size && it->frame < frame - 1) {
        dropTurns(e, *it, {});
        if (it->kept.empty()) {
          it = e.turnings.erase(it);
          continue;
        }
      }
      ++it;
    }
    Entry::Turning* t = nullptr;
    for (auto& k : e.turnings)
      if (k.size == size) t = &k;
    if (!t) {
      if (angle == 0) return {};
      t = &e.turnings.emplace_back();
      t->size = size;
    }
    if (t->frame != frame) {
      t->before.swap(t->now);
      if (t->frame != frame - 1) t->before.clear();
      t->now.clear();
      t->frame = frame;
    }
    t->now.push_back(angle);
    int delta = 0;
    for (int a : t->before) {
      int d = turnedBy(angle, -a);
      if (d > 18000) d -= 36000;
      if (d == 0) return {};  // held still
      if (delta == 0 || std::abs(d) < std::abs(delta)) delta = d;
    }
    if (delta == 0 || angle == 0) return {};
    bool textured = s->fromImage();
    if (t->step == 0) {
      if (textured) {
        SDL_Surface* flat = resamplePicture(e.raster, w, h);
        if (!flat) return {};
        t->flat.reset(flat, SDL_FreeSurface);
      }
      t->step = turnStep(t->flat.get(), w, h);
    }
    auto snap = [&](int a) {
      return turnedBy(static_cast<int>(std::lround(a / static_cast<double>(t->step))) * t->step, 0);
    };
    const int at = snap(angle);
    const uint64_t key = turnKey(*t, at);
    if (Variant& p = e.surfaces[key]; !p.surf && p.lastUsed > frame && !unqueueAhead(e, key) && awaitAhead(e, key))
      takeAhead();
    Variant& v = e.surfaces[key];
    if (!v.surf) {
      SDL_Surface* surf = t->flat ? turnPicture(t->flat.get(), turnDeg(at))
                                  : makeFrom(e.raster, *s, w, h, static_cast<float>(r), turnDeg(at));
      if (!keepMade(v, surf)) return {};
    }
    v.ahead = false;
    v.lastUsed = frame;
    std::vector<uint64_t> keep = {key};
    // Ahead by this frame's turn, or by a step where it turns slower.
    int by = delta > 0 ? std::max(delta, t->step) : std::min(delta, -t->step);
    if (aheadThreaded())
      for (int i = 1; i <= kTurnAhead; ++i) {
        int next = snap(turnedBy(angle, i * by));
        uint64_t k = turnKey(*t, next);
        keep.push_back(k);
        Variant& n = e.surfaces[k];
        if (n.surf || n.lastUsed > frame) continue;  // made, or on its way
        n.lastUsed = frame + kWarmKeep;
        queueAhead({&e, s, k, e.raster, w, h, static_cast<float>(r), turnDeg(next), nullptr, t->flat});
      }
    for (uint64_t k : keep)
      if (std::find(t->kept.begin(), t->kept.end(), k) == t->kept.end()) t->kept.push_back(k);
    dropTurns(e, *t, keep);
    return {v.surf, v.w, v.h};
  }
  // Lets go of the turned steps a turning picture no longer needs: not those on their way,
  // shown in this frame or the last (the canvas still copies or compares them), or asked for
  // by a picture holding still at that angle.
  void dropTurns(Entry& e, Entry::Turning& t, const std::vector<uint64_t>& keep) {
    for (auto k = t.kept.begin(); k != t.kept.end();) {
      auto v = e.surfaces.find(*k);
      if (std::find(keep.begin(), keep.end(), *k) != keep.end()) {
        ++k;
        continue;
      }
      if (v != e.surfaces.end()) {
        Variant& x = v->second;
        if (!x.surf && x.lastUsed > frame && !unqueueAhead(e, *k)) {  // on its way
          ++k;
          continue;
        }
        if (x.surf && !x.ahead && x.lastUsed >= frame - 1) {
          ++k;
          continue;
        }
        if (x.lastAsked < frame - 1) {
          release(x);
          e.surfaces.erase(v);
        }
      }
      k = t.kept.erase(k);
    }
  }

  static int keyW(uint64_t k) { return static_cast<int>(k & 0x3fff); }
  static int keyH(uint64_t k) { return static_cast<int>((k >> 14) & 0x3fff); }
  static int keyR(uint64_t k) { return static_cast<int>((k >> 28) & 0xfff); }
  static long keyPixels(uint64_t k) { return static_cast<long>(keyW(k)) * keyH(k); }
  static void toBack(std::vector<uint64_t>& list, uint64_t k) {
    list.erase(std::remove(list.begin(), list.end(), k), list.end());
    list.push_back(k);
  }

  // The sizes a picture that went from `from` to w x h (corner radius r) is likely asked at in
  // the next frames: on by this frame's change, and by a pixel less along its side that changes
  // most (a change slowing down); grown or shrunk both ways, it keeps its proportions (its other
  // side rounded either way when it falls near half a pixel).
  static std::vector<uint64_t> nextSizes(uint64_t from, int w, int h, int r) {
    const int dw = w - keyW(from), dh = h - keyH(from), dr = r - keyR(from);
    const bool across = std::abs(dw) >= std::abs(dh);
    const int side = across ? w : h, d = across ? dw : dh;
    const bool scaled = (dw > 0 && dh > 0) || (dw < 0 && dh < 0);
    std::vector<uint64_t> out;
    auto add = [&](int nw, int nh, int nr) {
      if (nw < 1 || nh < 1 || nw > kMaxSide || nh > kMaxSide || nr < 0 || nr > 4095) return;
      if (static_cast<long>(nw) * nh > kResizeMaxPixels || (nw == w && nh == h && nr == r)) return;
      uint64_t k = sizeKey(nw, nh, nr);
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    };
    for (int k = 1; k <= kResizeAhead; ++k) {
      if (d == 0) {  // only its corners change
        add(w, h, r + k * dr);
        continue;
      }
      for (int to : {side + k * d, side + k * d - (d > 0 ? 1 : -1)}) {
        if (scaled) {
          const double by = static_cast<double>(to) / side, other = (across ? h : w) * by;
          const int nr = static_cast<int>(std::lround(r * by));
          for (double o : {other, other - std::floor(other) < 0.5 ? other + 0.5 : other - 0.5}) {
            if (o != other && std::fabs(other - std::floor(other) - 0.5) >= 0.25) continue;
            const int n = static_cast<int>(std::lround(o));
            add(across ? to : n, across ? n : to, nr);
          }
        } else {
          double frames = static_cast<double>(to - side) / d;
          add(w + static_cast<int>(std::lround(dw * frames)), h + static_cast<int>(std::lround(dh * frames)),
              r + static_cast<int>(std::lround(dr * frames)));
        }
      }
    }
    return out;
  }

  // A picture asked for upright at a size other than any it was asked at in the last frame
  // changes size (a bounce, a swell): while that has not gone on for long, it is drawn from the
  // exact picture at each size, and its next sizes are made ahead on the thread (inline, the
  // same pixels, when not ready), so which picture shows depends on the sizes alone. Empty for
  // pictures that hold still, come new, are large or have kept changing for long (a growing or
  // dragged-out picture): drawn as before, scaled while their size keeps changing.
  SurfaceView resizingSurface(Entry& e, const Sprite& s, int w, int h, int r) {
    Entry::Resizing& z = e.resizing;
    if (z.frame != frame) {
      z.before.swap(z.now);
      if (z.frame != frame - 1) z.before.clear();
      z.now.clear();
      z.frame = frame;
    }
    const uint64_t key = sizeKey(w, h, r);
    z.now.push_back(key);
    if (z.before.empty() || std::find(z.before.begin(), z.before.end(), key) != z.before.end()) return {};
    if (frame - z.lastChange > kChurnWindow) z.changes = 0;
    if (z.lastChange != frame) ++z.changes, z.lastChange = frame;
    if (z.changes > kResizeRun || static_cast<long>(w) * h > kResizeMaxPixels) return {};
    // Wanted now and on its way: taken off the thread's list if not begun there, else waited for.
    if (Variant& p = e.surfaces[key]; !p.surf && p.lastUsed > frame && !unqueueAhead(e, key)) {
      awaitAhead(e, key);
      takeAhead();
    }
    Variant& v = e.surfaces[key];
    if (!v.surf) {
      if (!keepMade(v, makeExact(e, *s, w, h, static_cast<float>(r)))) return {};
    }
    v.ahead = false;
    v.lastAsked = frame;
    v.lastUsed = std::max(v.lastUsed, frame + kResizeKeep);
    z.ahead.erase(std::remove(z.ahead.begin(), z.ahead.end(), key), z.ahead.end());
    toBack(z.shown, key);
    if (aheadThreaded()) {
      // Changed from the nearest size of the last frame.
      uint64_t from = z.before.front();
      for (uint64_t b : z.before)
        if (std::abs(keyW(b) - w) + std::abs(keyH(b) - h) < std::abs(keyW(from) - w) + std::abs(keyH(from) - h))
          from = b;
      for (uint64_t k : nextSizes(from, w, h, r)) {
        Variant& n = e.surfaces[k];
        if (!n.surf && !(n.lastUsed > frame)) {  // neither made nor on its way
          n.lastUsed = frame + kWarmKeep;
          queueAhead({&e, s, k, e.raster, keyW(k), keyH(k), static_cast<float>(keyR(k)), 0});
        }
        if (!n.surf || n.ahead) toBack(z.ahead, k);
      }
    }
    keepResizing(e);
    return {v.surf, v.w, v.h};
  }
  // Bounds what a changing picture keeps: of the sizes it was shown at, the most recent within
  // kResizeKeptPixels (a recurring bounce then finds them made); of those foreseen and not
  // shown, the latest within half that. Never one asked for in this frame or the last (the
  // canvas still copies or compares them) nor one the thread is making.
  void keepResizing(Entry& e) {
    Entry::Resizing& z = e.resizing;
    auto inUse = [&](uint64_t k) {
      return std::find(z.now.begin(), z.now.end(), k) != z.now.end() ||
             std::find(z.before.begin(), z.before.end(), k) != z.before.end();
    };
    long pixels = 0;
    for (size_t i = z.shown.size(); i-- > 0;) {
      auto v = e.surfaces.find(z.shown[i]);
      bool gone = v == e.surfaces.end() || !v->second.surf;  // forgotten meanwhile
      if (!gone && (inUse(z.shown[i]) || pixels + keyPixels(z.shown[i]) <= kResizeKeptPixels)) {
        pixels += keyPixels(z.shown[i]);
        continue;
      }
      if (!gone) {
        release(v->second);
        e.surfaces.erase(v);
      }
      z.shown.erase(z.shown.begin() + static_cast<std::ptrdiff_t>(i));
    }
    pixels = 0;
    for (size_t i = z.ahead.size(); i-- > 0;) {
      const uint64_t k = z.ahead[i];
      auto v = e.surfaces.find(k);
      bool gone = v == e.surfaces.end() || (!v->second.surf && !(v->second.lastUsed > frame));
      if (!gone && (inUse(k) || pixels + keyPixels(k) <= kResizeKeptPixels / 2)) {
        pixels += keyPixels(k);
        continue;
      }
      if (!gone) {
        Variant& x = v->second;
        if (!x.surf) {
          if (!unqueueAhead(e, k)) continue;  // being made: let go once it is in
          x.lastUsed = frame;                 // no longer on its way
        }
        if (x.lastAsked < frame - 1) {
          release(x);
          e.surfaces.erase(v);
        }
      }
      z.ahead.erase(z.ahead.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
};

SpriteCache::SpriteCache(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>(renderer)) {
  if (TTF_Init() < 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  IMG_Init(IMG_INIT_PNG);
}

SpriteCache::~SpriteCache() {
  impl_.reset();
  TTF_Quit();
}

Vec2 SpriteCache::rasterSize(const Sprite& s) {
  if (!s) return {1, 1};
  if (!s->fromImage()) return s->nativePx;
  auto& e = impl_->sprites[s.get()];
  if (!e.keep) e.keep = s;
  impl_->loadRaster(e, *s);
  return {static_cast<float>(e.raster->w), static_cast<float>(e.raster->h)};
}

TextureView SpriteCache::sprite(const Sprite& s, int w, int h, float radiusPx) {
  if (!s || s->kind == SpriteData::Kind::Rect) return {};
  Impl& m = *impl_;
  w = std::clamp(w, 1, kMaxSide);
  h = std::clamp(h, 1, kMaxSide);
  int r = s->kind == SpriteData::Kind::RoundRect ? static_cast<int>(std::lround(radiusPx)) : 0;
  r = std::clamp(r, 0, 4095);
  auto& e = m.sprites[s.get()];
  if (!e.keep) e.keep = s;
  e.lastUsed = m.frame;
  bool textured = s->fromImage();
  if (textured) m.loadRaster(e, *s);
  uint64_t key = sizeKey(w, h, r);
  Impl::Variant& v = e.variants[key];
  if (v.tex) {
    v.lastUsed = m.frame;
    return {v.tex, v.w, v.h};
  }
  // A texture to scale from while this size is new and the sprite's size keeps changing.
  TextureView fallback;
  if (textured) {
    fallback = m.rasterTexture(e);
  } else if (auto it = e.variants.find(e.lastMade); it != e.variants.end() && it->second.tex) {
    fallback = {it->second.tex, it->second.w, it->second.h};
    it->second.lastUsed = m.frame;
  }
  if (!m.shouldMake(e, v, static_cast<bool>(fallback))) return fallback;
  SDL_Surface* surf = m.makeExact(e, *s, w, h, static_cast<float>(r));
  if (!surf) return fallback;
  v.tex = m.upload(surf);
  SDL_FreeSurface(surf);
  if (!v.tex) return fallback;
  v.w = w;
  v.h = h;
  e.lastMade = key;
  m.made(e, v);
  return {v.tex, v.w, v.h};
}

namespace {

// A picture's size, corner radius and turn as the cache keys them: clamped, the radius only for
// rounded rectangles, the turn in hundredths of a degree in [0, 360).
struct Fit {
  int w, h, r, angle;
  float deg;
};
Fit fit(const SpriteData& s, int w, int h, float radiusPx, float angleDeg) {
  Fit f;
  f.w = std::clamp(w, 1, kMaxSide);
  f.h = std::clamp(h, 1, kMaxSide);
  f.r = s.kind == SpriteData::Kind::RoundRect ? std::clamp(static_cast<int>(std::lround(radiusPx)), 0, 4095) : 0;
  float deg = std::remainder(angleDeg, 360.f);
  f.angle = static_cast<int>(std::lround(deg * 100));
  if (f.angle < 0) f.angle += 36000;
  f.deg = static_cast<float>(f.angle) / 100.f;
  return f;
}

// Runs work on this thread and on up to threads - 1 more, returning when all are done; with
// no thread to start, this one does it all (work takes its jobs from a shared count).
template <class Work>
void onThreads(size_t threads, const Work& work) {
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

SurfaceView SpriteCache::surface(const Sprite& s, int w, int h, float radiusPx, float angleDeg) {
  if (!s) return {};
  Impl& m = *impl_;
  const Fit f = fit(*s, w, h, radiusPx, angleDeg);
  auto& e = m.sprites[s.get()];
  if (!e.keep) e.keep = s;
  e.lastUsed = std::max(e.lastUsed, m.frame);
  if (s->fromImage()) m.loadRaster(e, *s);
  if (SurfaceView t = m.turningSurface(e, s, f.w, f.h, f.r, f.angle)) return t;
  if (f.angle == 0)
    if (SurfaceView z = m.resizingSurface(e, s, f.w, f.h, f.r)) return z;
  Impl::Variant& v = e.surfaces[sizeKey(f.w, f.h, f.r, f.angle)];
  if (v.surf && !v.ahead) {
    v.lastUsed = std::max(v.lastUsed, m.frame);
    return {v.surf, v.w, v.h};
  }
  // A picture made ahead is shown only when it would have been made now.
  if (!m.shouldMake(e, v, true)) return {};
  if (!v.surf) {
    if (!Impl::keepMade(v, m.makeExact(e, *s, f.w, f.h, static_cast<float>(f.r), f.deg))) return {};
  }
  v.ahead = false;
  m.made(e, v);
  return {v.surf, v.w, v.h};
}

void SpriteCache::warmSurface(const Sprite& s, int w, int h, float radiusPx, float angleDeg) {
  if (!s) return;
  Impl& m = *impl_;
  const Fit f = fit(*s, w, h, radiusPx, angleDeg);
  bool textured = s->fromImage();
  if (textured) warmRaster(s);
  auto& e = m.sprites[s.get()];
  if (!e.keep) e.keep = s;
  e.lastUsed = std::max(e.lastUsed, m.frame + kWarmKeep);
  if (textured && !e.raster) return;
  uint64_t key = sizeKey(f.w, f.h, f.r, f.angle);
  Impl::Variant& v = e.surfaces[key];
  if (v.surf || v.lastUsed > m.frame) return;  // made, or on its way
  v.lastUsed = m.frame + kWarmKeep;
  m.queueAhead({&e, s, key, e.raster, f.w, f.h, static_cast<float>(f.r), f.deg});
}

void SpriteCache::makeTogether(const std::vector<SurfaceAsk>& asks) {
  unsigned cores = std::thread::hardware_concurrency();
  if (cores < 3) return;
  Impl& m = *impl_;
  std::vector<Impl::AheadJob> jobs;
  for (const SurfaceAsk& a : asks) {
    if (!a.sprite) continue;
    const Fit f = fit(*a.sprite, a.w, a.h, a.radiusPx, a.angleDeg);
    auto& e = m.sprites[a.sprite.get()];
    if (!e.keep) e.keep = a.sprite;
    bool textured = a.sprite->fromImage();
    if (textured && !e.raster) continue;  // left for surface() to decode and report
    uint64_t key = sizeKey(f.w, f.h, f.r, f.angle);
    Impl::Variant& v = e.surfaces[key];
    if (v.surf || v.lastUsed > m.frame) continue;  // made, or on its way
    if (std::any_of(jobs.begin(), jobs.end(), [&](auto& j) { return j.entry == &e && j.key == key; })) continue;
    jobs.push_back({&e, a.sprite, key, e.raster, f.w, f.h, static_cast<float>(f.r), f.deg});
  }
  if (jobs.size() < 2) return;
  size_t threads = std::min<size_t>({jobs.size(), kPreloadThreads, cores});
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) Impl::make(jobs[i]);
  };
  onThreads(threads, work);
  for (Impl::AheadJob& job : jobs) {
    if (!job.out) continue;
    Impl::Variant& v = job.entry->surfaces[job.key];
    Impl::hold(v, job.out);
    v.ahead = true;
  }
}

namespace {

// A text's picture in that font, or nullptr when it would be larger than any other here (it
// would take seconds and gigabytes) or cannot be made. Uses the font alone, so that texts of
// different fonts are made on different threads at once.
SDL_Surface* renderText(TTF_Font* f, const std::string& s, int px, SDL_Color col, int wrapPx, int align) {
  SDL_Surface* surf = nullptr;
  // A text whose picture would be larger than any other here is not drawn (it would take
  // seconds and gigabytes): its one-line width tells how many lines it wraps to.
  // Measuring shapes the whole text once more, so it is measured only when it might be that
  // large: no glyph's advance reaches four ems, and each takes at least a byte.
  long newlines = static_cast<long>(std::count(s.begin(), s.end(), '\n'));
  long widest = static_cast<long>(s.size()) * 4 * std::clamp(px, 4, 400);
  long mostLines = 1 + newlines + (wrapPx > 0 ? widest / wrapPx : 0);
  bool tooLarge = false;
  if (mostLines * TTF_FontHeight(f) > 2 * kMaxSide || (wrapPx <= 0 && widest > 2 * kMaxSide)) {
    int lineW = 0, lineH = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &lineW, &lineH) != 0) lineW = lineH = 0;
    long lines = 1 + newlines + (wrapPx > 0 ? lineW / wrapPx : 0);
    tooLarge = lineH <= 0 || lines * lineH > 2 * kMaxSide || (wrapPx <= 0 && lineW > 2 * kMaxSide);
  }
  if (tooLarge) {
    surf = nullptr;
  } else if (wrapPx > 0 || s.find('\n') != std::string::npos) {
    TTF_SetFontWrappedAlign(f, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                            : TTF_WRAPPED_ALIGN_CENTER);
    surf = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), col, static_cast<Uint32>(std::max(wrapPx, 0)));
  } else {
    surf = TTF_RenderUTF8_Blended(f, s.c_str(), col);
  }
  return surf;
}

// The columns at either side of a text's picture without ink.
void inkColumns(SDL_Surface* surf, int& clearLeft, int& clearRight) {
  // A wrapped text's picture is as wide as its wrap width: where it has no ink, redrawing
  // around it is needless.
  if (surf->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(surf) == 0) {
    int first = surf->w, last = -1;
    for (int y = 0; y < surf->h; ++y) {
      const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surf->pixels) + y * surf->pitch);
      for (int x = 0; x < first; ++x)
        if (row[x] >> 24) first = x;
      for (int x = surf->w - 1; x > last; --x)
        if (row[x] >> 24) last = x;
    }
    SDL_UnlockSurface(surf);
    if (last >= first) clearLeft = first, clearRight = surf->w - 1 - last;
  }
}

}  // namespace

TextureView SpriteCache::text(const std::string& s, int px, bool bold, Color c, int wrapPx, int align) {
  if (s.empty() || px <= 0) return {};
  // The font renders a picture as wide as the wrap width: no wider than any picture here.
  wrapPx = std::min(wrapPx, kMaxSide);
  Impl& m = *impl_;
  Uint8 r = byte(c.r), g = byte(c.g), b = byte(c.b);
  std::string key = textKey(s, px, bold, c, wrapPx, align);
  auto it = m.texts.find(key);
  if (it != m.texts.end()) {
    it->second.lastUsed = std::max(it->second.lastUsed, m.frame);
    return {it->second.tex, it->second.w, it->second.h, it->second.clearLeft, it->second.clearRight};
  }
  SDL_Surface* surf = renderText(m.font(px, bold), s, px, SDL_Color{r, g, b, 255}, wrapPx, align);
  int clearLeft = 0, clearRight = 0;
  if (surf) inkColumns(surf, clearLeft, clearRight);
  return m.keepText(std::move(key), surf, clearLeft, clearRight);
}

void SpriteCache::makeTextsTogether(const std::vector<TextAsk>& asks) {
  unsigned cores = std::thread::hardware_concurrency();
  if (cores < 3) return;
  Impl& m = *impl_;
  // One list of texts a font, each list made on one thread with that font alone.
  struct Made {
    const TextAsk* ask;
    std::string key;
    int wrapPx;
    SDL_Surface* surf = nullptr;
    int clearLeft = 0, clearRight = 0;
  };
  std::map<TTF_Font*, std::vector<Made>> byFont;
  std::vector<std::string> keys;
  for (const TextAsk& a : asks) {
    if (a.text.empty() || a.px <= 0) continue;
    int wrapPx = std::min(a.wrapPx, kMaxSide);
    std::string key = textKey(a.text, a.px, a.bold, a.color, wrapPx, a.align);
    if (m.texts.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    byFont[m.font(a.px, a.bold)].push_back({&a, std::move(key), wrapPx});
  }
  if (keys.size() < 2 || byFont.size() < 2) return;
  std::vector<std::pair<TTF_Font* const, std::vector<Made>>*> lists;
  for (auto& l : byFont) lists.push_back(&l);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < lists.size();)
      for (Made& t : lists[i]->second) {
        const TextAsk& a = *t.ask;
        t.surf = renderText(lists[i]->first, a.text, a.px,
                            SDL_Color{byte(a.color.r), byte(a.color.g), byte(a.color.b), 255}, t.wrapPx, a.align);
        if (t.surf) inkColumns(t.surf, t.clearLeft, t.clearRight);
      }
  };
  onThreads(std::min<size_t>({lists.size(), kPreloadThreads, cores}), work);
  for (auto* l : lists)
    for (Made& t : l->second) m.keepText(std::move(t.key), t.surf, t.clearLeft, t.clearRight);
}

void SpriteCache::dropAhead() { impl_->dropAhead(); }

Vec2 SpriteCache::warmRaster(const Sprite& s) {
  if (!s) return {1, 1};
  if (!s->fromImage()) return s->nativePx;
  Impl& m = *impl_;
  auto& e = m.sprites[s.get()];
  if (!e.keep) e.keep = s;
  e.lastUsed = std::max(e.lastUsed, m.frame + kWarmKeep);
  if (!e.raster) {
    if (s->kind == SpriteData::Kind::Emoji && !m.emojiFont)
      m.emojiFont = TTF_OpenFont(emojiFontPath(), kEmojiPointSize);
    if (s->kind == SpriteData::Kind::Emoji && !m.emojiFont) return s->nativePx;
    e.raster = Impl::decode(*s, m.emojiFont);
  }
  if (!e.raster) return s->nativePx;
  return {static_cast<float>(e.raster->w), static_cast<float>(e.raster->h)};
}

void SpriteCache::warmText(const std::string& s, int px, bool bold, Color c, int wrapPx, int align) {
  if (s.empty() || px <= 0) return;
  wrapPx = std::min(wrapPx, kMaxSide);
  bool made = !impl_->texts.count(textKey(s, px, bold, c, wrapPx, align));
  text(s, px, bold, c, wrapPx, align);
  // Kept until it is shown.
  if (made) impl_->texts[textKey(s, px, bold, c, wrapPx, align)].lastUsed = impl_->frame + kWarmKeep;
}

Sprite SpriteCache::emojiSprite(const std::string& emoji) {
  auto& s = impl_->adhoc["e:" + emoji];
  if (!s) {
    auto d = std::make_shared<SpriteData>();
    d->ref = "emoji:" + emoji;
    d->kind = SpriteData::Kind::Emoji;
    d->text = emoji;
    d->nativePx = {128, 128};
    s = d;
  }
  return s;
}

Sprite SpriteCache::roundRectSprite(Color c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  auto& s = impl_->adhoc[std::string("r:") + buf];
  if (!s) {
    auto d = std::make_shared<SpriteData>();
    d->ref = std::string("shape:round:#") + buf;
    d->kind = SpriteData::Kind::RoundRect;
    d->color = c;
    s = d;
  }
  return s;
}

void SpriteCache::preload(const std::vector<Sprite>& sprites) { impl_->preload(sprites); }

void SpriteCache::endFrame() {
  Impl& m = *impl_;
  m.takeAhead();
  ++m.frame;
  m.createdThisFrame = 0;
  if (m.frame % 60) return;
  long old = m.frame - kForgetAfter;
  for (auto it = m.sprites.begin(); it != m.sprites.end();) {
    Impl::Entry& e = it->second;
    if (e.lastUsed < old && e.aheadPending == 0) {
      Impl::release(e);
      it = m.sprites.erase(it);
      continue;
    }
    for (auto* list : {&e.variants, &e.surfaces})
      for (auto v = list->begin(); v != list->end();) {
        if (v->second.lastUsed < old && v->second.lastAsked < old) {
          Impl::release(v->second);
          v = list->erase(v);
        } else {
          ++v;
        }
      }
    ++it;
  }
  for (auto it = m.texts.begin(); it != m.texts.end();) {
    if (it->second.lastUsed < old) {
      if (it->second.tex) SDL_DestroyTexture(it->second.tex);
      it = m.texts.erase(it);
    } else {
      ++it;
    }
  }
}

size_t SpriteCache::textureCount() const {
  size_t n = 0;
  for (auto& [k, e] : impl_->sprites) {
    n += e.rasterTex ? 1 : 0;
    for (auto& [vk, v] : e.variants) n += v.tex ? 1 : 0;
    for (auto& [vk, v] : e.surfaces) n += v.surf ? 1 : 0;
  }
  for (auto& [k, t] : impl_->texts) n += t.tex ? 1 : 0;
  return n;
}

}  // namespace eng
