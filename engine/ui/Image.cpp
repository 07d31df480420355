/*
 * Holds a sprite with its colour and fill, and draws it on the object's rect. worldRect() is the
 * shared geometry: drawing, stroke frames and the event system's hit test start from it, so a
 * change there moves what is seen and what is touched together. Sizes stay in world units, with
 * signs for mirroring, until the camera's scale turns them into pixels.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Draw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/Camera.h"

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

// NaN needs its own test because std::clamp would hand it back unchanged.
void Image::setFillAmount(float v) { fill_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

void Image::setNativeSize() {
  if (!sprite_) return;
  gameObject().size = {sprite_->nativePx.x / kPixelsPerUnit, sprite_->nativePx.y / kPixelsPerUnit};
}

// Turns the point back by the rect's rotation and compares it with half the size, edges included.
// For a 4 x 2 rect turned 90 degrees, a point 1.5 above the centre becomes local (1.5, 0) and is
// inside. The absolute sizes keep mirrored rects hittable.
bool WorldRect::contains(Vec2 p) const {
  float r = -rotationDeg * kDegToRad, c = std::cos(r), s = std::sin(r);
  Vec2 d = p - center;
  Vec2 local{d.x * c - d.y * s, d.x * s + d.y * c};
  return std::fabs(local.x) <= std::fabs(size.x) / 2 && std::fabs(local.y) <= std::fabs(size.y) / 2;
}

WorldRect worldRect(const GameObject& obj, const Sprite* sprite) {
  Vec2 sz = obj.size;
  // Only a size of zero on both sides falls back to the sprite; 0 x 3 stays an empty rect.
  if (sz.x == 0 && sz.y == 0 && sprite && *sprite)
    sz = {(*sprite)->nativePx.x / kPixelsPerUnit, (*sprite)->nativePx.y / kPixelsPerUnit};
  Vec2 sc = obj.lossyScale();
  return {obj.position().xy(), {sz.x * sc.x, sz.y * sc.y}, obj.rotationZ()};
}

namespace {

// The sprite stretched over the object's world rect (or kept to its own aspect inside it).
void drawImage(Component& c, Painter& p, Color tint) {
  auto& img = static_cast<Image&>(c);
  GameObject& o = img.gameObject();
  const Sprite& sp = img.sprite();
  WorldRect wr = worldRect(o, &sp);
  const Camera& cam = Camera::main();
  float w = wr.size.x * cam.pixelsPerUnit(), h = wr.size.y * cam.pixelsPerUnit();
  // The signs are kept as flips before the sizes are made positive, or mirroring would be lost.
  bool flipX = w < 0, flipY = h < 0;
  w = std::fabs(w);
  h = std::fabs(h);
  // Shrinks the longer side and leaves the other: a square sprite in a 200 x 100 box is drawn 100
  // x 100.
  if (img.preserveAspect() && sp && w > 0 && h > 0) {
    Vec2 rs = p.rasterSize(sp);
    float aspect = rs.y > 0 ? rs.x / rs.y : 1.f;
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
  }
  float radius = 0;
  if (sp && sp->kind == SpriteData::Kind::RoundRect) {
    Vec2 s = o.lossyScale();
    radius = sp->radius * std::min(std::fabs(s.x), std::fabs(s.y));
  }
  p.picture(sp, cam.worldToScreen(wr.center), w, h, wr.rotationDeg, flipX, flipY, img.fillAmount(), img.color() * tint,
            radius);
}

void imagePictures(Component& c, std::vector<Sprite>& out) {
  auto& img = static_cast<Image&>(c);
  if (img.sprite()) out.push_back(img.sprite());
}

// Half the longer side in pixels: a 2 x 1 unit rect gives 72. An object with either side zero has
// no frame.
bool objectFrame(const GameObject& o, Vec2& centre, float& halfSide) {
  if (o.size.x == 0 || o.size.y == 0) return false;
  const Camera& cam = Camera::main();
  WorldRect wr = worldRect(o);
  centre = cam.worldToScreen(wr.center);
  halfSide = std::max(std::fabs(wr.size.x), std::fabs(wr.size.y)) * cam.pixelsPerUnit() / 2;
  return true;
}

// The stroke frame is registered only if registerDrawStep() returned true, because && stops at the
// first false.
const bool kRegistered = registerDrawStep(Image::kType,
                                          [] {
                                            DrawStep d;
                                            d.stage = DrawStep::Stage::Pictures;
                                            d.firstOnly = true;
                                            d.draw = drawImage;
                                            d.pictures = imagePictures;
                                            return d;
                                          }()) &&
                         registerStrokeFrame(objectFrame);

}  // namespace

}  // namespace eng
