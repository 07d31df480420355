/*
 * Keeps two views of the sounding voices: one in game time, which answers playing(), and one in
 * clip samples, which produces the mix. Each game-thread call changes the first at once and posts
 * a command for the second, and run() applies the commands in posting order before it renders.
 * Nothing flows back from the rendering side, so both must decide in the same way when a voice
 * moves, loops and ends. Each frame advance() moves the game view and, for an output without its
 * own clock, also renders or skips that frame's share of samples.
 */
#include "engine/media/Mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace eng {

// One change on its way to the rendering side. AddBus and SetBus read a and b as volume and pitch,
// Play reads a as the voice's gain, and Master reads a as the master volume.
struct Mixer::Cmd {
  enum Type { AddBus, SetBus, StopBus, Play, Stop, Master } type;
  BusId bus = -1;
  VoiceId voice = 0;
  AudioClip clip;
  float a = 1, b = 1;  // volume and pitch, or gain
  bool loop = false;
};

// State of the rendering side. queueMu guards only queue, which the game thread fills; mixMu
// guards the rest for the length of a render, so posting a command never waits for a mix to
// finish.
struct Mixer::Audio {
  struct Voice {
    VoiceId id;
    BusId bus;
    AudioClip clip;
    double pos;  // in clip samples
    float gain;
    bool loop;
  };
  struct Bus {
    float volume = 1, pitch = 1;
  };
  static constexpr int kChunk = 512;

  std::mutex queueMu;
  std::vector<Cmd> queue, work;
  std::mutex mixMu;
  std::vector<Voice> voices;
  std::vector<Bus> buses;
  float master = 1;
  float chunk[kChunk];

  Audio() {
    queue.reserve(64);
    work.reserve(64);
    voices.reserve(64);
    buses.reserve(64);
  }

  void apply(Cmd& c) {
    switch (c.type) {
      case Cmd::AddBus:
      case Cmd::SetBus:
        if (c.bus < 0) break;
        // Ids index this array directly, so it grows to fit the id; entries in between get volume
        // 1 and pitch 1.
        if (static_cast<size_t>(c.bus) >= buses.size()) buses.resize(static_cast<size_t>(c.bus) + 1);
        buses[static_cast<size_t>(c.bus)] = {c.a, c.b};
        break;
      case Cmd::StopBus:
        voices.erase(std::remove_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.bus == c.bus; }),
                     voices.end());
        break;
      case Cmd::Play:
        // A clip with no samples gets no voice here, just as play() gives it none in the game
        // view.
        if (c.clip && c.clip->loaded() > 0) voices.push_back({c.voice, c.bus, std::move(c.clip), 0.0, c.a, c.loop});
        break;
      case Cmd::Stop:
        voices.erase(std::remove_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.id == c.voice; }),
                     voices.end());
        break;
      case Cmd::Master:
        master = c.a;
        break;
    }
  }

  static float sample(float s) { return s; }
  // Scales 16-bit samples to the float range: -32768 becomes -1 and 16384 becomes 0.5.
  static float sample(int16_t s) { return s * (1.f / 32768.f); }

  // Adds one voice into chunk[0, n); false once the clip has ended. Without kSound only the
  // voice moves on, by the very same steps, so what is heard later is what it would have been.
  template <bool kSound>
  bool render(Voice& v, int n) {
    if (!v.clip->stored().empty()) return render<kSound>(v, n, v.clip->stored().data(), v.clip->stored().size());
    return render<kSound>(v, n, v.clip->samples.data(), v.clip->samples.size());
  }
  template <bool kSound, class S>
  bool render(Voice& v, int n, const S* s, size_t len) {
    const Bus bus = v.bus >= 0 && static_cast<size_t>(v.bus) < buses.size() ? buses[static_cast<size_t>(v.bus)] : Bus{};
    // Clip samples to move per output frame. A 22050 Hz clip at pitch 1 moves 0.5, so every second
    // frame falls halfway between two samples; at pitch 2 it moves 1.
    const double step = static_cast<double>(bus.pitch) * v.clip->rate / kRate;
    const float g = v.gain * bus.volume;
    double pos = v.pos;
    for (int i = 0; i < n; ++i) {
      size_t i0 = static_cast<size_t>(pos);
      if (i0 >= len) {
        if (!v.loop || step <= 0) return false;
        // Wrapping keeps the overshoot so that loops stay in time: in a clip of 100 samples,
        // position 100.5 becomes 0.5, not 0.
        pos = std::fmod(pos, static_cast<double>(len));
        i0 = static_cast<size_t>(pos);
      }
      if constexpr (kSound) {
        float frac = static_cast<float>(pos - static_cast<double>(i0));
        float a = sample(s[i0]);
        // The last sample has no right neighbour. A loop blends into its first sample to avoid a
        // jump at the seam; other clips hold the last value.
        float b = i0 + 1 < len ? sample(s[i0 + 1]) : (v.loop ? sample(s[0]) : a);
        chunk[i] += (a + (b - a) * frac) * g;
      }
      pos += step;
    }
    // Ends the voice in the chunk where it ran out, instead of keeping it until the next one. A
    // loop may store a position past the end, which is wrapped when it is next rendered.
    if (!v.loop && static_cast<size_t>(pos) >= len) return false;
    v.pos = pos;
    return true;
  }

  // Takes the posted commands and runs `frames` frames: into `out` (interleaved `channels`)
  // with kSound, else only the voices' positions and ends. The caller holds mixMu.
  template <bool kSound>
  void run(float* out, int frames, int channels) {
    {
      // The lock covers only the swap. work was cleared after the last run, so the game thread
      // gets back an empty vector that still has its capacity.
      std::lock_guard<std::mutex> q(queueMu);
      queue.swap(work);
    }
    for (auto& c : work) apply(c);
    work.clear();
    for (int done = 0; done < frames;) {
      // Renders in pieces that fit the chunk buffer: 735 frames become 512 and then 223.
      int n = std::min(kChunk, frames - done);
      if constexpr (kSound) std::fill(chunk, chunk + n, 0.f);
      for (size_t i = 0; i < voices.size();) {
        if (render<kSound>(voices[i], n)) {
          ++i;
        } else {
          // The last voice fills the gap, and i stays put so that this voice is rendered for the
          // chunk too. Order does not matter in a sum.
          voices[i] = std::move(voices.back());
          voices.pop_back();
        }
      }
      if constexpr (kSound) {
        float* o = out + static_cast<size_t>(done) * channels;
        for (int i = 0; i < n; ++i) {
          // Clamps after the voices are summed and the master applied: 0.8 + 0.7 at master 1 gives
          // 1, not 1.5. Each channel gets the same value.
          float v = std::clamp(chunk[i] * master, -1.f, 1.f);
          for (int c = 0; c < channels; ++c) *o++ = v;
        }
      }
      done += n;
    }
  }
};

