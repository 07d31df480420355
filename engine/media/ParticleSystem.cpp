/*
 * Simulates a particle effect and paints it. Each frame lateUpdate hands the world's frame time to
 * simulate, which first ages and moves the live particles and then, while emitting, turns elapsed
 * time into new ones through emit. play and stop only switch the emission and reset its counters;
 * the particle list is shared by the simulation and the draw step registered at the bottom, which
 * only reads it.
 */
#include "engine/media/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Draw.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"

namespace eng {

void ParticleSystem::fields(Fields& f) {
  f.field("sprite", sprite);
  f.field("color", color);
  f.field("colorEnd", colorEnd);
  f.field("rate", rate);
  f.field("lifetime", lifetime);
  f.field("speed", speed);
  f.field("spread", spread);
  f.field("direction", direction);
  f.field("gravity", gravity);
  f.field("size", size);
  f.field("sizeEnd", sizeEnd);
  f.field("rotationSpeed", rotationSpeed);
  f.field("playOnAwake", playOnAwake);
  f.field("maxParticles", maxParticles);
  f.field("duration", duration);
  f.limit("rate", rate, 0, kMaxRate);
  f.limit("maxParticles", maxParticles, 0, kMaxParticles);
  f.op("Play", [this] { play(); });
  f.op("Stop", [this] { stop(); });
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  emitting_ = false;
  clear();
}

void ParticleSystem::play() {
  // A repeated call leaves emitted_ alone, so it does not lengthen a timed burst.
  if (emitting_) return;
  emitting_ = true;
  // One whole particle is owed from the start, so the next simulate emits without waiting for the
  // rate to add up. At rate 10 and dt 0.02, pending_ becomes 1.2: one is emitted and 0.2 carries
  // over.
  pending_ = 1;
  emitted_ = 0;
  // The guard matters: a negative count cast to size_t would ask for an enormous reserve.
  if (maxParticles > 0) particles_.reserve(static_cast<size_t>(std::min(maxParticles, kMaxParticles)));
}

void ParticleSystem::stop() {
  emitting_ = false;
  pending_ = 0;
}

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::lateUpdate() { simulate(world().deltaTime()); }

void ParticleSystem::emit() {
  Particle p;
  p.position = gameObject().position().xy();
  float angle = direction;
  // Spread is centred on the direction: 30 around 270 gives angles from 255 to 285.
  if (spread > 0) angle += world().random().range(-spread / 2, spread / 2);
  float r = angle * kDegToRad;
  p.velocity = {std::cos(r) * speed, std::sin(r) * speed};
  p.size = size;
  p.color = color;
  // The floor keeps the division by lifetime in simulate finite.
  p.lifetime = std::max(lifetime, 1e-3f);
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  // Age and move the live ones; the dead are replaced by the last (order does not matter).
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // i stays put, so the particle moved into this slot is aged in the same pass instead of
      // being skipped.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity.y -= gravity * dt;
    p.position = p.position + p.velocity * dt;
    p.rotation += rotationSpeed * dt;
    float t = p.age / p.lifetime;
    p.size = size + (sizeEnd - size) * t;
    p.color = {color.r + (colorEnd.r - color.r) * t, color.g + (colorEnd.g - color.g) * t,
               color.b + (colorEnd.b - color.b) * t, color.a + (colorEnd.a - color.a) * t};
    ++i;
  }
  if (!emitting_) return;
  // Tested before dt is added, so the step that crosses the limit still emits in full. With
  // duration 0.1 and dt 0.04, three steps emit and the fourth stops.
  if (duration > 0 && emitted_ >= duration) {
    stop();
    return;
  }
  emitted_ += dt;
  // Values set from code are held to the same limits the loader checks.
  pending_ += static_cast<double>(std::clamp(rate, 0.f, kMaxRate)) * std::max(0.f, dt);
  const size_t cap = static_cast<size_t>(std::clamp(maxParticles, 0, kMaxParticles));
  // Particles owed beyond the cap are dropped, not kept for later.
  const double owed = std::floor(pending_);
  pending_ -= owed;
  for (double i = 0; i < owed && particles_.size() < cap; ++i) emit();
}

namespace {

// Each particle as its sprite (a white dot without one), sized and tinted by its age.
void drawParticles(Component& c, Painter& p, Color tint) {
  static const Sprite dot = [] {
    auto d = std::make_shared<SpriteData>();
    d->ref = "shape:ellipse:#ffffff";
    d->kind = SpriteData::Kind::Ellipse;
    return Sprite(d);
  }();
  auto& ps = static_cast<ParticleSystem&>(c);
  const Camera& cam = Camera::main();
  const Sprite& sp = ps.sprite ? ps.sprite : dot;
  for (const Particle& q : ps.particles()) {
    float size = q.size * cam.pixelsPerUnit();
    Color k = q.color * tint;
    p.picture(sp, cam.worldToScreen(q.position), size, size, q.rotation, false, false, 1, k, 0);
  }
}

const bool kRegistered = registerDrawStep(ParticleSystem::kType, [] {
  DrawStep d;
  d.stage = DrawStep::Stage::Lines;
  d.draw = drawParticles;
  return d;
}());

}  // namespace

}  // namespace eng
