// little-school-web: the game in a web page. The browser drives the frames (one call per
// display refresh, nothing blocks); the page (web/index.html) sizes and letterboxes the
// canvas, asks for full screen on a tap and starts or resumes the sound on every touch. The canvas
// itself always has 1440 x 720 pixels, so SDL reports pointer positions in canvas pixels.
//
// Data comes from the page's data package: /data (scenes, assets) and the fonts at the
// desktop's paths. Preferences are kept in localStorage (engine/platform/WebPrefs.cpp).
//
// The page and its tests reach the game through a few exported functions (ls_*), listed at the
// end: where an object is, script commands, holding the clock to step exact frames.
#ifdef __EMSCRIPTEN__
#include <SDL2/SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "app/Modules.h"
#include "app/PointerInput.h"
#include "app/Program.h"
#include "app/Script.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"

namespace {

constexpr int kMaxStepsPerFrame = 4;  // after a stall (a hidden tab) the game skips ahead

// clang-format off
// The trace goes to the page: Module.lsTrace keeps the latest lines, Module.lsOnTrace (when
// set) sees each one.
EM_JS(void, ls_trace_line, (const char* line), {
  var l = UTF8ToString(line);
  var t = Module.lsTrace || (Module.lsTrace = []);
  t.push(l);
  if (t.length > 4000) t.splice(0, t.length - 2000);
  if (typeof Module.lsOnTrace === "function") Module.lsOnTrace(l);
});
// The page address's query ("?seed=3&hold=1"), malloc'd.
EM_JS(char*, ls_page_query, (), {
  var s = (typeof location !== "undefined") ? location.search : "";
  var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
// The game waits while the page is hidden or the tablet is upright (the page shows its
// "turn me" picture then).
EM_JS(int, ls_page_paused, (), {
  return (typeof document !== "undefined" && (document.hidden || Module.lsPortrait)) ? 1 : 0;
});
EM_JS(void, ls_page_event, (const char* what), {
  if (typeof Module.lsEvent === "function") Module.lsEvent(UTF8ToString(what));
});
// clang-format on

// Hands each finished trace line to the page.
class PageTrace : public std::streambuf {
 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (c == '\n') {
      ls_trace_line(line_.c_str());
      line_.clear();
    } else {
      line_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  std::string line_;
};

struct WebGame {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Canvas> canvas;
  std::unique_ptr<app::Session> session;
  PageTrace traceBuf;
  std::ostream trace{&traceBuf};
  app::PointerInput pointer;
  double step = 1.0 / 60, acc = 0, last = 0;
  bool held = false;  // the clock is held: only ls_step advances the game
  long drawn = 0;
  bool ended = false;
};

WebGame* game = nullptr;

void draw() {
  game->session->flushTrace();
  game->canvas->draw(game->session->world());
  game->canvas->present();
  if (++game->drawn == 1) ls_page_event("first-frame");
}

void end() {
  game->ended = true;
  emscripten_cancel_main_loop();
  ls_page_event("quit");
}

// One display refresh: the events since the last, the game steps the time asks for, a frame.
void frame() {
  eng::World& world = game->session->world();
  game->pointer.fit(game->window, game->canvas->renderer());
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_KEYDOWN && !e.key.repeat &&
        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
      world.input().back();
    } else {
      game->pointer.handle(e);
    }
  }
  double now = emscripten_get_now() / 1000.0;
  game->acc = std::min(game->acc + (now - game->last), game->step * kMaxStepsPerFrame);
  game->last = now;
  if (game->held || ls_page_paused()) game->acc = 0;
  try {
    while (game->acc >= game->step) {
      game->pointer.feed(world.input());
      world.step();
      game->acc -= game->step;
    }
    if (app::modules::quitRequested(world)) return end();
    draw();
  } catch (const std::exception& e) {
    std::cerr << "little-school: " << e.what() << "\n";
    end();
  }
}

std::string queryValue(const std::string& query, const std::string& key) {
  std::string k = key + "=";
  size_t at = 0;
  while ((at = query.find(k, at)) != std::string::npos) {
    if (at == 0 || query[at - 1] == '&' || query[at - 1] == '?') {
      size_t end = query.find('&', at);
      return query.substr(at + k.size(), end == std::string::npos ? std::string::npos : end - at - k.size());
    }
    at += k.size();
  }
  return "";
}

}  // namespace

// ---- What the page and its tests may call -----------------------------------------------

extern "C" {

// Canvas pixels of the named object (script names: "playButton", "@Class"), or of the point
// `above` world units over it, as "x y"; empty when there is no such active object.
EMSCRIPTEN_KEEPALIVE const char* ls_locate(const char* name, double above) {
  static std::string out;
  out.clear();
  if (!game || !game->session) return out.c_str();
  if (eng::GameObject* o = game->session->resolve(name)) {
    eng::Vec2 p = eng::worldToScreen(o->position().xy() + eng::Vec2{0, static_cast<float>(above)});
    out = std::to_string(p.x) + " " + std::to_string(p.y);
  }
  return out.c_str();
}

// Runs one script line ("prefs", "dump NAME", "scene", …; see AUTOMATION.md): its answer is
// in the trace. Returns the error text, empty when it ran.
EMSCRIPTEN_KEEPALIVE const char* ls_command(const char* line) {
  static std::string err;
  err.clear();
  try {
    game->session->runLine(line);
    game->session->flushTrace();
  } catch (const std::exception& e) {
    err = e.what();
    if (err.empty()) err = "failed";
  }
  return err.c_str();
}

// Holds the clock (1) or lets it run again (0); held, the game moves only by ls_step.
EMSCRIPTEN_KEEPALIVE void ls_hold(int on) {
  game->held = on != 0;
  game->acc = 0;
  game->last = emscripten_get_now() / 1000.0;
}

// Steps that many game frames now, with the pointer events that are waiting, then draws.
EMSCRIPTEN_KEEPALIVE void ls_step(int frames) {
  eng::World& world = game->session->world();
  for (int i = 0; i < frames; ++i) {
    game->pointer.feed(world.input());
    world.step();
  }
  draw();
}

// Loads a scene at the end of this frame, as a door would (measuring a room without walking
// there).
EMSCRIPTEN_KEEPALIVE void ls_load(const char* scene) { game->session->world().loadScene(scene); }

// The scene in front, as a script's "scene" would name it last.
EMSCRIPTEN_KEEPALIVE const char* ls_scene() {
  static std::string out;
  out = game->session->world().activeSceneName();
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE int ls_pref(const char* key) { return game->session->world().prefs().getInt(key); }

// What the preference store reports (blocked or full storage), and its writes that were lost.
EMSCRIPTEN_KEEPALIVE const char* ls_prefs_problem() {
  static std::string out;
  out = game->session->world().prefs().problem();
  return out.c_str();
}
EMSCRIPTEN_KEEPALIVE double ls_prefs_lost() { return static_cast<double>(game->session->world().prefs().lostWrites()); }

// Whether child `index` of the named object (active or not) is active itself: 1, 0, or -1
// when there is no such object or child.
EMSCRIPTEN_KEEPALIVE int ls_child_active(const char* name, int index) {
  eng::GameObject* o = game->session->resolve(name, true);
  if (!o || index < 0 || static_cast<size_t>(index) >= o->children().size()) return -1;
  return o->children()[static_cast<size_t>(index)]->activeSelf() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double ls_frame() { return game ? static_cast<double>(game->session->world().frameCount()) : -1; }
EMSCRIPTEN_KEEPALIVE double ls_drawn() { return game ? static_cast<double>(game->drawn) : 0; }

}  // extern "C"

int main() {
  // Touch comes as finger events only; SDL's mouse copies of them would double every tap.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Keys only while the canvas has the focus; the page's own controls keep theirs.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "little-school: " << SDL_GetError() << "\n";
    return 1;
  }
  game = new WebGame;
  // Not resizable: the page gives the canvas its size on screen, SDL keeps its pixels.
  game->window = SDL_CreateWindow("Little School", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  static_cast<int>(eng::kCanvasW), static_cast<int>(eng::kCanvasH), 0);
  app::Options o;
  char* search = ls_page_query();
  std::string query = search ? search : "";
  std::free(search);
  o.dataDir = "/data";
  o.prefsPath = "little-school.prefs";
  if (std::string seed = queryValue(query, "seed"); !seed.empty()) o.seed = std::strtoull(seed.c_str(), nullptr, 10);
  // SDL's software renderer draws the same pixels as the headless program and keeps 60 frames
  // a second where WebGL is itself drawn in software; ?renderer=opengles2 tries WebGL.
  std::string renderer = queryValue(query, "renderer");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer.empty() ? "software" : renderer.c_str());
  try {
    if (!game->window) throw std::runtime_error(std::string("no canvas: ") + SDL_GetError());
    game->canvas = eng::Canvas::forWindow(game->window);
    game->session = std::make_unique<app::Session>(o, false);
    game->session->setTraceOutput(&game->trace);
  } catch (const std::exception& e) {
    std::cerr << "little-school: " << e.what() << "\n";
    ls_page_event("failed");
    return 1;
  }
  game->step = game->session->world().deltaTime();
  game->acc = game->step;  // draw the first frame with one step done
  game->last = emscripten_get_now() / 1000.0;
  game->held = queryValue(query, "hold") == "1";
  if (game->held) game->acc = 0;
  ls_page_event("started");
  // 0: the browser's own refresh rate (requestAnimationFrame); true: main() returns here
  // and the page keeps running the loop.
  emscripten_set_main_loop(frame, 0, true);
  return 0;
}
#endif
