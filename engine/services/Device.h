#pragma once
// Device services: open a link, quit, internet reachability and the running platform.
// One per World; reach it with eng::device(world).
//
// Links handed to the desktop go to `xdg-open` by direct exec (posix_spawnp) with the URL as
// one argument: no shell ever sees it. In a browser they go to the page (platform/Web.h).
// Headless runs (tests, scripts) only trace them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class World;

enum class Platform { Desktop, Android };

class DeviceServices {
 public:
  // Starts a program: file looked up on PATH, argv[0] included. Returns 0, or an errno value.
  using Spawner = std::function<int(const std::string& file, const std::vector<std::string>& argv)>;

  DeviceServices(World& world, bool headless);
  ~DeviceServices();
  DeviceServices(const DeviceServices&) = delete;
  DeviceServices& operator=(const DeviceServices&) = delete;

  // Accepts https:, http: and store links (market://details?id=…, also market://search?q=…
  // and market://dev?id=…). An accepted link is traced ("url") and, unless headless, handed
  // to the desktop opener; anything else is refused with an error log line. True if accepted.
  bool openUrl(const std::string& url);
  // Why a URL would be refused; empty when it is acceptable.
  static std::string refusalReason(const std::string& url);

  // Traces "quit" and raises the flag the program loop reads.
  void quit();
  bool quitRequested() const { return quitRequested_; }

  // On the desktop: whether a default route over an interface that is up exists (read from
  // /proc, no traffic). Headless runs report reachable unless overridden, so runs repeat.
  bool internetReachable() const;
  void setReachabilityOverride(bool reachable) { override_ = reachable; }
  void clearReachabilityOverride() { override_.reset(); }

  Platform platform() const { return platform_; }
  // Lets tests run the Android code paths against the fake runtime.
  void setPlatform(Platform p) { platform_ = p; }

  bool headless() const { return headless_; }
  void setHeadless(bool on) { headless_ = on; }
  // Replaces the default posix_spawnp opener (tests).
  void setSpawner(Spawner s);
  // The opener used unless replaced: posix_spawnp, no shell, the child reaped later.
  int spawnDirect(const std::string& file, const std::vector<std::string>& argv);

  // Collects finished openers so none is left a zombie (called each frame).
  void reapChildren();
  size_t runningChildren() const { return children_.size(); }

 private:
  World& world_;
  bool headless_;
  bool quitRequested_ = false;
  std::optional<bool> override_;
  Platform platform_ = Platform::Desktop;
  Spawner spawner_;
  std::vector<int> children_;
};

// The world's device services; registers the engine services (headless) on first use when
// the program has not.
DeviceServices& device(World& world);
// The desktop check behind internetReachable(), on /proc/net/route and ipv6_route texts.
bool hasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes);

}  // namespace eng
