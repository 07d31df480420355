#pragma once
// --perf: the program's own frame times. Each frame is split into phases; once a second of
// play the frames of that second are traced as one "perf" line (frames, mean and worst frame
// time, and the mean of each phase, all in milliseconds).
#include <chrono>

namespace eng {
class World;
}

namespace app {

class PerfMeter {
 public:
  enum Phase { Input, Logic, Draw, Present, kPhaseCount };
  explicit PerfMeter(eng::World& world);

  // A frame starts now.
  void begin();
  // The time since begin() or the last mark goes to the phase. Logic is the world's step:
  // what its fixed steps took is counted as physics instead.
  void mark(Phase p);
  // The frame ends now (time after the last mark counts to no phase but to the frame);
  // traces the line when a second of play has passed.
  void end();

 private:
  using Clock = std::chrono::steady_clock;
  eng::World& world_;
  Clock::time_point frameStart_, last_;
  double fixedAtStart_ = 0;
  double reportedAt_ = 0;  // game time of the last line
  long frames_ = 0;
  double sum_[kPhaseCount] = {}, physics_ = 0, total_ = 0, worst_ = 0;
  bool open_ = false;
};

}  // namespace app
