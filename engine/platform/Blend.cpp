#include "engine/platform/Blend.h"

#include <SDL2/SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace eng {

namespace {

// A row's pixels from x0 to x1 (exclusive), all opaque or all see-through; clear ones between
// spans are skipped.
struct Span {
  uint16_t x0, x1;
  bool opaque;
};
struct Runs {
  std::vector<uint32_t> rowStart;  // row y's spans are [rowStart[y], rowStart[y + 1])
  std::vector<Span> spans;
};

Runs* runsOf(const SDL_Surface* s) { return static_cast<Runs*>(s->userdata); }

// SDL's blend of a see-through pixel in its run-length coded copy: red and blue together,
// green apart, each moved by alpha / 256 of the way; the result is opaque.
inline uint32_t blendPixel(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24;
  uint32_t s1 = s & 0xff00ffu, d1 = d & 0xff00ffu;
  d1 = (d1 + ((s1 - d1) * a >> 8)) & 0xff00ffu;
  uint32_t s2 = s & 0xff00u, d2 = d & 0xff00u;
  d2 = (d2 + ((s2 - d2) * a >> 8)) & 0xff00u;
  return d1 | d2 | 0xff000000u;
}
inline uint32_t swapRedBlue(uint32_t p) { return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16); }

// The frames whose pixels this copies as SDL does: red, green and blue in the low three bytes
// (either order), alpha or nothing in the top one. Others are left to SDL.
enum class Layout { Other, Same, Swapped };
Layout layoutOf(const SDL_Surface* frame) {
  switch (frame->format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888:
      return Layout::Same;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888:
      return Layout::Swapped;
    default:
      return Layout::Other;
  }
}

#if defined(__SSE2__)
// The low 32 bits of each lane's product (SSE2 has no such multiply of its own).
inline __m128i mulLow(__m128i x, __m128i y) {
  __m128i even = _mm_mul_epu32(x, y), odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), _mm_srli_epi64(y, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
// blendPixel on four pixels at once, the same bytes.
template <bool kSwap>
inline __m128i blendFour(__m128i s, __m128i d) {
  const __m128i rb = _mm_set1_epi32(0xff00ff), g = _mm_set1_epi32(0xff00);
  if constexpr (kSwap)
    s = _mm_or_si128(_mm_and_si128(s, _mm_set1_epi32(static_cast<int>(0xff00ff00u))),
                     _mm_or_si128(_mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0xff)),
                                  _mm_slli_epi32(_mm_and_si128(s, _mm_set1_epi32(0xff)), 16)));
  __m128i a = _mm_srli_epi32(s, 24);
  __m128i d1 = _mm_and_si128(d, rb), d2 = _mm_and_si128(d, g);
  d1 = _mm_and_si128(_mm_add_epi32(d1, _mm_srli_epi32(mulLow(_mm_sub_epi32(_mm_and_si128(s, rb), d1), a), 8)), rb);
  d2 = _mm_and_si128(_mm_add_epi32(d2, _mm_srli_epi32(mulLow(_mm_sub_epi32(_mm_and_si128(s, g), d2), a), 8)), g);
  return _mm_or_si128(_mm_or_si128(d1, d2), _mm_set1_epi32(static_cast<int>(0xff000000u)));
}
#endif

template <bool kSwap>
void blendSpan(const uint32_t* s, uint32_t* d, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blendFour<kSwap>(sv, dv));
  }
#endif
  for (; i < n; ++i) d[i] = blendPixel(kSwap ? swapRedBlue(s[i]) : s[i], d[i]);
}

