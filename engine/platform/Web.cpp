/*
 * Lets the engine's C++ ask the surrounding page to open a link, say whether it is online and name
 * its language, through small JavaScript functions that each have a fallback where the browser
 * objects are missing.
 */
#ifdef __EMSCRIPTEN__
#include "engine/platform/Web.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// clang-format off
EM_JS(void, ls_open_link, (const char* url), {
  var u = UTF8ToString(url);
  if (typeof Module.lsOpenLink === "function") { Module.lsOpenLink(u); return; }
  if (typeof window !== "undefined") window.open(u, "_blank", "noopener,noreferrer");
});

EM_JS(int, ls_online, (), {
  return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});
// The language, malloc'd (the caller frees it), or null.
EM_JS(char*, ls_language, (), {
  if (typeof navigator === "undefined" || !navigator.language) return 0;
  var v = String(navigator.language);
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});
// clang-format on

}  // namespace

namespace eng::web {

void openLink(const std::string& url) { ls_open_link(url.c_str()); }
bool online() { return ls_online() != 0; }

std::string language() {
  char* raw = ls_language();
  std::string out = raw ? raw : "";
  // The text is already copied into out; freeing a null pointer does nothing, so no check is
  // needed.
  std::free(raw);
  return out;
}

}  // namespace eng::web
#endif
