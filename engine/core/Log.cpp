/*
 * Writes log lines to standard error, then hands them to the attached sinks. One mutex guards the
 * sinks, the id counter and the echo flag; emit() copies what it needs under it.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/core/Env.h"

namespace eng::log {
namespace {
std::mutex mu;
std::map<int, Sink> sinks;
int nextId = 1;
bool echo = true;

void emit(Level level, const std::string& text) {
  std::map<int, Sink> copy;
  bool doEcho;
  {
    std::lock_guard<std::mutex> lock(mu);
    copy = sinks;
    doEcho = echo;
  }
  static const bool debugOn = envSwitch("LS_DEBUG");
  // Debug lines ignore the echo flag, and reach the sinks even when LS_DEBUG is off.
  if (level == Level::Debug) {
    if (debugOn) std::fprintf(stderr, "[debug] %s\n", text.c_str());
  } else if (doEcho) {
    std::fprintf(stderr, "[%s] %s\n", level == Level::Info ? "info" : "error", text.c_str());
  }
  // The lock is released by now, so a sink may add or remove sinks without deadlock.
  for (auto& [id, sink] : copy) sink(level, text);
}
}  // namespace

void info(const std::string& text) { emit(Level::Info, text); }
void error(const std::string& text) { emit(Level::Error, text); }
void debug(const std::string& text) { emit(Level::Debug, text); }

int addSink(Sink sink) {
  std::lock_guard<std::mutex> lock(mu);
  sinks[nextId] = std::move(sink);
  return nextId++;
}
void removeSink(int id) {
  std::lock_guard<std::mutex> lock(mu);
  sinks.erase(id);
}
void setEcho(bool on) {
  std::lock_guard<std::mutex> lock(mu);
  echo = on;
}

}  // namespace eng::log
