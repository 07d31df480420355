/*
 * Registers the UI component types with a world and adds its event system, unless one is there
 * already.
 */
#include "engine/ui/Ui.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace eng {

void registerUi(World& world) {
  Registry& r = world.registry();
  r.add<Image>();
  r.add<Text>();
  r.add<Button>();
  if (!world.system<EventSystem>()) world.addSystem(std::make_unique<EventSystem>(world));
}

}  // namespace eng
