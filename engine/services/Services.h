#pragma once
// Registers the engine services with a world: device services, the simulated ad network, the
// simulated consent service and the Android bridge (the fake one on the desktop), each with
// its overlays. Headless worlds (tests, scripts) never hand links to the desktop. Calling it
// again only updates the headless flag. The services' accessors register them (headless) on
// first use when the program has not.
namespace eng {

class World;

void registerServices(World& world, bool headless);

}  // namespace eng