// ---- RecordingOutput ------------------------------------------------------------------------

void RecordingOutput::consume(const float* samples, int frames) {
  // This output keeps the default single channel, so the number of frames is also the number of
  // floats.
  if (capturing_) captured_.insert(captured_.end(), samples, samples + frames);
}

void RecordingOutput::startCapture() {
  captured_.clear();
  capturing_ = true;
}

std::vector<float> RecordingOutput::render(int frames) {
  std::vector<float> out(static_cast<size_t>(std::max(0, frames)), 0.f);
  // Moves the rendered voices on but not the game-time view, so playing() does not change. After
  // close() there is no mixer and the result is silence.
  if (mixer_ && frames > 0) mixer_->mix(out.data(), frames, 1);
  return out;
}

// ---- Mixer ----------------------------------------------------------------------------------

Mixer::Mixer() : audio_(std::make_unique<Audio>()) {
  voices_.reserve(64);
  setOutput(std::make_unique<RecordingOutput>());
}

Mixer::~Mixer() {
  // The device thread must stop pulling before the voices go.
  if (output_) output_->close();
}

void Mixer::setOutput(std::unique_ptr<AudioOutput> out) {
  // The old output must stop pulling before the new one opens, since mix() expects one caller at a
  // time.
  if (output_) output_->close();
  output_ = out ? std::move(out) : std::make_unique<RecordingOutput>();
  pendingFrames_ = 0;
  output_->open(*this);
}

void Mixer::post(Cmd c) {
  std::lock_guard<std::mutex> lock(audio_->queueMu);
  audio_->queue.push_back(std::move(c));
}

Mixer::BusId Mixer::addBus(float volume, float pitch) {
  BusId id;
  if (!freeBuses_.empty()) {
    // A freed id can be reused at once: removeBus() has already posted the StopBus, which is
    // applied before this AddBus and any later Play.
    id = freeBuses_.back();
    freeBuses_.pop_back();
  } else {
    id = static_cast<BusId>(buses_.size());
    buses_.emplace_back();
  }
  buses_[static_cast<size_t>(id)] = {volume, pitch, true};
  post({Cmd::AddBus, id, 0, nullptr, volume, pitch, false});
  return id;
}

void Mixer::setBus(BusId bus, float volume, float pitch) {
  if (bus < 0 || static_cast<size_t>(bus) >= buses_.size() || !buses_[static_cast<size_t>(bus)].used) return;
  buses_[static_cast<size_t>(bus)].volume = volume;
  buses_[static_cast<size_t>(bus)].pitch = pitch;
  post({Cmd::SetBus, bus, 0, nullptr, volume, pitch, false});
}

