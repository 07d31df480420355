#pragma once
// Paces interstitials. The loading overlay calls AdCaller::instance->ShowAd() each time it
// starts loading a scene; an interstitial follows half a second later only when the
// countdown has run out and the device is online, and the countdown then starts again at
// 30 seconds. The first countdown comes from scene data (scenes/templates/adPacer.json
// places a pacer that waits 30 seconds, so no interstitial comes in a room's first 30 s).
#include "engine/core/Component.h"
#include "engine/core/Slots.h"

namespace game {

class AdCaller : public eng::Component {
  LS_COMPONENT(AdCaller)
 public:
  static eng::WorldSlot<eng::Ref<AdCaller>> instance;  // the pacer that started last
  float timeRemaining = 0;                             // game seconds until an interstitial may be shown
  bool timerIsRunning = false;

  void fields(eng::Fields& f) override;
  void start() override { instance = this; }
  void update() override;
  void ShowAd();  // returns at once
  bool adReady() const { return isAdReady; }

 private:
  eng::Task wait();
  bool isAdReady = false;
};

}  // namespace game
