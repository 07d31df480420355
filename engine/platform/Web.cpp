#ifdef __EMSCRIPTEN__
#include "engine/platform/Web.h"

#include <emscripten.h>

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
// clang-format on

}  // namespace

namespace eng::web {

void openLink(const std::string& url) { ls_open_link(url.c_str()); }
bool online() { return ls_online() != 0; }

}  // namespace eng::web
#endif
