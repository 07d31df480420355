/*
 * Reads an environment variable as an on/off switch by exact, case-sensitive match, so "ON" or
 * "True" is reported and taken as off.
 */
#include "engine/core/Env.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace eng {

bool envSwitch(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return false;
  std::string s = v;
  for (const char* off : {"", "0", "off", "no", "false"})
    if (s == off) return false;
  for (const char* on : {"1", "on", "yes", "true"})
    if (s == on) return true;
  std::fprintf(stderr, "little-school: %s=%s is not a switch value: use 1 (on) or 0 (off); taken as off\n", name, v);
  return false;
}

}  // namespace eng
