#pragma once
// The media module: animations, particle effects, audio sources with the world's mixer, line
// renderers and tweens.
//
//   eng::registerMedia(world);   // components, the Mixer and the TweenSystem (idempotent)
//   world.system<eng::Mixer>()->setOutput(std::make_unique<eng::SdlAudioOutput>());  // window
// The mixer starts with a RecordingOutput (headless runs and tests).
namespace eng {

class World;

void registerMedia(World& world);

}  // namespace eng
