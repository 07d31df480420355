#pragma once
// The tween runner behind the operations of Tween.h.
#include <cstdint>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/Tween.h"

namespace eng {

// Runs every tween of its world; added by registerMedia.
class TweenSystem : public System {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  void afterUpdate() override;
  size_t size() const;

  enum class Kind : uint8_t { Move, Scale, Rotate };
  void request(GameObject& obj, Kind kind, bool fromForm, const tween::Args& args);
  void stop(GameObject& obj);
  int count(const GameObject& obj) const;

  struct Tween;  // one running tween (defined where it runs)

 private:
  World& world_;
  std::vector<Tween> tweens_;
};

}  // namespace eng
