#pragma once
// The wardrobe item: dragged out of the wardrobe, it dresses every character costume layer it
// touches with the picked costume, and always goes back home when let go.
#include "engine/core/Component.h"

namespace game {

class CostumeManager : public eng::Component {
  LS_COMPONENT(CostumeManager)
 public:
  eng::Ref<eng::GameObject> parentObj;
  eng::Ref<eng::GameObject> orgParent;

  void fields(eng::Fields& f) override;
  void start() override { rectTransform = &gameObject(); }
  bool handlesDrag() const override { return true; }
  void onBeginDrag(const eng::PointerEvent& e) override;
  void onDrag(const eng::PointerEvent& e) override;
  void onEndDrag(const eng::PointerEvent& e) override;
  void onCollisionEnter2D(const eng::Collision2D& c) override;

 private:
  eng::Vec2 anchorPos;
  eng::Ref<eng::GameObject> rectTransform;
};

}  // namespace game
