#pragma once
// Sprite and sound-clip handles as scene data names them, and the cache that resolves them.
#include <cstdint>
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

  // Decoded from an image (an emoji or a PNG) and scaled, rather than drawn as a shape.
  bool fromImage() const { return kind == Kind::Emoji || kind == Kind::Png; }
};
using Sprite = std::shared_ptr<const SpriteData>;

// A sound, decoded to mono float samples at the mixer's rate.
struct ClipData {
  std::string name;  // the file stem, which is the clip's name in traces
  std::string path;
  int rate = 44100;
  std::vector<float> samples;  // a clip made in memory, or read from a file of another kind

  // A plain 16-bit mono file's samples as it stores them, read when the clip is first played
  // rather than when its scene loads (the game starts before it has read dozens of sounds).
  const std::vector<int16_t>& stored() const { return stored_; }
  // Reads the samples if they were left for later; safe from any thread. False: it has none.
  bool load() const;
  // In samples, known before they are read.
  size_t length() const { return deferred_ ? deferredLength_ : samples.size(); }
  // The samples in memory now: all of them once load() has succeeded.
  size_t loaded() const { return samples.size() + stored_.size(); }
  float seconds() const { return rate ? static_cast<float>(length()) / rate : 0.f; }

  // Leaves `count` 16-bit samples at `offset` of the file to be read on first use.
  void decodeLater(uint64_t offset, size_t count);

 private:
  struct Pending;
  bool deferred_ = false;
  size_t deferredLength_ = 0;
  mutable std::vector<int16_t> stored_;
  std::shared_ptr<Pending> pending_;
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
