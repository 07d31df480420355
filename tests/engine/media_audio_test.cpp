// Audio sources and the mixer: overlapping one-shots, volume and pitch in the output, game-time
// playing state, silence for disabled and destroyed sources, traces, clip loading errors and
// the device output's silent fallback.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/AudioSource.h"
#include "engine/media/Media.h"
#include "engine/media/Mixer.h"
#include "engine/media/SdlAudioOutput.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A flat clip: every sample at `level`, so the mix's level and length are easy to read.
AudioClip flat(const std::string& name, double seconds, float level) {
  auto c = std::make_shared<ClipData>();
  c->name = name;
  c->samples.assign(static_cast<size_t>(seconds * 44100), level);
  return c;
}

// Runs of equal level in a rendered block: (level, length).
std::vector<std::pair<float, size_t>> runs(const std::vector<float>& s) {
  std::vector<std::pair<float, size_t>> out;
  for (float v : s) {
    if (!out.empty() && std::fabs(out.back().first - v) < 1e-4f)
      out.back().second++;
    else
      out.emplace_back(v, 1);
  }
  return out;
}

struct Events : TraceSink {
  std::vector<std::pair<std::string, json>> list;
  void event(const std::string& type, const json& fields) override { list.emplace_back(type, fields); }
};

struct MediaAudioTest : ::testing::Test {
  std::unique_ptr<World> w;
  Mixer* mixer = nullptr;
  RecordingOutput* rec = nullptr;
  Events events;
  void SetUp() override {
    log::setEcho(false);
    w = std::make_unique<World>(WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
    registerMedia(*w);
    registerMedia(*w);  // twice is harmless
    mixer = w->system<Mixer>();
    rec = mixer->outputAs<RecordingOutput>();
    w->setTrace(&events);
  }
  void TearDown() override {
    w.reset();
    log::setEcho(true);
  }
  AudioSource& source(const std::string& name) { return w->create(name).add<AudioSource>(); }
};

TEST_F(MediaAudioTest, OverlappingOneShotsBothPlayToTheirEnds) {
  AudioSource& fx = source("SoundManager");
  AudioClip a = flat("bell", 0.5, 0.2f), b = flat("drum", 1.0, 0.3f);
  fx.playOneShot(a);
  auto first = rec->render(11025);  // a quarter second of the bell alone
  fx.playOneShot(b);                // must not cut the bell off
  auto rest = rec->render(44100 + 100);
  EXPECT_EQ(runs(first), (std::vector<std::pair<float, size_t>>{{0.2f, 11025}}));
  auto r = runs(rest);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[0].first, 0.5f, 1e-4);  // both
  EXPECT_EQ(r[0].second, 11025u);       // until the bell's end
  EXPECT_NEAR(r[1].first, 0.3f, 1e-4);  // the drum alone to its own end
  EXPECT_EQ(r[1].second, 44100u - 11025u);
  EXPECT_EQ(r[2].first, 0.f);

  // The same clip twice in a row plays twice, on top of each other.
  fx.playOneShot(a);
  fx.playOneShot(a);
  EXPECT_NEAR(rec->render(10)[5], 0.4f, 1e-4);
}

// Scene data may say anything; the source plays within [0, 1] volume and [0, 16] pitch.
TEST_F(MediaAudioTest, OutOfRangeSceneValuesPlayClamped) {
  fs::path file = fs::temp_directory_path() / ("media_audio_" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << R"({"scene": "S", "objects": [{"name": "Speaker", "components": [
    {"type": "AudioSource", "volume": 3, "pitch": 40}]}]})";
  Scene& scene = w->addSceneFromFile(file.string(), "S");
  fs::remove(file);
  AudioSource& s = scene.roots().front()->req<AudioSource>();
  EXPECT_FLOAT_EQ(s.volume(), 1.f);
  EXPECT_FLOAT_EQ(s.pitch(), 16.f);
  s.playOneShot(flat("tone", 0.5, 0.4f));
  auto r = runs(rec->render(4000));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].first, 0.4f, 1e-4);
  EXPECT_NEAR(static_cast<double>(r[0].second), 22050.0 / 16, 1.0);
}

TEST_F(MediaAudioTest, MainClipIsReplacedByPlayButNeverCutsOneShots) {
  AudioSource& s = source("Speaker");
  s.clip = flat("music", 1.0, 0.1f);
  s.loop = true;
  s.playOneShot(flat("voice", 1.0, 0.25f));
  s.play();
  s.play();  // restarts the music; the first music voice is gone
  EXPECT_NEAR(rec->render(100)[50], 0.35f, 1e-4);
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(rec->render(100)[50], 0.f);
}

