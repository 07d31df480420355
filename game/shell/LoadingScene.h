#pragma once
// The loading overlay: activated by a room's ReplaceScene, it waits, shows a progress screen,
// fills its bar in twenty steps, holds it full for a second and loads sceneToLoad (read at
// that moment, so a later ReplaceScene changes the target). When the target cannot be loaded
// the room stays: the overlay goes away with a short "oops", `onLoadFailed` lets the room undo
// what led there (the door closes again), and the next ReplaceScene tries afresh.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Assets.h"
#include "engine/ui/Image.h"

namespace game {

class LoadingScene : public eng::Component {
  LS_COMPONENT(LoadingScene)
 public:
  eng::Ref<eng::GameObject> LoadingScreen;
  eng::CompRef<eng::Image> Progressbar;
  std::string sceneToLoad;
  float wait = 0;
  eng::AudioClip oops;  // played when the target cannot be loaded
  std::function<void()> onLoadFailed;

  void fields(eng::Fields& f) override;
  void start() override;
  void onEnable() override;

 private:
  eng::Task LoadAsynchronously();
  void loadFailed();
  float myProgress = 0;
  bool again_ = false;  // a load failed: the next activation runs the sequence afresh
};

}  // namespace game
