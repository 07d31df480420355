#pragma once
// The window program's sound: an SDL audio device whose callback pulls the mixer. When no
// device can be opened the game runs silent (one info line) and the mixer keeps game time.
#include <cstdint>

#include "engine/media/Mixer.h"

namespace eng {

class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() override;
  void open(Mixer& mixer) override;
  void close() override;
  int channels() const override { return channels_; }
  bool ownClock() const override { return device_ != 0; }
  bool silent() const { return device_ == 0; }

 private:
  static void callback(void* self, uint8_t* stream, int len);
  Mixer* mixer_ = nullptr;
  uint32_t device_ = 0;
  int channels_ = 2;
  bool subsystem_ = false;
};

}  // namespace eng
