/*
 * Shows a text component in the world's language. text() translates what was written and keeps the
 * result, and drawText() centres it on the object's rect at a whole pixel size.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Draw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"

namespace eng {

void Text::fields(Fields& f) {
  f.field("text", text_);
  f.limit("text length", static_cast<double>(text_.size()), 0, kMaxLength);
  f.field("fontSize", fontSize_);
  f.field("color", color_);
  f.enumOf("alignment", align_, {{"left", 0}, {"center", 1}, {"right", 2}});
  f.field("bold", bold_);
  // Lets a button binding with a text argument replace the text. The call holds this, so it must
  // not outlive the component.
  f.op("SetText", OpS([this](const std::string& t) { text_ = t; }));
}

namespace {

// Centred on the object's world rect, sized by its world scale, aligned within the rect's width.
void drawText(Component& c, Painter& p, Color tint) {
  auto& t = static_cast<Text&>(c);
  if (t.text().empty()) return;
  GameObject& o = t.gameObject();
  const Camera& cam = Camera::main();
  WorldRect wr = worldRect(o);
  Vec2 scale = o.lossyScale();
  float sz = t.fontSize() * std::fabs(scale.y);
  // NaN fails sz == sz and becomes 0, and the clamp keeps lround within int. 32 at scale 1.5 gives
  // 48; 0.4 rounds to 0 and draws nothing.
  int size = sz == sz ? static_cast<int>(std::lround(std::clamp(sz, -1e6f, 1e6f))) : 0;
  if (size <= 0) return;
  float rw = std::fabs(wr.size.x) * cam.pixelsPerUnit();
  Color k = t.color() * tint;
  if (k.a <= 0) return;
  p.text(t.text(), cam.worldToScreen(wr.center), rw, size, t.bold(), static_cast<int>(t.alignment()), wr.rotationDeg,
         k);
}

const bool kRegistered = registerDrawStep(Text::kType, [] {
  DrawStep d;
  d.stage = DrawStep::Stage::Texts;
  d.firstOnly = true;
  d.draw = drawText;
  return d;
}());

}  // namespace

const std::string& Text::text() const {
  // translated_ covers the first call, when an empty shownFor_ would already equal an empty text.
  if (!translated_ || shownFor_ != text_) {
    shown_ = text_.empty() ? text_ : tr(text_);
    shownFor_ = text_;
    translated_ = true;
  }
  return shown_;
}

}  // namespace eng
