#ifdef __EMSCRIPTEN__
#include "engine/platform/WebAudio.h"

#include <emscripten.h>

namespace eng {

namespace {

// clang-format off
// The page's player (web/pre.js); without one (node) the samples go nowhere.
EM_JS(void, ls_audio_open, (), {
  if (typeof Module.lsAudioOpen === "function") Module.lsAudioOpen();
});
EM_JS(void, ls_audio_close, (), {
  if (typeof Module.lsAudioClose === "function") Module.lsAudioClose();
});
EM_JS(void, ls_audio_push, (const float* samples, int frames), {
  if (typeof Module.lsAudioPush === "function") Module.lsAudioPush(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames));
});
// clang-format on

}  // namespace

void WebAudioOutput::open(Mixer&) { ls_audio_open(); }
void WebAudioOutput::close() { ls_audio_close(); }
void WebAudioOutput::consume(const float* samples, int frames) {
  if (frames > 0) ls_audio_push(samples, frames);
}

}  // namespace eng
#endif
