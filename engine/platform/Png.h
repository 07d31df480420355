#pragma once
// Screenshots as PNG files, written for speed rather than size (the fastest deflate level, no
// row filter): they are for tests and the README, not archives.
#include <string>

struct SDL_Surface;

namespace eng {

// Writes a 32-bit surface as an 8-bit RGB PNG (the canvas is opaque, so alpha is left out).
// False when the file cannot be written.
bool writePng(SDL_Surface* surface, const std::string& path);

}  // namespace eng
