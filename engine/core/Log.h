#pragma once
// The game's log: info and error lines (the levels the game's services use), written to
// standard error and to whatever sinks tests or the trace attach. Debug lines (a handler that
// stopped at a missing object) go to standard error only when LS_DEBUG is set.
#include <functional>
#include <string>

namespace eng::log {

enum class Level { Debug, Info, Error };
using Sink = std::function<void(Level, const std::string&)>;

void info(const std::string& text);
void error(const std::string& text);
void debug(const std::string& text);

// Returns an id for removeSink. Sinks are called on the thread that logs.
int addSink(Sink sink);
void removeSink(int id);
// Whether info and error lines are also written to standard error (default true).
void setEcho(bool on);

}  // namespace eng::log
