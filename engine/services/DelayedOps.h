#pragma once
// Work a simulated service does later, in game time. Steps come out in the order they fell
// due, ties in the order they were asked for, so runs repeat exactly.
#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace eng::services {

class DelayedOps {
 public:
  void add(double due, std::function<void()> fn) { ops_.push_back({due, seq_++, std::move(fn)}); }
  // Removes and returns every step due by `now`; the caller runs them.
  std::vector<std::function<void()>> takeDue(double now) {
    auto keep = std::stable_partition(ops_.begin(), ops_.end(), [&](const Op& o) { return o.due > now; });
    std::vector<Op> due(std::make_move_iterator(keep), std::make_move_iterator(ops_.end()));
    ops_.erase(keep, ops_.end());
    std::stable_sort(due.begin(), due.end(),
                     [](const Op& a, const Op& b) { return a.due < b.due || (a.due == b.due && a.seq < b.seq); });
    std::vector<std::function<void()>> out;
    for (auto& op : due) out.push_back(std::move(op.run));
    return out;
  }

 private:
  struct Op {
    double due;
    long seq;
    std::function<void()> run;
  };
  std::vector<Op> ops_;
  long seq_ = 0;
};

}  // namespace eng::services
