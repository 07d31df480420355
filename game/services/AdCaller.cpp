#include "game/services/AdCaller.h"

#include "engine/core/World.h"
#include "engine/services/Device.h"
#include "game/services/AdManager.h"

namespace game {

eng::WorldSlot<eng::Ref<AdCaller>> AdCaller::instance;

void AdCaller::fields(eng::Fields& f) {
  f.field("timeRemaining", timeRemaining);
  f.field("timerIsRunning", timerIsRunning);
  f.op("ShowAd", [this] { ShowAd(); });
}

void AdCaller::update() {
  if (!timerIsRunning) return;
  if (timeRemaining > 0) {
    timeRemaining -= world().deltaTime();
  } else {  // may end a little below 0
    timerIsRunning = false;
    isAdReady = true;
  }
}

void AdCaller::ShowAd() {
  if (!eng::device(world()).internetReachable()) return;  // stays ready for the next call
  if (!isAdReady) return;
  startTask(wait());
}

eng::Task AdCaller::wait() {
  co_await eng::wait(0.5f);
  AdManager::instance->ShowInterstialAd();
  // Re-armed whether or not an interstitial was ready.
  timeRemaining = 30;
  timerIsRunning = true;
  isAdReady = false;
}

}  // namespace game
