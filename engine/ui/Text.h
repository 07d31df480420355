#pragma once
// A line (or a wrapped block) of text on an object's rect, in DejaVu Sans. The text as written
// is a message of the world's catalogue: it shows in the family's language where there is a
// translation (engine/core/Messages.h).
#include <string>

#include "engine/core/Component.h"

namespace eng {

class Text : public Component {
  LS_COMPONENT(Text)
 public:
  enum class Align { Left, Center, Right };
  // Bytes of text scene data may give: a label, a caption (longer ones take seconds to draw).
  static constexpr int kMaxLength = 1000;
  void fields(Fields& f) override;

  // What shows: the translation of the written text, or the text itself.
  const std::string& text() const;
  // The text as scene data or the code wrote it.
  const std::string& written() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  float fontSize() const { return fontSize_; }  // canvas pixels at scale 1
  void setFontSize(float px) { fontSize_ = px; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  Align alignment() const { return align_; }
  void setAlignment(Align a) { align_ = a; }
  bool bold() const { return bold_; }

 private:
  std::string text_;
  mutable std::string shown_, shownFor_;  // the last translation, and the text it is of
  mutable bool translated_ = false;
  float fontSize_ = 32;
  Color color_{0.1f, 0.1f, 0.1f, 1};
  Align align_ = Align::Center;
  bool bold_ = false;
};

}  // namespace eng
