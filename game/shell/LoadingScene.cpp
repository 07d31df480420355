#include "game/shell/LoadingScene.h"

#include "engine/core/World.h"
#include "game/services/AdCaller.h"

namespace game {

void LoadingScene::fields(eng::Fields& f) {
  f.field("LoadingScreen", LoadingScreen);
  f.field("Progressbar", Progressbar);
  f.field("sceneToLoad", sceneToLoad);
  f.field("wait", wait);
}

// Runs once, at the overlay's first activation.
void LoadingScene::start() {
  startTask(LoadAsynchronously());
  AdCaller::instance->ShowAd();  // neither waits for the other
}

eng::Task LoadingScene::LoadAsynchronously() {
  co_await eng::wait(wait);
  LoadingScreen->setActive(true);
  // Single precision from 0: the twentieth step gives 1.0000001, so exactly 20 steps.
  while (myProgress < 1.0f) {
    myProgress += 0.05f;
    Progressbar->setFillAmount(myProgress);
    co_await eng::wait(0.05f);
  }
  co_await eng::wait(1.f);
  world().loadScene(sceneToLoad);
}

}  // namespace game
