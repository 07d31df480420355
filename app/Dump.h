#pragma once
// What the script's `dump` command reports about an object, as JSON.
#include <nlohmann/json_fwd.hpp>

namespace eng {
class GameObject;
class Component;
}  // namespace eng

namespace app {

// Every part of the dump trace line but frame, time and event.
nlohmann::json dumpObject(const eng::GameObject& obj);
// A component's declared fields: object references as the target's name, sprites as their
// reference text, clips as their name, enumerations by name.
nlohmann::json dumpFields(eng::Component& c);
// A component's declared private state (a room's flags and counters), in the same form.
nlohmann::json dumpState(eng::Component& c);
// Numbers as their float value prints (0.019607844, not 0.019607843831...).
double num(float f);

}  // namespace app
