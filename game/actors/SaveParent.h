#pragma once
// Shows a child again as she was left, before her first frame: her posture code (stored under
// her object name) puts her into `parent` and picks the figure, standing or seated. She keeps
// the place the scene gives her; only the hierarchy and the picture change. Riding codes (4, 5)
// are the playground's (Playground).
#include "engine/core/Component.h"

namespace game {

class SaveParent : public eng::Component {
  LS_COMPONENT(SaveParent)
 public:
  eng::Ref<eng::GameObject> parent;

  void fields(eng::Fields& f) override;
  void start() override;
};

}  // namespace game
