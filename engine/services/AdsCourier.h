#pragma once
// The ad network's courier: the events it raises are run on its own thread, as a real network
// raises them, and the caller waits until they have run.
#include <functional>
#include <thread>
#include <vector>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#endif

namespace eng::ads {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// A browser page without threads: the jobs run here, in order, as they would there.
class Courier {
 public:
  void runAll(std::vector<std::function<void()>> jobs) {
    for (auto& j : jobs) j();
  }
  std::thread::id id() const { return std::this_thread::get_id(); }
};
#else
// The network's own thread: every event is raised here first.
class Courier {
 public:
  Courier();
  ~Courier();
  // Runs the jobs there, in order, and returns once all have run.
  void runAll(std::vector<std::function<void()>> jobs);
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void loop();
  std::mutex mu_;
  std::condition_variable cv_, done_;
  std::deque<std::function<void()>> queue_;
  uint64_t submitted_ = 0, finished_ = 0;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest exists
};
#endif

}  // namespace eng::ads
