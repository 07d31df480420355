#include "engine/services/Services.h"

#include <nlohmann/json.hpp>

#include "engine/services/ServicesHost.h"
#include "engine/services/ToastOverlay.h"

namespace eng {
namespace services {

#ifdef __ANDROID__
std::unique_ptr<android::AndroidRuntime> makeJniRuntime();
#endif

ServicesHost::ServicesHost(World& w, bool headless)
    : world(w),
      device(w, headless),
      ads(std::make_shared<ads::AdNetwork>(w)),
      consent(std::make_shared<consent::ConsentService>(w)),
      gate(std::make_unique<ParentalGate>(w)),
      toasts(std::make_unique<ToastOverlay>(w)) {
#ifdef __ANDROID__
  android = makeJniRuntime();
#else
  // The fake shows toasts from its UI thread; the bubble itself is main-thread work.
  ToastOverlay* t = toasts.get();
  World* wp = &w;
  android = std::make_unique<android::FakeAndroidRuntime>(
      [wp, t](const std::string& text, float seconds) { wp->post([t, text, seconds] { t->enqueue(text, seconds); }); });
#endif
  w.addOverlay(toasts.get());
}

ServicesHost::~ServicesHost() {
  android.reset();  // the UI thread must not post once the overlay is gone
  world.removeOverlay(toasts.get());
}

void ServicesHost::afterUpdate() {
  device.reapChildren();
  ads->afterUpdate();
  consent->afterUpdate();
  // Whatever the UI thread was given this frame is done before the frame's posted work runs,
  // so a toast appears on the same frame in every run.
  if (auto* fake = dynamic_cast<android::FakeAndroidRuntime*>(android.get())) fake->waitIdle();
  toasts->tick();
}

ServicesHost& host(World& world) {
  if (auto* h = world.system<ServicesHost>()) return *h;
  return world.addSystem(std::make_unique<ServicesHost>(world, true));
}

}  // namespace services

void registerServices(World& world, bool headless) {
  if (auto* h = world.system<services::ServicesHost>()) {
    h->device.setHeadless(headless);
    return;
  }
  world.addSystem(std::make_unique<services::ServicesHost>(world, headless));
}

}  // namespace eng