template <bool kSwap>
void copyRow(const uint32_t* src, uint32_t* dst, const Span* first, const Span* last, int x0, int x1) {
  for (const Span* sp = first; sp != last; ++sp) {
    if (sp->x1 <= x0) continue;
    if (sp->x0 >= x1) break;
    int a = std::max<int>(sp->x0, x0), b = std::min<int>(sp->x1, x1);
    const uint32_t* s = src + a;
    uint32_t* d = dst + (a - x0);
    int n = b - a;
    if (!sp->opaque) {
      blendSpan<kSwap>(s, d, n);
    } else if constexpr (kSwap) {
      for (int i = 0; i < n; ++i) d[i] = swapRedBlue(s[i]);
    } else if (n <= 8) {  // an edge's few pixels: not worth a call
      for (int i = 0; i < n; ++i) d[i] = s[i];
    } else {
      std::memcpy(d, s, static_cast<size_t>(n) * 4);
    }
  }
}

}  // namespace

void markRuns(SDL_Surface* picture) {
  if (!picture || picture->format->format != SDL_PIXELFORMAT_ARGB8888 || !picture->pixels || picture->w > 65535) return;
  delete runsOf(picture);
  picture->userdata = nullptr;
  Runs* runs = new (std::nothrow) Runs;
  if (!runs) return;
  try {
    runs->rowStart.reserve(static_cast<size_t>(picture->h) + 1);
    for (int y = 0; y < picture->h; ++y) {
      runs->rowStart.push_back(static_cast<uint32_t>(runs->spans.size()));
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch);
      const int w = picture->w;
      for (int x = 0; x < w;) {
        uint32_t a = row[x] >> 24;
        int from = x++;
        if (a == 0) {
          while (x < w && (row[x] >> 24) == 0) ++x;
          continue;
        }
        bool opaque = a == 255;
        if (opaque)
          while (x < w && (row[x] >> 24) == 255) ++x;
        else  // alpha 1 to 254
          while (x < w && row[x] - 0x01000000u < 0xfe000000u) ++x;
        runs->spans.push_back({static_cast<uint16_t>(from), static_cast<uint16_t>(x), opaque});
      }
    }
    runs->rowStart.push_back(static_cast<uint32_t>(runs->spans.size()));
  } catch (const std::bad_alloc&) {
    delete runs;
    return;  // copied by SDL instead
  }
  picture->userdata = runs;
}

void freePicture(SDL_Surface* picture) {
  if (!picture) return;
  delete runsOf(picture);
  picture->userdata = nullptr;
  SDL_FreeSurface(picture);
}

bool blendRuns(SDL_Surface* picture, const SDL_Rect* from, SDL_Surface* frame, const SDL_Rect* to) {
  const Runs* runs = picture ? runsOf(picture) : nullptr;
  if (!runs || !picture->pixels || !frame || !frame->pixels || SDL_MUSTLOCK(frame)) return false;
  Layout layout = layoutOf(frame);
  if (layout == Layout::Other) return false;
  // Clipped as SDL_BlitSurface clips: the source rectangle to the picture, then the place to
  // the frame's clip rectangle.
  int sx = 0, sy = 0, w = picture->w, h = picture->h, dx = to ? to->x : 0, dy = to ? to->y : 0;
  if (from) {
    sx = from->x, sy = from->y, w = from->w, h = from->h;
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    w = std::min(w, picture->w - sx);
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    h = std::min(h, picture->h - sy);
  }
  const SDL_Rect& clip = frame->clip_rect;
  if (int cut = clip.x - dx; cut > 0) w -= cut, dx += cut, sx += cut;
  if (int cut = dx + w - clip.x - clip.w; cut > 0) w -= cut;
  if (int cut = clip.y - dy; cut > 0) h -= cut, dy += cut, sy += cut;
  if (int cut = dy + h - clip.y - clip.h; cut > 0) h -= cut;
  if (w <= 0 || h <= 0) return true;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) + (sy + y) * picture->pitch);
    uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) + (dy + y) * frame->pitch) + dx;
    const Span* first = runs->spans.data() + runs->rowStart[static_cast<size_t>(sy + y)];
    const Span* last = runs->spans.data() + runs->rowStart[static_cast<size_t>(sy + y) + 1];
    if (layout == Layout::Same)
      copyRow<false>(src, dst, first, last, sx, sx + w);
    else
      copyRow<true>(src, dst, first, last, sx, sx + w);
  }
  return true;
}

}  // namespace eng
