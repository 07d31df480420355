#include "game/shell/LoadingScene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/media/AudioSource.h"
#include "game/audio/SoundManager.h"
#include "game/services/AdCaller.h"

namespace game {

void LoadingScene::fields(eng::Fields& f) {
  f.field("LoadingScreen", LoadingScreen);
  f.field("Progressbar", Progressbar);
  f.field("sceneToLoad", sceneToLoad);
  f.field("wait", wait);
  f.field("oops", oops);
}

// Runs once, at the overlay's first activation.
void LoadingScene::start() {
  startTask(LoadAsynchronously());
  AdCaller::instance->ShowAd();  // neither waits for the other
}

void LoadingScene::onEnable() {
  if (!again_) return;  // the first activation's sequence is start()'s
  again_ = false;
  startTask(LoadAsynchronously());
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
  // A loaded scene ends this room and this continuation with it; still running a moment later
  // means the scene could not be loaded (the world has logged why).
  co_await eng::wait(0.1f);
  loadFailed();
}

void LoadingScene::loadFailed() {
  eng::log::error("could not open \"" + sceneToLoad + "\"; staying in \"" + world().activeSceneName() + "\"");
  myProgress = 0;
  Progressbar->setFillAmount(0);
  LoadingScreen->setActive(false);
  again_ = true;
  // On the sound manager's source, which outlives this overlay switching off.
  if (oops) SoundManager::instance().gameObject().req<eng::AudioSource>().playOneShot(oops);
  if (onLoadFailed) onLoadFailed();
  gameObject().setActive(false);
}

}  // namespace game
