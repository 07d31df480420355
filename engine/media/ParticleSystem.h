#pragma once
// A particle effect (pouring water, sparkles): while playing it emits `rate` particles a second
// from its object's world position; each flies off in `direction` +- spread/2 degrees at
// `speed`, falls with `gravity`, and blends size and colour from start to end over its
// lifetime. stop() ends the emission; live particles finish their lives. Particles live in
// world space, so moving the emitter leaves earlier ones behind. Deactivating the object
// clears them.
//
// Scene data: {"type": "ParticleSystem", "sprite": "shape:ellipse:#3399ff", "color": "#ffffff",
//              "colorEnd": "#ffffff00", "rate": 30, "lifetime": 1, "speed": 2, "spread": 20,
//              "direction": 270, "gravity": 4, "size": 0.2, "sizeEnd": 0.1,
//              "playOnAwake": false, "maxParticles": 100, "duration": 0}
// A burst (a puff of foam, a sparkle) sets "duration": it emits that many seconds after each
// play() and then stops by itself; 0 emits until stop().
// Directions are world degrees counter-clockwise from +x (270 points down); gravity pulls
// down in world units per second squared; sizes are world units.
#include <vector>

#include "engine/core/Component.h"

namespace eng {

struct Particle {
  Vec2 position;  // world
  Vec2 velocity;
  float size = 0;
  float rotation = 0;  // degrees
  Color color;
  float age = 0, lifetime = 1;
};

class ParticleSystem : public Component {
  LS_COMPONENT(ParticleSystem)
 public:
  // Beyond these an effect would stall a frame or take the memory of the whole game.
  static constexpr float kMaxRate = 10000;  // particles a second
  static constexpr int kMaxParticles = 10000;

  Sprite sprite;
  Color color;
  Color colorEnd;
  float rate = 10;
  float lifetime = 1;
  float speed = 2;
  float spread = 30;
  float direction = 270;
  float gravity = 0;
  float size = 0.2f;
  float sizeEnd = 0.2f;
  float rotationSpeed = 0;  // degrees per second, for sprites that should tumble
  bool playOnAwake = false;
  int maxParticles = 100;
  float duration = 0;  // seconds of emission after play(); 0: until stop()

  void fields(Fields& f) override;
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;

  void play();  // starts emitting (one particle at once); already playing: no change
  void stop();  // stops emitting
  bool isPlaying() const { return emitting_; }
  void clear();  // removes the live particles
  // Advances the effect by dt seconds (lateUpdate does this each frame).
  void simulate(float dt);

  // What the renderer draws, oldest first is not promised.
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  void emit();
  std::vector<Particle> particles_;
  double pending_ = 0;  // particles owed to the emission rate
  double emitted_ = 0;  // seconds emitted since play()
  bool emitting_ = false;
};

}  // namespace eng
