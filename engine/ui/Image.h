#pragma once
// A picture on an object's rect: a sprite stretched over `size` x world scale, centred on the
// world position and turned by the world rotation. It also decides whether the object takes
// pointer hits (raycastTarget).
#include "engine/core/Component.h"

namespace eng {

class Image : public Component {
  LS_COMPONENT(Image)
 public:
  void fields(Fields& f) override;

  const Sprite& sprite() const { return sprite_; }
  void setSprite(Sprite s) { sprite_ = std::move(s); }
  // The whole colour at once; the alpha is never set on its own.
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  // Share of the picture shown, cropped from the left; always within [0, 1].
  float fillAmount() const;
  void setFillAmount(float v);
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }
  bool preserveAspect() const { return preserveAspect_; }
  // Sizes the object's rect to the sprite's own pixels (72 pixels per world unit).
  void setNativeSize();

 private:
  Sprite sprite_;
  Color color_;
  float fill_ = 1.f;
  bool raycastTarget_ = true;
  bool preserveAspect_ = false;
};

// The rect an object's picture covers on the canvas, in world units: centre, size (scale
// applied, signs kept for mirroring) and rotation. An empty rect (size 0 x 0) falls back to the
// sprite's native size so a bare picture still shows.
struct WorldRect {
  Vec2 center;
  Vec2 size;
  float rotationDeg = 0;
  bool contains(Vec2 worldPoint) const;
};
WorldRect worldRect(const GameObject& obj, const Sprite* sprite = nullptr);

}  // namespace eng
