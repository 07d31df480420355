#pragma once
// Uniform random integers over a half-open range, seedable so runs can be repeated.
#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void seed(uint64_t s) { gen_.seed(s); }
  // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  // Mapped by hand rather than with the standard distributions, whose results differ between
  // standard libraries: a seed plays the same game in every build (desktop, browser).
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;  // the tail is rejected, so every value is as likely
    uint64_t x;
    do x = gen_();
    while (x >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(x % n));
  }
  float range(float lo, float hi) {
    const float unit = static_cast<float>(gen_() >> 40) * 0x1.0p-24f;  // [0, 1) from the top 24 bits
    return lo + (hi - lo) * unit;
  }
  std::mt19937_64& engine() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

}  // namespace eng
