#pragma once
// Internal: the one System that owns the engine services of a world and steps them at the
// end of each frame.
#include <memory>

#include "engine/core/World.h"
#include "engine/services/Ads.h"
#include "engine/services/AndroidBridge.h"
#include "engine/services/Consent.h"
#include "engine/services/Device.h"
#include "engine/services/ParentalGate.h"

namespace eng::services {

class ToastOverlay;

class ServicesHost : public System {
 public:
  ServicesHost(World& world, bool headless);
  ~ServicesHost() override;
  void afterUpdate() override;

  World& world;
  DeviceServices device;
  std::shared_ptr<ads::AdNetwork> ads;
  std::shared_ptr<consent::ConsentService> consent;
  std::unique_ptr<ParentalGate> gate;
  std::unique_ptr<ToastOverlay> toasts;
  std::unique_ptr<android::AndroidRuntime> android;  // last: its UI thread stops first
};

// The world's host, registered (headless) when missing.
ServicesHost& host(World& world);

}  // namespace eng::services
