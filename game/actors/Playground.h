#pragma once
// The playground's riders, before their first frame: a child left on the plane (posture code
// 4) or on the horse (5) sits in `copter` or `horse` again. The ride's animation waits for the
// next child to land on it.
#include "engine/core/Component.h"

namespace game {

class Playground : public eng::Component {
  LS_COMPONENT(Playground)
 public:
  eng::Ref<eng::GameObject> copter;
  eng::Ref<eng::GameObject> horse;

  void fields(eng::Fields& f) override;
  void start() override;

 private:
  void ride(eng::Ref<eng::GameObject>& seat);
};

}  // namespace game
