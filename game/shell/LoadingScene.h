#pragma once
// The loading overlay: activated by a room's ReplaceScene, it waits, shows a progress screen,
// fills its bar in twenty steps, holds it full for a second and loads sceneToLoad (read at
// that moment, so a later ReplaceScene changes the target).
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

namespace game {

class LoadingScene : public eng::Component {
  LS_COMPONENT(LoadingScene)
 public:
  eng::Ref<eng::GameObject> LoadingScreen;
  eng::CompRef<eng::Image> Progressbar;
  std::string sceneToLoad;
  float wait = 0;

  void fields(eng::Fields& f) override;
  void start() override;

 private:
  eng::Task LoadAsynchronously();
  float myProgress = 0;
};

}  // namespace game