TEST_F(MediaAudioTest, VolumeAndPitchShapeTheOutput) {
  struct Case {
    float volume, pitch, scale;
    float level;    // expected output level of a 0.4 clip
    size_t length;  // samples until it ends
  };
  const size_t n = 22050;  // a half-second clip
  const Case cases[] = {
      {1.f, 1.f, 1.f, 0.4f, n},
      {0.5f, 1.f, 1.f, 0.2f, n},        // half volume, half amplitude
      {1.f, 2.f, 1.f, 0.4f, n / 2},     // twice the rate ends in half the time
      {0.5f, 0.5f, 0.5f, 0.1f, n * 2},  // volume times the one-shot's scale; half rate, twice as long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + " pitch " + std::to_string(c.pitch));
    AudioSource& s = source("Speaker");
    s.setVolume(c.volume);
    s.setPitch(c.pitch);
    s.playOneShot(flat("tone", 0.5, 0.4f), c.scale);
    auto r = runs(rec->render(static_cast<int>(n * 2 + 500)));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0].first, c.level, 1e-4);
    EXPECT_NEAR(static_cast<double>(r[0].second), static_cast<double>(c.length), 1.0);
    w->destroy(s.gameObject());
    w->step();
  }

  // Changes reach a voice that is already sounding.
  AudioSource& s = source("Background");
  s.clip = flat("music", 1.0, 0.4f);
  s.loop = true;
  s.play();
  EXPECT_NEAR(rec->render(10)[5], 0.4f, 1e-4);
  s.setVolume(0.25f);
  EXPECT_NEAR(rec->render(10)[5], 0.1f, 1e-4);
  s.setVolume(0.f);
  EXPECT_EQ(rec->render(10)[5], 0.f);
}

TEST_F(MediaAudioTest, PlayingStateAndCaptureFollowGameTime) {
  AudioSource& s = source("Speaker");
  s.setPitch(2.f);
  rec->startCapture();
  s.playOneShot(flat("tone", 1.0, 0.5f));  // ends after 0.5 s of game time at pitch 2
  w->runSeconds(0.45);
  EXPECT_TRUE(s.isPlaying());
  w->runSeconds(0.1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(mixer->voiceCount(), 0u);
  w->runSeconds(0.45);
  rec->stopCapture();
  auto r = runs(rec->captured());
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(static_cast<double>(r[0].second), 22050, 1.0);
  EXPECT_NEAR(static_cast<double>(rec->captured().size()), 44100, 1.0);  // a second of frames
}

// Headless play nobody listens to only moves the voices on; a capture started afterwards must
// hear exactly what a run that had mixed every sample hears, bit for bit: voices still sounding,
// looped round, ended, and changed while unheard.
TEST_F(MediaAudioTest, SoundCapturedAfterUnheardPlayIsWhatMixingEverySampleGives) {
  struct Case {
    float pitch;
    int rate;      // the clip's own rate
    bool loop;     // the main clip
    double quiet;  // seconds played before the capture starts
  };
  const Case cases[] = {
      {1.f, 44100, true, 0.5},    {0.77f, 44100, true, 1.3},  // fractional steps, looped round while unheard
      {1.9f, 22050, false, 0.3},  {2.5f, 44100, false, 0.9},  // the main clip ends unheard
      {0.5f, 11025, true, 2.0},   {1.f, 48000, true, 1.3},    // a step that is not a sum of exact halves
      {0.77f, 32000, true, 20.0},                             // long unheard: far into the clip, where rounding tells
  };
  // A wave whose every sample differs, so a position off by any amount is heard.
  auto wave = [](const std::string& name, int rate, double seconds) {
    auto c = std::make_shared<ClipData>();
    c->name = name;
    c->rate = rate;
    for (size_t i = 0; i < static_cast<size_t>(seconds * rate); ++i)
      c->samples.push_back(0.4f * std::sin(static_cast<float>(i) * 0.013f) +
                           0.05f * std::cos(static_cast<float>(i) * 0.31f));
    return c;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " rate " + std::to_string(c.rate) + " quiet " +
                 std::to_string(c.quiet));
    // Both runs: a main clip, a one-shot that ends during the quiet stretch, a volume change in it.
    auto play = [&](bool captureFromStart) {
      World world(WorldConfig{LS_SOURCE_DATA_DIR, "", 1});
      registerMedia(world);
      auto* out = world.system<Mixer>()->outputAs<RecordingOutput>();
      if (captureFromStart) out->startCapture();
      AudioSource& s = world.create("Speaker").add<AudioSource>();
      s.setPitch(c.pitch);
      s.clip = wave("wave", c.rate, c.quiet + 1.1);
      s.loop = c.loop;
      s.play();
      s.playOneShot(wave("blip", c.rate, 0.2), 0.5f);
      world.runSeconds(c.quiet / 2);
      s.setVolume(0.6f);
      world.runSeconds(c.quiet / 2);
      size_t heardBefore = out->captured().size();
      if (!captureFromStart) out->startCapture();
      world.runSeconds(1.5);
      out->stopCapture();
      const auto& all = out->captured();
      return std::vector<float>(all.begin() + static_cast<long>(heardBefore), all.end());
    };
    const std::vector<float> mixedThroughout = play(true);
    const std::vector<float> afterUnheard = play(false);
    ASSERT_GT(afterUnheard.size(), 44100u);
    EXPECT_EQ(afterUnheard, mixedThroughout);
    if (c.loop) {
      EXPECT_NE(afterUnheard.back(), 0.f);  // still sounding: the comparison heard something
    }
  }
}

