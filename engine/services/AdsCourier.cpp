/*
 * Passes batches of jobs to one worker thread and blocks the submitter until its own batch has
 * run.
 */
#include "engine/services/AdsCourier.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)

namespace eng::ads {

Courier::Courier() : thread_([this] { loop(); }) {}

Courier::~Courier() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Courier::runAll(std::vector<std::function<void()>> jobs) {
  if (jobs.empty()) return;
  std::unique_lock<std::mutex> lock(mu_);
  submitted_ += jobs.size();
  // With 5 jobs submitted before and 3 now, the target is 8; jobs run in queue order, so a count
  // of 8 covers these three.
  uint64_t target = submitted_;
  for (auto& j : jobs) queue_.push_back(std::move(j));
  cv_.notify_all();
  done_.wait(lock, [&] { return finished_ >= target; });
}

void Courier::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    // Empty here means stopping, so jobs queued before the stop still run.
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    lock.lock();
    ++finished_;
    done_.notify_all();
  }
}

}  // namespace eng::ads

#endif
