#include "fuzz/Targets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <SDL2/SDL_image.h>

#include "app/Modules.h"
#include "app/Program.h"
#include "app/Script.h"
#include "engine/core/Assets.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/media/Mixer.h"
#include "engine/platform/Canvas.h"

#ifndef LS_SOURCE_DATA_DIR
#define LS_SOURCE_DATA_DIR "."
#endif

namespace fuzz {
namespace fs = std::filesystem;

namespace {

// The game's own data: the templates and sounds an input may name.
const std::string kData = LS_SOURCE_DATA_DIR;

// Once a process: quiet logs, SDL's dummy drivers, a private folder for the inputs.
struct Place {
  fs::path dir;
  std::unique_ptr<eng::Canvas> canvas;
  Place() {
    eng::log::setEcho(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir = base / ("ls-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir / "scenes" / "templates");
    std::ofstream(dir / "scenes" / "catalogue.json") << R"({"scenes": [{"name": "Fuzz", "file": "fuzz.json"}]})";
    try {
      canvas = eng::Canvas::headless();
    } catch (const std::exception&) {
    }
  }
  ~Place() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The input as the scene file and as the template "fuzz"; returns the scene file's path.
  std::string write(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::ofstream(dir / "scenes" / "templates" / "fuzz.json", std::ios::binary)
        .write(bytes, static_cast<std::streamsize>(size));
    std::ofstream(dir / "scenes" / "fuzz.json", std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
    return (dir / "scenes" / "fuzz.json").string();
  }
};

Place& place() {
  static Place p;
  return p;
}

std::unique_ptr<eng::World> gameWorld() {
  eng::WorldConfig cfg;
  cfg.dataDir = kData;
  auto w = std::make_unique<eng::World>(cfg);
  app::modules::registerAll(*w, true);
  return w;
}

// Whatever the bytes say, a spot on the canvas.
eng::Vec2 spot(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return {static_cast<float>(h % 1440), static_cast<float>((h >> 16) % 720)};
}

}  // namespace

int sceneLoader(const uint8_t* data, size_t size) {
  Place& p = place();
  p.write(data, size);
  auto world = gameWorld();
  // What --check does: every problem reported, nothing thrown.
  eng::checkScenes(*world, (p.dir / "scenes").string());
  return 0;
}

int sceneFrames(const uint8_t* data, size_t size) {
  Place& p = place();
  std::string path = p.write(data, size);
  auto world = gameWorld();
  world->setCatalogue({{"Fuzz", path}});
  try {
    world->loadSceneNow("Fuzz");
  } catch (const eng::DataError&) {
    return 0;  // refused with its problems named: what broken data must get
  }
  eng::Vec2 at = spot(data, size);
  world->runFrames(3);
  world->input().press(at);
  world->runFrames(2);
  world->input().move(at + eng::Vec2{40, 20});
  world->step();
  world->input().release(at + eng::Vec2{40, 20});
  world->runFrames(20);
  if (p.canvas) p.canvas->draw(*world);
  world->input().back();
  world->runFrames(2);
  return 0;
}

int scriptParser(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(in, line);) {
    try {
      app::parseCommand(line);
    } catch (const app::ScriptError&) {
    }
  }
  return 0;
}

int scriptRun(const uint8_t* data, size_t size) {
  constexpr int kMaxLines = 30;
  Place& p = place();
  // A short run: long waits and drags are left out, screenshots go to the private folder.
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string script;
  int lines = 0;
  for (std::string line; lines < kMaxLines && std::getline(in, line); ++lines) {
    try {
      auto c = app::parseCommand(line);
      using K = app::Command::Kind;
      if (c && ((c->kind == K::Frames && c->frames > 120) || (c->kind == K::Wait && c->seconds > 2) ||
                (c->kind == K::Drag && c->steps > 30)))
        continue;
      if (c && c->kind == K::Screenshot) line = "screenshot \"" + (p.dir / "shot.png").string() + "\"";
    } catch (const app::ScriptError&) {
      // kept: the run must stop there with an error line
    }
    script += line + "\n";
  }
  // One game for every input, back at its first scene each time: a new one per input spent
  // most of the time starting and joining the simulated services' threads.
  static std::unique_ptr<app::Session> session = [] {
    app::Options o;
    o.mode = app::Mode::Script;
    o.dataDir = kData;
    return std::make_unique<app::Session>(o, true);
  }();
  session->restart();
  std::istringstream s(script);
  std::ostringstream trace;
  session->runScript(s, trace);
  // Unheard frames only move the voices on; one heard block reads every sounding clip where
  // it has got to, so the samples' reads stay under the sanitizers.
  if (auto* mixer = session->world().system<eng::Mixer>())
    if (auto* out = mixer->outputAs<eng::RecordingOutput>()) out->render(eng::Mixer::kRate / 60);
  return 0;
}

int mediaLoaders(const uint8_t* data, size_t size) {
  Place& p = place();
  const char* bytes = reinterpret_cast<const char*>(data);
  fs::create_directories(p.dir / "assets" / "pictures");
  fs::create_directories(p.dir / "assets" / "sounds");
  const fs::path picture = p.dir / "assets" / "pictures" / "fuzz.png";
  std::ofstream(picture, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
  std::ofstream(p.dir / "assets" / "sounds" / "fuzz.wav", std::ios::binary)
      .write(bytes, static_cast<std::streamsize>(size));
  eng::Assets assets(p.dir.string());  // a cache of its own: every input is read afresh
  try {
    assets.sprite("png:pictures/fuzz.png");
    // Accepted from its header: the picture decodes as the canvas would decode it, or fails.
    if (SDL_Surface* s = IMG_Load(picture.string().c_str())) SDL_FreeSurface(s);
  } catch (const eng::DataError&) {
  }
  try {
    assets.clip("sounds/fuzz.wav");
  } catch (const eng::DataError&) {
  }
  return 0;
}

}  // namespace fuzz
