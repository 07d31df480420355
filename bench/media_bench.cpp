// Media costs: mixing many voices (the audio callback's work, and headless frames heard or
// not) and advancing many tweens.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/media/Mixer.h"
#include "engine/media/TweenSystem.h"

namespace {

// One second of stereo output with 16 looping voices at assorted pitches.
void BM_Mix16VoicesOneSecond(benchmark::State& state) {
  eng::Mixer mixer;
  auto clip = std::make_shared<eng::ClipData>();
  clip->name = "tone";
  clip->samples.resize(44100);
  for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = static_cast<float>(i % 100) / 400.f;
  for (int v = 0; v < 16; ++v) {
    auto bus = mixer.addBus(0.5f, 0.75f + 0.05f * v);
    mixer.play(bus, clip, 0.1f, true, false, "bench");
  }
  std::vector<float> out(44100 * 2);
  for (auto _ : state) {
    mixer.mix(out.data(), 44100, 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 44100 * 16);
}
BENCHMARK(BM_Mix16VoicesOneSecond)->Unit(benchmark::kMillisecond);

// A headless second of game time (60 frames) with the same 16 voices: heard (a test capturing,
// argument 1) or unheard (any other headless run, argument 0), where the voices only move on.
void BM_Headless16VoicesOneSecond(benchmark::State& state) {
  eng::Mixer mixer;
  auto clip = std::make_shared<eng::ClipData>();
  clip->name = "tone";
  clip->samples.assign(44100, 0.25f);
  for (int v = 0; v < 16; ++v) {
    auto bus = mixer.addBus(0.5f, 0.75f + 0.05f * v);
    mixer.play(bus, clip, 0.1f, true, false, "bench");
  }
  auto* rec = mixer.outputAs<eng::RecordingOutput>();
  for (auto _ : state) {
    if (state.range(0)) rec->startCapture();  // keeps one second at most
    for (int f = 0; f < 60; ++f) mixer.advance(1.0 / 60);
    rec->stopCapture();
    benchmark::DoNotOptimize(rec->captured().data());
  }
  state.SetItemsProcessed(state.iterations() * 44100 * 16);
}
BENCHMARK(BM_Headless16VoicesOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A frame of the world with 1,000 running tweens (moves, scales and rotations, ping-pong).
void BM_Frame1000Tweens(benchmark::State& state) {
  eng::log::setEcho(false);
  eng::World world(eng::WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
  eng::registerMedia(world);
  eng::GameObject& parent = world.create("Tray");
  for (int i = 0; i < 1000; ++i) {
    eng::GameObject& o = world.create("item", i % 2 ? &parent : nullptr);
    eng::tween::Args args{{"x", static_cast<float>(i % 7)},
                          {"y", 2.f},
                          {"time", 1.f},
                          {"easetype", static_cast<eng::Ease>(i % 31)},
                          {"looptype", eng::LoopType::pingPong}};
    switch (i % 3) {
      case 0:
        eng::tween::moveTo(o, args);
        break;
      case 1:
        eng::tween::scaleTo(o, args);
        break;
      default:
        eng::tween::rotateTo(o, args);
        break;
    }
  }
  for (auto _ : state) world.step();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Frame1000Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
