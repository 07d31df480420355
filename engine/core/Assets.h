#pragma once
// Sprite and sound-clip handles as scene data names them, and the cache that resolves them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

// A picture: a colour emoji, a PNG under assets/, or a simple shape with a colour.
struct SpriteData {
  enum class Kind { Emoji, Png, Rect, RoundRect, Ellipse };
  std::string ref;  // the text scene data used, e.g. "emoji:🍔" or "shape:round:#ffcc00@200x80"
  Kind kind = Kind::Rect;
  std::string text;  // emoji
  std::string path;  // absolute path of a PNG
  Color color;       // shapes
  float radius = 0;  // rounded rectangles, in pixels of the native size
  Vec2 nativePx{100, 100};
};
using Sprite = std::shared_ptr<const SpriteData>;

// A sound, decoded to mono float samples at the mixer's rate.
struct ClipData {
  std::string name;  // the file stem, which is the clip's name in traces
  std::string path;
  int rate = 44100;
  std::vector<float> samples;
  float seconds() const { return rate ? static_cast<float>(samples.size()) / rate : 0.f; }
};
using AudioClip = std::shared_ptr<const ClipData>;

class Assets {
 public:
  explicit Assets(std::string dataDir);
  const std::string& dataDir() const { return dataDir_; }

  // Both throw DataError naming the reference and the file when it cannot be read.
  Sprite sprite(const std::string& ref);
  AudioClip clip(const std::string& ref);  // "sounds/bell.wav" relative to assets/

  static Color parseColor(const std::string& text);  // "#rrggbb" or "#rrggbbaa"

 private:
  std::string dataDir_;
  struct Cache;
  std::shared_ptr<Cache> cache_;
};

}  // namespace eng
