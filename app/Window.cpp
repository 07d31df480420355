#include "app/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "app/Modules.h"
#include "app/Perf.h"
#include "app/PointerInput.h"
#include "app/Program.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include "engine/platform/Canvas.h"

namespace app {

namespace {

constexpr int kMaxStepsPerFrame = 4;  // after a stall the game skips ahead instead of racing

// LS_WINDOW_DRAWING=gpu or =software overrides how the canvas draws (to compare the two on
// one machine); otherwise it draws in memory only when the window's renderer is software.
eng::Canvas::WindowDrawing drawingChoice() {
  const char* v = std::getenv("LS_WINDOW_DRAWING");
  std::string s = v ? v : "";
  if (s == "gpu") return eng::Canvas::WindowDrawing::Gpu;
  if (s == "software") return eng::Canvas::WindowDrawing::Software;
  if (!s.empty() && s != "auto")
    std::fprintf(stderr, "little-school: LS_WINDOW_DRAWING=%s: use gpu, software or auto; drawing as auto\n", v);
  return eng::Canvas::WindowDrawing::Auto;
}

bool displayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

}  // namespace

int runWindow(const Options& o) {
  // Touch comes as finger events only; SDL's mouse copies of them would double every tap.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (!displayAvailable() || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "little-school: no display found; run with --headless --script FILE (see README)" << std::endl;
    return 1;
  }
  SDL_DisplayMode dm;
  int w = 1440, h = 720;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && (dm.w < w + 80 || dm.h < h + 80)) {
    float s = std::min((dm.w - 80) / 1440.f, (dm.h - 80) / 720.f);
    if (s > 0.2f) {
      w = static_cast<int>(1440 * s);
      h = static_cast<int>(720 * s);
    }
  }
  SDL_Window* win = SDL_CreateWindow("Little School", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    std::cerr << "little-school: no display found; run with --headless --script FILE (see README)" << std::endl;
    SDL_Quit();
    return 1;
  }
  {
    std::unique_ptr<Session> session;
    std::unique_ptr<eng::Canvas> canvas;
    std::ofstream traceFile;
    try {
      canvas = eng::Canvas::forWindow(win, drawingChoice());
      session = std::make_unique<Session>(o, false);
      if (o.trace != "-") {
        traceFile.open(o.trace);
        if (traceFile) session->setTraceOutput(&traceFile);
      }
    } catch (const std::exception& e) {
      std::cerr << "little-school: " << e.what() << "\n";
      session.reset();
      canvas.reset();
      SDL_DestroyWindow(win);
      SDL_Quit();
      return 1;
    }
    eng::World& world = session->world();
    PerfMeter* perf = session->perf();
    PointerInput pointer;
    bool running = true;
    const double step = world.deltaTime();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double acc = step;  // draw the first frame with one step done
    Uint64 reportedAt = last;
    long drawn = 0;
    bool soundOpen = false;
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(win);
    const double period = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                              ? 1.0 / mode.refresh_rate
                              : step;
    // The window's size is the player's (F11 toggles full screen); the resolution the rooms
    // ask for is the canvas's, which is always 1440 x 720.
    while (running) {
      if (perf) perf->begin();
      pointer.fit(win, canvas->renderer());
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT:
            running = false;
            break;
          case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) {
              bool full = SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP;
              SDL_SetWindowFullscreen(win, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
              world.input().back();
            }
            break;
          default:
            pointer.handle(e);
            break;
        }
      }
      if (perf) perf->mark(PerfMeter::Input);
      Uint64 now = SDL_GetPerformanceCounter();
      acc += static_cast<double>(now - last) / freq;
      last = now;
      acc = std::min(acc, step * kMaxStepsPerFrame);
      while (acc >= step) {
        pointer.feed(world.input());
        world.step();
        acc -= step;
      }
      if (modules::quitRequested(world)) running = false;
      session->flushTrace();
      if (perf) perf->mark(PerfMeter::Logic);
      canvas->draw(world);
      if (perf) perf->mark(PerfMeter::Draw);
      canvas->present();  // waits for the display's refresh when vsync is on
      if (!soundOpen) {
        modules::openSoundDevice(world);
        soundOpen = true;
      }
      if (perf) {
        perf->mark(PerfMeter::Present);
        perf->end();
      }
      ++drawn;
      if (static_cast<double>(now - reportedAt) / freq >= 5.0) {
        eng::log::debug("window: " + std::to_string(drawn) + " frames drawn, game frame " +
                        std::to_string(world.frameCount()));
        drawn = 0;
        reportedAt = now;
      }
      // A vsynced present already waited for the display; when it did not (no vsync, or a
      // virtual display that ignores it), wait out the rest of the refresh period here.
      double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
      if (spent + 0.001 < period) SDL_Delay(static_cast<Uint32>((period - spent) * 1000));
    }
    session->setTraceOutput(nullptr);
    session.reset();
    canvas.reset();
  }
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}

}  // namespace app
