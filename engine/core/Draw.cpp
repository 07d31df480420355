/*
 * Holds the process's draw steps by type name and its one stroke-frame function; a later
 * registration replaces an earlier one.
 */
#include "engine/core/Draw.h"

#include <map>
#include <string>

namespace eng {

namespace {

// Made on first use: registrations run from other files' static initialisers.
std::map<std::string, DrawStep, std::less<>>& steps() {
  static std::map<std::string, DrawStep, std::less<>> s;
  return s;
}
StrokeFrame& frameFn() {
  static StrokeFrame f = nullptr;
  return f;
}

}  // namespace

bool registerDrawStep(const char* type, DrawStep step) {
  steps()[type] = step;
  return true;
}

const DrawStep* drawStepOf(const char* type) {
  auto& s = steps();
  auto it = s.find(std::string_view(type));
  // Map entries stay put, so the pointer survives later registrations of other types.
  return it == s.end() ? nullptr : &it->second;
}

bool registerStrokeFrame(StrokeFrame f) {
  frameFn() = f;
  return true;
}

bool strokeFrame(const GameObject& parent, Vec2& centre, float& halfSide) {
  StrokeFrame f = frameFn();
  // With nothing registered, centre and halfSide stay untouched.
  return f && f(parent, centre, halfSide);
}

}  // namespace eng
