/*
 * Feeds the mixer's sound to an SDL audio device. open starts the audio subsystem, opens a device
 * and unpauses it; from then on SDL calls callback, normally on its own thread, and callback asks
 * the mixer to fill the buffer. close undoes this and may be called repeatedly, as open and the
 * destructor do.
 */
#include "engine/media/SdlAudioOutput.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/core/Log.h"

namespace eng {

SdlAudioOutput::~SdlAudioOutput() { close(); }

void SdlAudioOutput::callback(void* self, uint8_t* stream, int len) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // len is in bytes: 8192 bytes of stereo floats are 1024 frames.
  int frames = len / static_cast<int>(sizeof(float) * out->channels_);
  if (!out->mixer_) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  out->mixer_->mix(reinterpret_cast<float*>(stream), frames, out->channels_);
}

void SdlAudioOutput::open(Mixer& mixer) {
  close();
  mixer_ = &mixer;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::info(std::string("sound: no audio device (") + SDL_GetError() + "); playing silently");
    return;
  }
  subsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = Mixer::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  // SDL converts the rate and format; we follow whatever channel count the device has.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (dev == 0) {
    log::info(std::string("sound: no audio device (") + SDL_GetError() + "); playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return;
  }
  // Stored before the device is unpaused, because callback divides by it.
  channels_ = have.channels > 0 ? have.channels : 2;
  device_ = dev;
  SDL_PauseAudioDevice(dev, 0);
}

void SdlAudioOutput::close() {
  // The device goes before mixer_ is cleared, so no callback is left using it.
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  mixer_ = nullptr;
}

}  // namespace eng
