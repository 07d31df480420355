#pragma once
// A sound player on an object: one main clip (play/stop) plus any number of one-shots on top.
// Volume and pitch apply to everything the source plays, including one-shots already sounding.
// A source that is disabled, deactivated or destroyed falls silent.
//
// Scene data: {"type": "AudioSource", "clip": "sounds/bell.wav", "volume": 1, "pitch": 1,
//              "loop": false, "playOnAwake": false}
// playOnAwake starts the clip each time the source becomes enabled and active.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/media/Mixer.h"

namespace eng {

class AudioSource : public Component {
  LS_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  ~AudioSource() override;

  AudioClip clip;
  bool loop = false;
  bool playOnAwake = false;

  void fields(Fields& f) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Starts the assigned clip from the beginning, replacing what the main voice played. Throws
  // Missing when no clip is assigned; does nothing while the source is disabled or inactive.
  void play();
  void stop();  // the main voice and every one-shot
  // Plays a clip once on top of everything else; never cuts an earlier one-shot off. Throws
  // Missing for an empty clip.
  void playOneShot(const AudioClip& c, float volumeScale = 1.f);

  void setVolume(float v);  // clamped to [0, 1]
  float volume() const;
  void setPitch(float p);  // clamped to [0, 16]; the playback rate
  float pitch() const;
  // True while the main clip or any one-shot of this source is sounding (in game time).
  bool isPlaying() const;

 private:
  Mixer* mixer();  // nullptr when the world has none
  void release();
  void started(const AudioClip& c);
  void prune();

  float volume_ = 1, pitch_ = 1;
  Mixer* mixer_ = nullptr;
  std::weak_ptr<char> mixerLife_;
  Mixer::BusId bus_ = -1;
  Mixer::VoiceId main_ = 0;
  std::vector<Mixer::VoiceId> shots_;
};

}  // namespace eng
