#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"

namespace eng {

void Image::fields(Fields& f) {
  f.field("sprite", sprite_);
  f.field("color", color_);
  f.field("fillAmount", fill_);
  f.field("raycastTarget", raycastTarget_);
  f.field("preserveAspect", preserveAspect_);
}

// Scene data may hold any number; what it reads back is clamped like a written value.
float Image::fillAmount() const { return std::isnan(fill_) ? 0.f : std::clamp(fill_, 0.f, 1.f); }

void Image::setFillAmount(float v) { fill_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

void Image::setNativeSize() {
  if (!sprite_) return;
  gameObject().size = {sprite_->nativePx.x / kPixelsPerUnit, sprite_->nativePx.y / kPixelsPerUnit};
}

bool WorldRect::contains(Vec2 p) const {
  float r = -rotationDeg * kDegToRad, c = std::cos(r), s = std::sin(r);
  Vec2 d = p - center;
  Vec2 local{d.x * c - d.y * s, d.x * s + d.y * c};
  return std::fabs(local.x) <= std::fabs(size.x) / 2 && std::fabs(local.y) <= std::fabs(size.y) / 2;
}

WorldRect worldRect(const GameObject& obj, const Sprite* sprite) {
  Vec2 sz = obj.size;
  if (sz.x == 0 && sz.y == 0 && sprite && *sprite)
    sz = {(*sprite)->nativePx.x / kPixelsPerUnit, (*sprite)->nativePx.y / kPixelsPerUnit};
  Vec2 sc = obj.lossyScale();
  return {obj.position().xy(), {sz.x * sc.x, sz.y * sc.y}, obj.rotationZ()};
}

}  // namespace eng
