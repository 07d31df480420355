#pragma once
// The web page around the browser build (__EMSCRIPTEN__ only): what the engine asks of it.
#include <string>

namespace eng::web {

// Hands a link to the page: its own Module.lsOpenLink(url) when it has one (the place for a
// grown-ups' gate before leaving the game), else a new tab without access back to the game.
void openLink(const std::string& url);
// The browser's own idea of being online (navigator.onLine); true where there is no browser.
bool online();
// The browser's preferred language (navigator.language, "de-DE"); "" where there is none.
std::string language();

}  // namespace eng::web
