#pragma once
// The user-interface module: Image, Text and Button components and the event system.
namespace eng {
class World;
// Registers the component types and adds the EventSystem once (calling it again is harmless).
void registerUi(World& world);
}  // namespace eng
