#include "engine/ui/Text.h"

namespace eng {

void Text::fields(Fields& f) {
  f.field("text", text_);
  f.limit("text length", static_cast<double>(text_.size()), 0, kMaxLength);
  f.field("fontSize", fontSize_);
  f.field("color", color_);
  f.enumOf("alignment", align_, {{"left", 0}, {"center", 1}, {"right", 2}});
  f.field("bold", bold_);
  f.op("SetText", OpS([this](const std::string& t) { text_ = t; }));
}

}  // namespace eng
