#pragma once
// The automation trace: one JSON object a line, each stamped with the frame, the game time and
// the event name. Until an output is attached, lines are kept, so the first scene's load
// (traced while the session starts) reaches whoever attaches first.
#include <iosfwd>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Trace.h"

namespace eng {
class World;
}

namespace app {

class TraceWriter : public eng::TraceSink {
 public:
  explicit TraceWriter(const eng::World& world) : world_(world) {}
  // Attaches (or, with nullptr, detaches) the stream; kept lines are written first.
  void setOutput(std::ostream* out);
  void event(const std::string& type, const nlohmann::json& fields) override;
  void flush();
  // The lines written or kept so far, for in-process callers that want to look back.
  long lineCount() const;
  // Set once a write or flush to the output failed (a full disk, a closed pipe): the trace
  // is then incomplete, which a run must not report as success.
  bool failed() const;
  std::string failure() const;  // why, as the system said it

 private:
  void checkOutput();  // with mu_ held
  const eng::World& world_;
  mutable std::mutex mu_;
  std::ostream* out_ = nullptr;
  std::vector<std::string> kept_;
  long lines_ = 0;
  bool failed_ = false;
  int errno_ = 0;
};

// The line text for one event (no newline): frame, time, event, then the fields in order.
std::string traceLine(long frame, double time, const std::string& type, const nlohmann::json& fields);

}  // namespace app
