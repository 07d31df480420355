// The yardstick for the game's cold start: a bare SDL2 + SDL2_ttf program, no engine, that
// draws the pictures listed in a file (what the menu's first frame shows, written by
// coldstart_bench: emoji and texts at their sizes, and the shapes) into a 1440 x 720 software
// canvas and exits. It does what a plain program would: renders each emoji and text with
// SDL_ttf and lets SDL scale it, fills rectangles, and draws rounded shapes as polygons.
//   bare_menu LIST
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

SDL_Color colour(unsigned rgba) {
  return {static_cast<Uint8>(rgba >> 24), static_cast<Uint8>(rgba >> 16), static_cast<Uint8>(rgba >> 8),
          static_cast<Uint8>(rgba)};
}

void copy(SDL_Renderer* r, SDL_Surface* s, float cx, float cy, float w, float h) {
  if (!s) return;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  SDL_RenderCopyF(r, t, nullptr, &dst);
  SDL_DestroyTexture(t);
  SDL_FreeSurface(s);
}

// An ellipse or rounded rectangle as a fan of triangles around its centre.
void shape(SDL_Renderer* r, bool ellipse, float cx, float cy, float w, float h, float radius, SDL_Color c) {
  std::vector<SDL_Vertex> v{{{cx, cy}, c, {0, 0}}};
  const int n = 64;
  float rx = ellipse ? w / 2 : std::fmin(radius, std::fmin(w, h) / 2), ry = ellipse ? h / 2 : rx;
  for (int i = 0; i <= n; ++i) {
    float a = 6.2831853f * static_cast<float>(i % n) / n, x = std::cos(a), y = std::sin(a);
    float ox = ellipse ? 0 : (x >= 0 ? w / 2 - rx : rx - w / 2), oy = ellipse ? 0 : (y >= 0 ? h / 2 - ry : ry - h / 2);
    v.push_back({{cx + ox + x * rx, cy + oy + y * ry}, c, {0, 0}});
  }
  std::vector<int> idx;
  for (int i = 1; i < static_cast<int>(v.size()) - 1; ++i) idx.insert(idx.end(), {0, i, i + 1});
  SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_menu LIST\n");
    return 1;
  }
  FILE* list = std::fopen(argv[1], "r");
  if (!list || SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 1440, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(canvas);
  SDL_SetRenderDrawColor(r, 0xf3, 0xef, 0xe6, 255);
  SDL_RenderClear(r);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  TTF_Font* emoji = nullptr;
  std::map<std::pair<int, int>, TTF_Font*> fonts;
  char kind[16], text[512];
  float x, y, w, h, radius;
  unsigned rgba;
  int px, bold;
  char line[1024];
  while (std::fgets(line, sizeof line, list)) {
    line[std::strcspn(line, "\n")] = 0;
    if (std::sscanf(line, "%15s", kind) != 1) continue;
    if (!std::strcmp(kind, "emoji") && std::sscanf(line, "%*s %f %f %f %f %511[^\n]", &x, &y, &w, &h, text) == 5) {
      if (!emoji) emoji = TTF_OpenFont(kEmojiFont, 109);
      copy(r, TTF_RenderUTF8_Blended(emoji, text, {255, 255, 255, 255}), x, y, w, h);
    } else if (!std::strcmp(kind, "text") &&
               std::sscanf(line, "%*s %f %f %d %d %x %511[^\n]", &x, &y, &px, &bold, &rgba, text) == 6) {
      TTF_Font*& f = fonts[{px, bold}];
      if (!f) f = TTF_OpenFont(bold ? kBoldFont : kFont, px);
      SDL_Surface* s = TTF_RenderUTF8_Blended(f, text, colour(rgba));
      if (s) copy(r, s, x, y, static_cast<float>(s->w), static_cast<float>(s->h));
    } else if (std::sscanf(line, "%*s %f %f %f %f %f %x", &x, &y, &w, &h, &radius, &rgba) == 6) {
      SDL_Color c = colour(rgba);
      if (!std::strcmp(kind, "rect")) {
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_FRect rect{x - w / 2, y - h / 2, w, h};
        SDL_RenderFillRectF(r, &rect);
      } else {
        shape(r, !std::strcmp(kind, "ellipse"), x, y, w, h, radius, c);
      }
    }
  }
  SDL_RenderPresent(r);
  return 0;
}