TEST_F(MediaAudioTest, DisabledDestroyedAndInactiveSourcesAreSilent) {
  AudioSource& s = source("Radio");
  s.clip = flat("music", 1.0, 0.3f);
  s.loop = true;
  s.play();
  s.playOneShot(flat("voice", 1.0, 0.3f));
  s.gameObject().setActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(rec->render(10)[5], 0.f);
  s.play();  // an inactive source plays nothing
  EXPECT_FALSE(s.isPlaying());
  s.gameObject().setActive(true);
  s.play();
  EXPECT_TRUE(s.isPlaying());
  s.setEnabled(false);
  EXPECT_EQ(rec->render(10)[5], 0.f);
  s.setEnabled(true);
  s.play();
  w->destroy(s.gameObject());
  w->step();
  EXPECT_EQ(mixer->voiceCount(), 0u);
  EXPECT_EQ(rec->render(10)[5], 0.f);
}

TEST_F(MediaAudioTest, StartsAreTracedAndRecordedInGameTime) {
  AudioSource& s = source("SoundManager");
  AudioClip bell = w->assets().clip("sounds/bell.wav");
  ASSERT_TRUE(bell->load());
  EXPECT_EQ(bell->rate, 44100);
  w->runFrames(6);
  s.playOneShot(bell, 0.5f);
  s.clip = bell;
  s.play();
  ASSERT_EQ(rec->starts().size(), 2u);
  const SoundStart& st = rec->starts()[0];
  EXPECT_EQ(st.clip, "bell");
  EXPECT_EQ(st.source, "SoundManager");
  EXPECT_NEAR(st.time, 0.1, 1e-6);
  EXPECT_FLOAT_EQ(st.volume, 0.5f);
  EXPECT_TRUE(st.oneShot);
  EXPECT_FALSE(rec->starts()[1].oneShot);
  int sounds = 0;
  for (auto& [type, f] : events.list)
    if (type == "sound") {
      ++sounds;
      EXPECT_EQ(f, (json{{"clip", "bell"}, {"source", "SoundManager"}}));
    }
  EXPECT_EQ(sounds, 2);
}

TEST_F(MediaAudioTest, MissingClipsStopTheHandlerAndBadFilesNameTheFile) {
  AudioSource& s = source("Speaker");
  EXPECT_THROW(s.play(), Missing);
  EXPECT_THROW(s.playOneShot(nullptr), Missing);

  fs::path dir = fs::temp_directory_path() / ("media_audio_" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "sounds");
  std::ofstream(dir / "assets" / "sounds" / "broken.wav") << "not a sound";
  // A real clip cut off after 60 bytes, and one cut off right after its header.
  std::ifstream bell(std::string(LS_SOURCE_DATA_DIR) + "/assets/sounds/bell.wav", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(bell)), {});
  ASSERT_GT(bytes.size(), 1000u);
  std::ofstream(dir / "assets" / "sounds" / "cut.wav", std::ios::binary) << bytes.substr(0, 60);
  std::ofstream(dir / "assets" / "sounds" / "header.wav", std::ios::binary) << bytes.substr(0, 44);
  Assets assets(dir.string());
  for (const char* ref : {"sounds/none.wav", "sounds/broken.wav", "sounds/cut.wav", "sounds/header.wav"}) {
    try {
      assets.clip(ref);
      ADD_FAILURE() << ref << " loaded";
    } catch (const DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find((dir / "assets" / ref).string()), std::string::npos) << what;
    }
  }
  fs::remove_all(dir);
}

