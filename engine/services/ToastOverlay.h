#pragma once
// Internal: the desktop's toast bubbles, one at a time near the bottom centre of the canvas,
// each for its duration in game time, queued like the platform's own. Main thread only.
#include <deque>
#include <string>

#include "engine/core/Overlay.h"

namespace eng {
class World;
}

namespace eng::services {

class ToastOverlay : public Overlay {
 public:
  explicit ToastOverlay(World& world) : world_(world) {}
  void enqueue(const std::string& text, float seconds);
  void tick();  // ends the current toast when its time is up and shows the next
  void draw(std::vector<DrawCmd>& out) override;
  bool pointer(Vec2, bool) override { return false; }  // toasts never take touches
  int order() const override { return 300; }
  bool showing() const { return !current_.empty() || !queue_.empty(); }

 private:
  void showNext();
  World& world_;
  struct Item {
    std::string text;
    float seconds;
  };
  std::deque<Item> queue_;
  std::string current_;
  double until_ = 0;
};

}  // namespace eng::services
