#pragma once
// Checked access: a missing object, child, component or entry throws Missing. Every engine
// entry point catches it, so a behaviour's handler simply stops at the failing step.
#include <stdexcept>
#include <string>

namespace eng {

struct Missing : std::runtime_error {
  explicit Missing(const std::string& what) : std::runtime_error(what) {}
};

// Broken scene data, a missing asset file, an unreadable store: always names the file and place.
struct DataError : std::runtime_error {
  explicit DataError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void missing(const std::string& what) { throw Missing(what); }

// Bounds-checked array entry, ending the handler when the index is outside.
template <class V>
auto& at(V& v, long i) {
  if (i < 0 || static_cast<size_t>(i) >= v.size())
    missing("index " + std::to_string(i) + " outside an array of " + std::to_string(v.size()));
  return v[static_cast<size_t>(i)];
}

}  // namespace eng