// The game's clips are read when first played: the samples then are the ones SDL reads from
// the file, and their length is known before.
TEST_F(MediaAudioTest, ClipsReadOnFirstPlayHoldWhatTheFileHolds) {
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
  for (const char* name : {"bell", "background", "mic2", "drum"}) {
    SCOPED_TRACE(name);
    std::string ref = std::string("sounds/") + name + ".wav";
    Assets assets(LS_SOURCE_DATA_DIR);
    AudioClip clip = assets.clip(ref);
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ASSERT_NE(SDL_LoadWAV(clip->path.c_str(), &spec, &buf, &len), nullptr);
    ASSERT_EQ(spec.format, AUDIO_S16SYS);
    std::vector<int16_t> want(reinterpret_cast<const Sint16*>(buf), reinterpret_cast<const Sint16*>(buf) + len / 2);
    SDL_FreeWAV(buf);
    EXPECT_EQ(clip->length(), want.size());
    EXPECT_FLOAT_EQ(clip->seconds(), static_cast<float>(want.size()) / 44100.f);
    EXPECT_TRUE(clip->load());
    EXPECT_TRUE(clip->stored() == want);
    EXPECT_EQ(&assets.clip(ref)->stored(), &clip->stored());
    // Mixed as the same sound in floats would be, also between samples (another pitch).
    auto copy = std::make_shared<ClipData>();
    copy->name = name;
    for (int16_t v : want) copy->samples.push_back(v / 32768.f);
    std::vector<std::vector<float>> mixed;
    for (const AudioClip& c : {clip, AudioClip(copy)}) {
      AudioSource& src = source("Speaker");
      src.setPitch(1.37f);
      src.playOneShot(c);
      mixed.push_back(rec->render(4000));
      w->destroy(src.gameObject());
      w->step();
    }
    EXPECT_GT(*std::max_element(mixed[0].begin(), mixed[0].end()), 0.f);
    EXPECT_TRUE(mixed[0] == mixed[1]);
  }
}

// A clip whose file is cut short after its scene has loaded plays nothing and says so.
TEST_F(MediaAudioTest, ClipCutShortBeforeItsFirstPlayIsSilentAndNamed) {
  fs::path dir = fs::temp_directory_path() / ("media_audio_cut_" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "sounds");
  fs::path file = dir / "assets" / "sounds" / "bell.wav";
  fs::copy_file(std::string(LS_SOURCE_DATA_DIR) + "/assets/sounds/bell.wav", file);
  Assets assets(dir.string());
  AudioClip clip = assets.clip("sounds/bell.wav");
  fs::resize_file(file, 1000);
  std::vector<std::string> errors;
  int sink = log::addSink([&](log::Level l, const std::string& t) {
    if (l == log::Level::Error) errors.push_back(t);
  });
  AudioSource& s = source("Speaker");
  s.playOneShot(clip);
  w->runFrames(2);
  log::removeSink(sink);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(mixer->voiceCount(), 0u);
  EXPECT_FALSE(clip->load());
  EXPECT_EQ(clip->loaded(), 0u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
  fs::remove_all(dir);
}

TEST_F(MediaAudioTest, DeviceOutputFallsBackToSilenceWithOneInfoLine) {
  std::vector<std::string> infos;
  int sink = log::addSink([&](log::Level l, const std::string& t) {
    if (l == log::Level::Info) infos.push_back(t);
  });
  const char* old = std::getenv("SDL_AUDIODRIVER");
  std::string keep = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  mixer->setOutput(std::make_unique<SdlAudioOutput>());
  auto* out = mixer->outputAs<SdlAudioOutput>();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->silent());
  EXPECT_EQ(infos.size(), 1u);
  // The game goes on, the mixer keeping game time.
  AudioSource& s = source("Speaker");
  s.playOneShot(flat("tone", 0.1, 0.5f));
  w->runSeconds(0.2);
  EXPECT_FALSE(s.isPlaying());
  // With a driver that opens (the dummy one), the device pulls the mix on its own clock.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  mixer->setOutput(std::make_unique<SdlAudioOutput>());
  EXPECT_FALSE(mixer->outputAs<SdlAudioOutput>()->silent());
  EXPECT_TRUE(mixer->output().ownClock());
  s.playOneShot(flat("tone", 0.1, 0.5f));
  w->runFrames(3);
  if (old)
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  mixer->setOutput(nullptr);
  EXPECT_NE(mixer->outputAs<RecordingOutput>(), nullptr);
  log::removeSink(sink);
}

}  // namespace
