/*
 * Measures how long frames and their phases take and traces the averages at intervals of world
 * time. begin opens a frame, each mark charges the time since the previous one to a phase, and end
 * closes the frame and reports when due.
 */
#include "app/Perf.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"

namespace app {

namespace {
double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double round3(double v) { return std::round(v * 1000) / 1000; }
}  // namespace

PerfMeter::PerfMeter(eng::World& world) : world_(world), reportedAt_(world.time()) {}

void PerfMeter::begin() {
  frameStart_ = last_ = Clock::now();
  fixedAtStart_ = world_.fixedStepSeconds();
  open_ = true;
}

void PerfMeter::mark(Phase p) {
  if (!open_) begin();
  Clock::time_point now = Clock::now();
  double spent = ms(now - last_);
  last_ = now;
  if (p == Logic) {
    // Time spent in fixed steps is taken out of the logic phase: 10 ms of logic with 3 ms of steps
    // counts as 7 and 3. The clamp keeps either share from going negative.
    double physics = (world_.fixedStepSeconds() - fixedAtStart_) * 1000;
    fixedAtStart_ = world_.fixedStepSeconds();
    physics = std::clamp(physics, 0.0, spent);
    physics_ += physics;
    spent -= physics;
  }
  sum_[p] += spent;
}

void PerfMeter::end() {
  if (!open_) return;
  open_ = false;
  double frame = ms(Clock::now() - frameStart_);
  ++frames_;
  total_ += frame;
  worst_ = std::max(worst_, frame);
  // The small allowance lets an interval summed from rounded frame times count as full, instead of
  // waiting one more frame.
  if (world_.time() - reportedAt_ < 1.0 - 1e-6) return;
  double n = static_cast<double>(frames_);
  world_.trace("perf", {{"frames", frames_},
                        {"meanMs", round3(total_ / n)},
                        {"worstMs", round3(worst_)},
                        {"inputMs", round3(sum_[Input] / n)},
                        {"logicMs", round3(sum_[Logic] / n)},
                        {"physicsMs", round3(physics_ / n)},
                        {"drawMs", round3(sum_[Draw] / n)},
                        {"presentMs", round3(sum_[Present] / n)}});
  reportedAt_ = world_.time();
  frames_ = 0;
  std::fill(std::begin(sum_), std::end(sum_), 0.0);
  physics_ = total_ = worst_ = 0;
}

}  // namespace app
