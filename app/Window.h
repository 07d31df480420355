#pragma once
// Window mode: the game in an SDL window with sound, mouse and touch.

namespace app {

struct Options;

// Returns the exit status; 1 with one line of advice when there is no display.
int runWindow(const Options& options);

}  // namespace app
