/*
 * Turns game events into one-line JSON and writes them to a stream, or holds them in memory while
 * none is attached. One mutex guards the stream, the held lines, the count and the failure state.
 * The stream is borrowed, so it must stay alive until it is detached.
 */
#include "app/TraceWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/core/World.h"

namespace app {

std::string traceLine(long frame, double time, const std::string& type, const nlohmann::json& fields) {
  nlohmann::ordered_json line;
  line["frame"] = frame;
  // Frames add 1/60 at a time; rounding keeps the times readable without losing a frame.
  line["time"] = std::round(time * 1e6) / 1e6;
  line["event"] = type;
  if (fields.is_object()) {
    // A field named like one of the three stamps is dropped, so it can't overwrite the stamp.
    for (auto it = fields.begin(); it != fields.end(); ++it)
      if (it.key() != "frame" && it.key() != "time" && it.key() != "event") line[it.key()] = it.value();
  } else if (!fields.is_null()) {
    // A bare 5 becomes "value":5; null adds nothing.
    line["value"] = fields;
  }
  // Invalid UTF-8 in a name must not end the run.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TraceWriter::setOutput(std::ostream* out) {
  std::lock_guard<std::mutex> lock(mu_);
  out_ = out;
  if (!out_) return;
  for (auto& l : kept_) *out_ << l << '\n';
  kept_.clear();
  // Flushing first lets errors on buffered text show in the check.
  out_->flush();
  checkOutput();
}

void TraceWriter::event(const std::string& type, const nlohmann::json& fields) {
  std::string l = traceLine(world_.frameCount(), world_.time(), type, fields);
  std::lock_guard<std::mutex> lock(mu_);
  ++lines_;
  if (out_) {
    *out_ << l << '\n';
    checkOutput();
  } else {
    kept_.push_back(std::move(l));
  }
}

void TraceWriter::flush() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!out_) return;
  out_->flush();
  checkOutput();
}

void TraceWriter::checkOutput() {
  // Only the first failure is recorded; later ones keep its errno.
  if (*out_ || failed_) return;
  failed_ = true;
  errno_ = errno;
}

bool TraceWriter::failed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failed_;
}

std::string TraceWriter::failure() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Zero means the stream failed without a system error.
  return errno_ ? std::strerror(errno_) : "the stream refused it";
}

long TraceWriter::lineCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

}  // namespace app
