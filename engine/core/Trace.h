#pragma once
// What happened, for scripts and tests: one event with fields per line (JSON lines).
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace eng {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void event(const std::string& type, const nlohmann::json& fields) = 0;
};

}  // namespace eng
