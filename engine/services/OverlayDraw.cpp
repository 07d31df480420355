/*
 * Builds overlay draw commands: each helper fills one DrawCmd and appends it to the caller's list,
 * so call order is the order in the list. addCloseControl is composed from the simpler helpers.
 */
#include "engine/services/OverlayDraw.h"

#include <cstdlib>
#include <cstring>

namespace eng::services {

Color hexColor(const char* hex) {
  size_t n = hex ? std::strlen(hex) : 0;
  if (n != 7 && n != 9) return Color::white();
  if (hex[0] != '#') return Color::white();
  // Byte i sits at characters 1 + 2i and 2 + 2i, after the '#'. In "#ff8000", byte(1) reads "80",
  // which is 128 / 255, about 0.5. Alpha is read only from the nine-character form.
  auto byte = [&](int i) {
    char buf[3] = {hex[1 + 2 * i], hex[2 + 2 * i], 0};
    return static_cast<float>(std::strtol(buf, nullptr, 16)) / 255.f;
  };
  return {byte(0), byte(1), byte(2), n == 9 ? byte(3) : 1.f};
}

void addRect(std::vector<DrawCmd>& out, PxRect r, Color c) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Rect;
  d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
  d.color = c;
  out.push_back(std::move(d));
}

void addRound(std::vector<DrawCmd>& out, PxRect r, Color c, float radius) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::RoundRect;
  d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
  d.color = c;
  d.radius = radius;
  out.push_back(std::move(d));
}

void addText(std::vector<DrawCmd>& out, PxRect r, const std::string& text, float size, Color c) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Text;
  d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
  d.color = c;
  d.text = text;
  d.textSize = size;
  out.push_back(std::move(d));
}

void addEmoji(std::vector<DrawCmd>& out, PxRect r, const std::string& emoji) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Emoji;
  d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
  d.text = emoji;
  d.textSize = r.h;
  out.push_back(std::move(d));
}

void addCloseControl(std::vector<DrawCmd>& out, PxRect r) {
  // For a control 96 wide, the outer disc has radius 48 and the inner one is 84 wide with radius
  // 42, leaving a 6 pixel white ring.
  float ring = 6;
  addRound(out, r, hexColor("#ffffff"), r.w / 2);
  addRound(out, {r.x + ring, r.y + ring, r.w - 2 * ring, r.h - 2 * ring}, hexColor("#4a4a68"), r.w / 2 - ring);
  addText(out, r, "\xC3\x97", r.h * 0.7f, hexColor("#ffffff"));  // ×
}

}  // namespace eng::services
