/*
 * Adds the media component types to the world's registry and creates the mixer and the tween
 * system, each only if the world has none, so a repeated call keeps the running ones.
 */
#include "engine/media/Media.h"

#include "engine/core/World.h"
#include "engine/media/Animation.h"
#include "engine/media/AudioSource.h"
#include "engine/media/LineRenderer.h"
#include "engine/media/Mixer.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/TweenSystem.h"

namespace eng {

void registerMedia(World& world) {
  Registry& r = world.registry();
  r.add<Animation>();
  r.add<ParticleSystem>();
  r.add<AudioSource>();
  r.add<LineRenderer>();
  if (!world.system<Mixer>()) world.addSystem(std::make_unique<Mixer>());
  if (!world.system<TweenSystem>()) world.addSystem(std::make_unique<TweenSystem>(world));
}

}  // namespace eng