void Mixer::stopBus(BusId bus) {
  if (bus < 0) return;
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const GameVoice& v) { return v.bus == bus; }),
                voices_.end());
  post({Cmd::StopBus, bus, 0, nullptr, 1, 1, false});
}

void Mixer::removeBus(BusId bus) {
  if (bus < 0 || static_cast<size_t>(bus) >= buses_.size() || !buses_[static_cast<size_t>(bus)].used) return;
  stopBus(bus);
  buses_[static_cast<size_t>(bus)].used = false;
  freeBuses_.push_back(bus);
}

Mixer::VoiceId Mixer::play(BusId bus, const AudioClip& clip, float gain, bool loop, bool oneShot,
                           const std::string& source) {
  // Returns 0, which stop() and playing() take as no voice, so callers can store the result
  // unchecked.
  if (!clip || bus < 0 || static_cast<size_t>(bus) >= buses_.size() || !buses_[static_cast<size_t>(bus)].used) return 0;
  const GameBus& b = buses_[static_cast<size_t>(bus)];
  VoiceId id = nextVoice_++;
  // Skips 0 when the counter wraps around, because 0 means no voice.
  if (nextVoice_ == 0) nextVoice_ = 1;
  // Decoded here if it was left for later, so the audio thread never reads a file.
  double duration = clip->load() && clip->rate > 0 ? static_cast<double>(clip->loaded()) / clip->rate : 0;
  if (duration > 0) voices_.push_back({id, bus, 0.0, duration, loop});
  post({Cmd::Play, bus, id, clip, gain, 1, loop});
  SoundStart s;
  if (World* w = World::current()) s.time = w->time();
  s.clip = clip->name;
  s.source = source;
  // The bus volume at this moment times the gain, without the master volume: 0.5 and 0.8 are
  // recorded as 0.4.
  s.volume = b.volume * gain;
  s.pitch = b.pitch;
  s.loop = loop;
  s.oneShot = oneShot;
  output_->started(s);
  return id;
}

void Mixer::stop(VoiceId voice) {
  if (!voice) return;
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const GameVoice& v) { return v.id == voice; }),
                voices_.end());
  post({Cmd::Stop, -1, voice, nullptr, 1, 1, false});
}

bool Mixer::playing(VoiceId voice) const {
  if (!voice) return false;
  return std::any_of(voices_.begin(), voices_.end(), [&](const GameVoice& v) { return v.id == voice; });
}

void Mixer::setMasterVolume(float v) {
  master_ = std::clamp(v, 0.f, 1.f);
  post({Cmd::Master, -1, 0, nullptr, master_, 1, false});
}

void Mixer::mix(float* out, int frames, int channels) {
  Audio& a = *audio_;
  std::lock_guard<std::mutex> lock(a.mixMu);
  a.run<true>(out, frames, std::max(1, channels));
}

void Mixer::skip(int frames) {
  Audio& a = *audio_;
  std::lock_guard<std::mutex> lock(a.mixMu);
  a.run<false>(nullptr, frames, 1);
}

void Mixer::afterUpdate() {
  if (World* w = World::current()) advance(w->deltaTime());
}

void Mixer::advance(double dt) {
  for (size_t i = 0; i < voices_.size();) {
    GameVoice& v = voices_[i];
    // The index is valid because voices start only on buses in use, buses_ never shrinks, and
    // removing a bus drops its voices first.
    const GameBus& b = buses_[static_cast<size_t>(v.bus)];
    v.pos += dt * b.pitch;
    if (v.loop && v.pos >= v.duration) v.pos = std::fmod(v.pos, v.duration);
    // The tolerance absorbs rounding in the summed frame times: ten steps of 0.1 add up to
    // slightly less than 1, yet must end a one-second clip.
    if (!v.loop && v.pos >= v.duration - 1e-9) {
      voices_.erase(voices_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (output_->ownClock()) return;
  // Render the frame's share of samples, so the queue and the voices never pile up headless.
  pendingFrames_ += dt * kRate;
  // Whole frames are rendered and the rest is carried over. A dt of 1/64 s is 689.0625 frames, so
  // 689 are rendered and every sixteenth call makes 690. The small addition keeps a sum just under
  // a whole number from losing a frame.
  int n = static_cast<int>(std::floor(pendingFrames_ + 1e-6));
  if (n <= 0) return;
  pendingFrames_ -= n;
  // Nobody listens (a headless run between captures): the voices move on unheard.
  if (!output_->wantsSamples()) {
    skip(n);
    return;
  }
  int ch = std::max(1, output_->channels());
  frameBuf_.resize(static_cast<size_t>(n) * ch);
  mix(frameBuf_.data(), n, ch);
  output_->consume(frameBuf_.data(), n);
}

}  // namespace eng
