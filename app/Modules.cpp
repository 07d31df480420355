/*
 * Registers the engine modules and the game with a world, and answers the few questions other code
 * asks about module types. The sound code looks the mixer up in the world and does nothing when
 * there is none, so registration has to come first. For the dump, dumpParts and isDedicated work
 * as a pair: the first writes images, texts and bodies, the second keeps them out of the general
 * list.
 */
#include "app/Modules.h"

#include <nlohmann/json.hpp>

#include "app/Dump.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/media/Mixer.h"
#include "engine/media/SdlAudioOutput.h"
#include "engine/platform/WebAudio.h"
#include "engine/physics/Physics.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/Game.h"

namespace app::modules {
using nlohmann::json;

void registerAll(eng::World& world, bool headless) {
  eng::registerUi(world);
  eng::registerPhysics(world);
  eng::registerMedia(world);
  // Headless runs keep the mixer's recording output; the page plays through its own, the
  // window through the sound card once its first frame is shown (openSoundDevice).
#ifdef __EMSCRIPTEN__
  if (!headless)
    if (auto* mixer = world.system<eng::Mixer>())
      mixer->setOutput(std::make_unique<eng::WebAudioOutput>());  // the page plays it (web/pre.js)
#endif
  eng::registerServices(world, headless);
  game::registerGame(world);
}

void openSoundDevice(eng::World& world) {
#ifndef __EMSCRIPTEN__
  if (auto* mixer = world.system<eng::Mixer>()) mixer->setOutput(std::make_unique<eng::SdlAudioOutput>());
#else
  (void)world;
#endif
}

void setOnline(eng::World& world, bool online) { eng::device(world).setReachabilityOverride(online); }

bool quitRequested(eng::World& world) { return eng::device(world).quitRequested(); }

void dumpParts(const eng::GameObject& o, json& out) {
  if (auto* img = o.get<eng::Image>()) {
    eng::Color c = img->color();
    // An image without a sprite reports null, so the key is there either way.
    out["image"] = {{"enabled", img->enabled()},
                    {"sprite", img->sprite() ? json(img->sprite()->ref) : json(nullptr)},
                    {"color", json::array({num(c.r), num(c.g), num(c.b), num(c.a)})},
                    {"fill", num(img->fillAmount())}};
  }
  if (auto* t = o.get<eng::Text>()) out["text"] = t->text();
  if (auto* b = o.get<eng::Rigidbody2D>()) {
    const char* type = b->bodyType() == eng::BodyType::Dynamic     ? "dynamic"
                       : b->bodyType() == eng::BodyType::Kinematic ? "kinematic"
                                                                   : "static";
    // Each flag is tested on its own, so a fully frozen body lists all three names and a free one
    // gives an empty array.
    json frozen = json::array();
    eng::Constraints c = b->constraints();
    if (eng::hasAll(c, eng::Constraints::FreezePositionX)) frozen.push_back("freezePositionX");
    if (eng::hasAll(c, eng::Constraints::FreezePositionY)) frozen.push_back("freezePositionY");
    if (eng::hasAll(c, eng::Constraints::FreezeRotation)) frozen.push_back("freezeRotation");
    out["body"] = {{"type", type}, {"gravityScale", num(b->gravityScale())}, {"constraints", frozen}};
  }
}

// Must name the same types as dumpParts: one missing here would appear twice in a dump, one
// missing there would vanish from it.
bool isDedicated(const eng::Component& c) {
  return dynamic_cast<const eng::Image*>(&c) || dynamic_cast<const eng::Text*>(&c) ||
         dynamic_cast<const eng::Rigidbody2D*>(&c);
}

// Says nothing about what lies on top of the object, so the monkey still runs the event system's
// hit test afterwards. An object without an image never qualifies.
bool takesHits(const eng::GameObject& o) {
  auto* img = o.get<eng::Image>();
  return o.activeInHierarchy() && img && img->enabled() && img->raycastTarget();
}

}  // namespace app::modules
