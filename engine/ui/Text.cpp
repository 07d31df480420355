#include "engine/ui/Text.h"

#include "engine/core/Messages.h"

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

const std::string& Text::text() const {
  if (!translated_ || shownFor_ != text_) {
    shown_ = text_.empty() ? text_ : tr(text_);
    shownFor_ = text_;
    translated_ = true;
  }
  return shown_;
}

}  // namespace eng
