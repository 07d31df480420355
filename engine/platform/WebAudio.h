#pragma once
// The browser build's sound (__EMSCRIPTEN__ only): the mixer renders each game frame's
// samples on the game's own clock and hands them to the page (web/pre.js), which plays them
// through an AudioWorklet where the browser has one. No game frames, no sound: a hidden page
// or a paused game is silent by itself, and the sound goes on where it stopped.
#include "engine/media/Mixer.h"

namespace eng {

class WebAudioOutput : public AudioOutput {
 public:
  void open(Mixer& mixer) override;
  void close() override;
  int channels() const override { return 1; }
  void consume(const float* samples, int frames) override;
};

}  // namespace eng
