/*
 * Turns a surface into an RGB byte buffer, then hands that to libpng to encode into a file. Pixels
 * are copied out before the file is opened, so encoding never touches the surface. A libpng error
 * jumps back into writeRows, which returns false and leaves the clean-up to writePng.
 */
#include "engine/platform/Png.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace eng {

namespace {

struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Kept apart from the setjmp frame below so that no C++ object lives across a longjmp.
bool writeRows(FILE* f, png_structp png, png_infop info, int w, int h, std::vector<png_bytep>& rows) {
  // Returns zero when set; an error in a call below lands here again with a nonzero value.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(SDL_Surface* surface, const std::string& path) {
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  // Both canvas formats keep red, green and blue in bits 16-23, 8-15 and 0-7; others are
  // converted first.
  SDL_Surface* own = nullptr;
  Uint32 fmt = surface->format->format;
  if (fmt != SDL_PIXELFORMAT_ARGB8888 && fmt != SDL_PIXELFORMAT_RGB888) {
    own = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!own) return false;
    surface = own;
  }
  int w = surface->w, h = surface->h;
  std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  SDL_LockSurface(surface);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch, in bytes, since a row may be padded beyond w * 4.
    const Uint32* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    // Points into rgb, which must not be resized until the rows are written.
    png_bytep out = rgb.data() + static_cast<size_t>(y) * w * 3;
    rows[static_cast<size_t>(y)] = out;
    for (int x = 0; x < w; ++x, out += 3) {
      Uint32 p = in[x];
      // The casts keep the low eight bits: 0xFF336699 gives 0x33, 0x66, 0x99.
      out[0] = static_cast<png_byte>(p >> 16);
      out[1] = static_cast<png_byte>(p >> 8);
      out[2] = static_cast<png_byte>(p);
    }
  }
  SDL_UnlockSurface(surface);
  if (own) SDL_FreeSurface(own);

  File file{std::fopen(path.c_str(), "wb")};
  if (!file.f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && writeRows(file.f, png, info, w, h, rows);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // Flushed before ok is tested, so buffered write errors count; the destructor ignores fclose's
  // result.
  ok = std::fflush(file.f) == 0 && ok;
  return ok;
}

}  // namespace eng
