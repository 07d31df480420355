#pragma once
// Small value types shared by every engine module.
#include <cmath>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const Vec3&) const = default;
  Vec2 xy() const { return {x, y}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color white(float alpha = 1.f) { return {1, 1, 1, alpha}; }
  // Tinted: each channel times the other's (a parent's colour over a child's picture).
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// A rotation about z only, as the physics reports it (x and y stay 0 in 2D).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  static Quat fromZDegrees(float deg) {
    float h = deg * 3.14159265358979f / 360.f;
    return {0, 0, std::sin(h), std::cos(h)};
  }
};

constexpr float kDegToRad = 3.14159265358979f / 180.f;

}  // namespace eng
