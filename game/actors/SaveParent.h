#pragma once
// Shows a child again as she was left, before her first frame. When her place was stored beside
// her posture code (Character), she is put back there, on the seat she sat on, in the figure she
// had. Otherwise (an older store) her code puts her into `parent` and picks the figure,
// standing or seated, at the place the scene gives her. Riding codes (4, 5) are the
// playground's (Playground); outside it a 4 is the office chair.
#include "engine/core/Component.h"

namespace game {

class SaveParent : public eng::Component {
  LS_COMPONENT(SaveParent)
 public:
  eng::Ref<eng::GameObject> parent;

  void fields(eng::Fields& f) override;
  void start() override;

 private:
  bool restorePlace(int code);
};

}  // namespace game
