// Cold start, the whole process from exec to exit, measured against a bare program in the same
// run (each iteration starts both, one after the other):
// - to the first drawn frame of the menu: little-school headless running one frame with --perf
//   (which draws every frame) against bare_menu, an SDL2 + SDL2_ttf program without the engine
//   that draws the same pictures (the menu's emoji, texts and shapes at their sizes);
// - to a written screenshot of the menu (little-school only).
// The time is the game's; counters give the bare program's time and the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "bench/headless.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

fs::path work() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("ls-coldstart-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

unsigned rgba(eng::Color c) {
  auto b = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return b(c.r) << 24 | b(c.g) << 16 | b(c.b) << 8 | b(c.a);
}

// What the menu's first frame shows, one picture a line, for bare_menu.
std::string writeMenuList() {
  app::Options o = bench::headlessOptions();
  app::Session s(o);
  s.world().step();
  fs::path path = work() / "menu.txt";
  std::ofstream out(path);
  const eng::Camera& cam = eng::Camera::main();
  float ppu = cam.pixelsPerUnit();
  s.world().forEachObject([&](eng::GameObject& g) {
    if (!g.activeInHierarchy()) return;
    if (auto* img = g.get<eng::Image>(); img && img->enabled() && img->sprite() && img->color().a > 0) {
      const eng::Sprite& sp = img->sprite();
      eng::WorldRect wr = eng::worldRect(g, &sp);
      eng::Vec2 c = cam.worldToScreen(wr.center);
      float w = std::fabs(wr.size.x) * ppu, h = std::fabs(wr.size.y) * ppu;
      switch (sp->kind) {
        case eng::SpriteData::Kind::Emoji:
          out << "emoji " << c.x << ' ' << c.y << ' ' << w << ' ' << h << ' ' << sp->text;
          break;
        case eng::SpriteData::Kind::Png:
          break;
        default: {
          const char* kind = sp->kind == eng::SpriteData::Kind::Rect      ? "rect"
                             : sp->kind == eng::SpriteData::Kind::Ellipse ? "ellipse"
                                                                          : "round";
          char hex[16];
          std::snprintf(hex, sizeof hex, "%08x", rgba(sp->color));
          out << kind << ' ' << c.x << ' ' << c.y << ' ' << w << ' ' << h << ' ' << sp->radius << ' ' << hex;
        }
      }
      out << '\n';
    }
    if (auto* t = g.get<eng::Text>(); t && t->enabled() && !t->text().empty()) {
      eng::Vec2 c = cam.worldToScreen(eng::worldRect(g).center);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", rgba(t->color()));
      out << "text " << c.x << ' ' << c.y << ' ' << std::lround(t->fontSize() * std::fabs(g.lossyScale().y)) << ' '
          << (t->bold() ? 1 : 0) << ' ' << hex << ' ' << t->text() << '\n';
    }
  });
  std::vector<eng::DrawCmd> cmds;
  for (eng::Overlay* ov : s.world().overlays()) ov->draw(cmds);
  for (auto& d : cmds) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", rgba(d.color));
    float cx = d.x + d.w / 2, cy = d.y + d.h / 2;
    if (d.kind == eng::DrawCmd::Kind::Emoji)
      out << "emoji " << cx << ' ' << cy << ' ' << d.w << ' ' << d.h << ' ' << d.text << '\n';
    else if (d.kind == eng::DrawCmd::Kind::Text)
      out << "text " << cx << ' ' << cy << ' ' << std::lround(d.textSize) << " 0 " << hex << ' ' << d.text << '\n';
    else
      out << (d.kind == eng::DrawCmd::Kind::Rect ? "rect " : "round ") << cx << ' ' << cy << ' ' << d.w << ' ' << d.h
          << ' ' << d.radius << ' ' << hex << '\n';
  }
  return path.string();
}

// Starts the program and waits for it; seconds from spawn to exit, or -1 when it failed.
double timeRun(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int status = 0;
  bool ok = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
            WIFEXITED(status) && WEXITSTATUS(status) == 0;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&fa);
  return ok ? s : -1;
}

std::string script(const std::string& name, const std::string& text) {
  fs::path p = work() / name;
  std::ofstream(p) << text;
  return p.string();
}

std::vector<std::string> game(const std::string& scriptText, const std::string& name) {
  return {LS_GAME_BINARY, "--headless", "--script", script(name, scriptText),
          "--trace",      "/dev/null",  "--prefs",  (work() / "prefs.sqlite").string()};
}

// The game and the bare program side by side, a run of each an iteration; with freshStore the
// preference store is removed first, so the game makes it before its first frame.
void coldStartToFirstFrame(benchmark::State& state, bool freshStore) {
  std::string list = writeMenuList();
  std::vector<std::string> g = game("frames 1\n", "first.txt"), bare = {LS_BARE_BINARY, list};
  g.push_back("--perf");
  double gameSum = 0, bareSum = 0;
  for (auto _ : state) {
    if (freshStore)
      for (const char* end : {"", "-wal", "-shm"}) fs::remove(work() / (std::string("prefs.sqlite") + end));
    double b = timeRun(bare), t = timeRun(g);
    if (b < 0 || t < 0) {
      state.SkipWithError("a program failed");
      return;
    }
    state.SetIterationTime(t);
    gameSum += t;
    bareSum += b;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["bareMs"] = bareSum / n * 1000;
  state.counters["ratio"] = gameSum / bareSum;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) { coldStartToFirstFrame(state, false); }
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The first start on a machine: the preference store is made before the first frame.
void BM_ColdStartFreshStoreToFirstFrame(benchmark::State& state) { coldStartToFirstFrame(state, true); }
BENCHMARK(BM_ColdStartFreshStoreToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ColdStartToScreenshot(benchmark::State& state) {
  std::vector<std::string> g = game("screenshot " + (work() / "menu.png").string() + "\n", "shot.txt");
  for (auto _ : state) {
    double t = timeRun(g);
    if (t < 0) {
      state.SkipWithError("little-school failed");
      return;
    }
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_ColdStartToScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!getenv("KEEP")) fs::remove_all(work());
  return 0;
}
