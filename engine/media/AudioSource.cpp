/*
 * Plays an object's sounds through one bus of the world's mixer. The bus is taken on the first
 * play and kept through stop() until release() returns it on destruction. The mixer may go before
 * the source does, so the cached pointer is used only while its life token holds; prune() relies
 * on mixer() having just checked that. Volume and pitch are also kept here, so they can be set
 * before a bus exists and are handed over when it is added.
 */
#include "engine/media/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

namespace {
// NaN is caught first because both comparisons in std::clamp are false for it and it would come
// back unchanged. With the range 0 to 16, NaN gives 0 and 20 gives 16.
float clampNum(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
}  // namespace

AudioSource::~AudioSource() { release(); }

void AudioSource::fields(Fields& f) {
  f.field("clip", clip);
  f.field("volume", volume_);
  f.field("pitch", pitch_);
  f.field("loop", loop);
  f.field("playOnAwake", playOnAwake);
  f.op("Play", [this] { play(); });
  f.op("Stop", [this] { stop(); });
  f.op("SetVolume", [this](float v) { setVolume(v); });
  f.op("SetPitch", [this](float v) { setPitch(v); });
}

Mixer* AudioSource::mixer() {
  if (mixer_ && !mixerLife_.expired()) return mixer_;
  // The bus and voice ids came from a mixer that is gone and could name other sounds in a new one,
  // so they are dropped together with the pointer.
  mixer_ = nullptr;
  bus_ = -1;
  main_ = 0;
  shots_.clear();
  Mixer* m = gameObject().world().system<Mixer>();
  if (!m) return nullptr;
  mixer_ = m;
  mixerLife_ = m->lifeToken();
  bus_ = m->addBus(volume(), pitch());
  return m;
}

void AudioSource::release() {
  if (mixer_ && !mixerLife_.expired() && bus_ >= 0) mixer_->removeBus(bus_);
  mixer_ = nullptr;
  bus_ = -1;
  main_ = 0;
  shots_.clear();
}

void AudioSource::onEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { release(); }

void AudioSource::started(const AudioClip& c) {
  world().trace("sound", {{"clip", c->name}, {"source", gameObject().name}});
}

void AudioSource::prune() {
  if (!mixer_) return;
  shots_.erase(std::remove_if(shots_.begin(), shots_.end(), [&](Mixer::VoiceId v) { return !mixer_->playing(v); }),
               shots_.end());
}

void AudioSource::play() {
  if (!clip) missing("no clip on the audio source of \"" + gameObject().name + "\"");
  if (!isActiveAndEnabled()) {
    log::debug("audio source of \"" + gameObject().name + "\" is not active; " + clip->name + " not played");
    return;
  }
  Mixer* m = mixer();
  if (!m) missing("no audio mixer (registerMedia)");
  // Ends only the previous main clip; one-shots keep sounding. Before the first play main_ is 0,
  // which the mixer ignores.
  m->stop(main_);
  main_ = m->play(bus_, clip, 1.f, loop, false, gameObject().name);
  started(clip);
}

void AudioSource::stop() {
  if (!mixer_ || mixerLife_.expired()) return;
  mixer_->stopBus(bus_);
  main_ = 0;
  shots_.clear();
}

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
  if (!c) missing("empty clip for a one-shot on \"" + gameObject().name + "\"");
  if (!isActiveAndEnabled()) {
    log::debug("audio source of \"" + gameObject().name + "\" is not active; " + c->name + " not played");
    return;
  }
  Mixer* m = mixer();
  if (!m) missing("no audio mixer (registerMedia)");
  // Forgets finished one-shots before adding another, so the list does not grow with each sound
  // played.
  prune();
  shots_.push_back(m->play(bus_, c, std::max(0.f, volumeScale), false, true, gameObject().name));
  started(c);
}

void AudioSource::setVolume(float v) {
  volume_ = clampNum(v, 0.f, 1.f);
  if (mixer_ && !mixerLife_.expired()) mixer_->setBus(bus_, volume(), pitch());
}

void AudioSource::setPitch(float p) {
  pitch_ = clampNum(p, 0.f, 16.f);
  if (mixer_ && !mixerLife_.expired()) mixer_->setBus(bus_, volume(), pitch());
}

// Scene data may hold any number; what plays is always in range.
float AudioSource::volume() const { return clampNum(volume_, 0.f, 1.f); }
float AudioSource::pitch() const { return clampNum(pitch_, 0.f, 16.f); }

bool AudioSource::isPlaying() const {
  if (!mixer_ || mixerLife_.expired()) return false;
  if (mixer_->playing(main_)) return true;
  return std::any_of(shots_.begin(), shots_.end(), [&](Mixer::VoiceId v) { return mixer_->playing(v); });
}

}  // namespace eng
