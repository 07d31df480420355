#pragma once
// The program's view of the engine modules and the game: registration, and the few module
// types the automation looks at (pictures, texts, bodies, device services). Kept in one place
// so the rest of the program needs no module headers.
#include <nlohmann/json_fwd.hpp>

namespace eng {
class World;
class GameObject;
class Component;
}  // namespace eng

namespace app::modules {

// Every engine module, then the game's behaviours.
void registerAll(eng::World& world, bool headless);
// The sound card for a window, opened once its first frame is shown (opening a device can take
// longer than drawing the frame); the mixer keeps game time until then.
void openSoundDevice(eng::World& world);
// Internet reachability as the device services report it, from now on.
void setOnline(eng::World& world, bool online);
// True once the game asked the program to quit (window mode ends then).
bool quitRequested(eng::World& world);
// Adds the dump's "image", "text" and "body" parts the object has.
void dumpParts(const eng::GameObject& obj, nlohmann::json& out);
// Components reported in a part of their own, not among the behaviours.
bool isDedicated(const eng::Component& c);
// An object a finger can hit: active, with an enabled picture that takes hits.
bool takesHits(const eng::GameObject& obj);

}  // namespace app::modules
