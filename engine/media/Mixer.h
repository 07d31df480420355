#pragma once
// The world's mixer: every sounding voice, summed to the output at 44100 Hz.
//
// The game thread only posts commands (start, stop, volume, pitch) into a locked queue; whoever
// pulls the mix (a sound device's callback thread, or the game thread for outputs without a
// clock of their own) drains the queue and renders. The game thread also keeps its own view of
// the voices in game time, so isPlaying() answers the same in headless and window runs.
//
// Voices belong to buses: an audio source is one bus, whose volume and pitch apply to all the
// voices it started (its main clip and its one-shots). Pitch is the playback rate: 2 plays an
// octave up and ends in half the time (linear interpolation between samples).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/World.h"

namespace eng {

class Mixer;

// What a voice started with, in game time.
struct SoundStart {
  double time = 0;
  std::string clip;    // the clip's name
  std::string source;  // the object whose audio source started it
  float volume = 1;    // the bus volume times the voice's own scale, when it started
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
};

// Where the mix goes.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The mixer takes this output. A device output starts pulling Mixer::mix from its own thread
  // here and must have stopped when close() returns.
  virtual void open(Mixer& mixer) {}
  virtual void close() {}
  // Interleaved channels the output wants (1 mono, 2 stereo).
  virtual int channels() const { return 1; }
  // True when something pulls the mix on its own clock (an open sound device). Otherwise the
  // mixer renders each frame's game time itself and hands it to consume().
  virtual bool ownClock() const { return false; }
  virtual void consume(const float* samples, int frames) {}
  // False while a clockless output would drop what consume() gets: the mixer then only moves
  // its voices on, exactly as rendering would, without computing a sample.
  virtual bool wantsSamples() const { return true; }
  // Called on the game thread when a voice starts.
  virtual void started(const SoundStart& s) {}
};

// Headless and tests: records what started where and when, and keeps the mix in step with
// game time. Tests either capture what the frames render, or render more on demand.
class RecordingOutput : public AudioOutput {
 public:
  void open(Mixer& mixer) override { mixer_ = &mixer; }
  void close() override { mixer_ = nullptr; }
  void started(const SoundStart& s) override { starts_.push_back(s); }
  void consume(const float* samples, int frames) override;
  bool wantsSamples() const override { return capturing_; }

  const std::vector<SoundStart>& starts() const { return starts_; }
  // Keeps every sample the following frames render (mono), until stopCapture.
  void startCapture();
  void stopCapture() { capturing_ = false; }
  const std::vector<float>& captured() const { return captured_; }
  // Renders the next `frames` samples of the mix now, outside the frame clock.
  std::vector<float> render(int frames);

 private:
  Mixer* mixer_ = nullptr;
  std::vector<SoundStart> starts_;
  std::vector<float> captured_;
  bool capturing_ = false;
};

class Mixer : public System {
 public:
  static constexpr int kRate = 44100;
  using VoiceId = uint32_t;  // 0 is no voice
  using BusId = int;         // -1 is no bus

  Mixer();
  ~Mixer() override;

  // Replaces the output (the old one is closed first). Default: a RecordingOutput.
  void setOutput(std::unique_ptr<AudioOutput> out);
  AudioOutput& output() const { return *output_; }
  template <class T>
  T* outputAs() const {
    return dynamic_cast<T*>(output_.get());
  }

  // Game thread.
  BusId addBus(float volume = 1, float pitch = 1);
  void setBus(BusId bus, float volume, float pitch);
  void stopBus(BusId bus);    // ends every voice of the bus
  void removeBus(BusId bus);  // ends them and frees the bus
  // Starts a clip on a bus at gain x the bus volume; `source` names it for the output's record.
  VoiceId play(BusId bus, const AudioClip& clip, float gain, bool loop, bool oneShot, const std::string& source);
  void stop(VoiceId voice);
  bool playing(VoiceId voice) const;  // in game time
  size_t voiceCount() const { return voices_.size(); }
  void setMasterVolume(float v);
  // Handles that outlive the mixer can tell it is gone.
  std::weak_ptr<char> lifeToken() const { return life_; }

  // The thread that pulls the output: adds `frames` interleaved frames of `channels` into `out`
  // (overwriting it), clamped to [-1, 1]. One caller at a time.
  void mix(float* out, int frames, int channels);
  // The same `frames` for an output that keeps nothing: voices advance and end as mix() would
  // advance and end them, and nothing is computed.
  void skip(int frames);

  // Advances the game-time view of the voices and feeds clockless outputs.
  void afterUpdate() override;
  // The same without a world: `dt` seconds of game time.
  void advance(double dt);

 private:
  struct Audio;  // the pulling thread's state
  struct Cmd;
  struct GameVoice {
    VoiceId id;
    BusId bus;
    double pos;       // seconds into the clip
    double duration;  // seconds
    bool loop;
  };
  struct GameBus {
    float volume = 1, pitch = 1;
    bool used = false;
  };
  void post(Cmd c);

  std::unique_ptr<Audio> audio_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<GameVoice> voices_;
  std::vector<GameBus> buses_;
  std::vector<BusId> freeBuses_;
  std::vector<float> frameBuf_;
  double pendingFrames_ = 0;
  VoiceId nextVoice_ = 1;
  float master_ = 1;
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace eng
