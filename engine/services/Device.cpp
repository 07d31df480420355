/*
 * Vets links and hands accepted ones to a browser page or a child process, keeps track of those
 * processes, and works out whether a default network route exists. openUrl runs refusalReason
 * first, so a refused link reaches neither the trace nor the opener. spawnDirect notes each child
 * it starts in children_ without waiting for it, so reapChildren has to be called again and again
 * to collect them. internetReachable passes two /proc tables to hasDefaultRoute, which works on
 * their text alone.
 */
#include "engine/services/Device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Web.h"
#include "engine/services/ServicesHost.h"

extern char** environ;

namespace eng {
namespace {

constexpr size_t kMaxUrl = 2048;

// The prefix must be given in lower case, because only s is lowered: "HTTPS:" matches "https:".
// The cast is needed since std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Store package names: letters, digits, '_' and '.'.
bool isPackageName(const std::string& s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

std::string readFile(const char* path) {
  std::ifstream in(path);
  // An unreadable file counts as empty text, which hasDefaultRoute takes as a table without
  // routes.
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string DeviceServices::refusalReason(const std::string& url) {
  if (url.empty()) return "empty link";
  if (url.size() > kMaxUrl) return "link longer than " + std::to_string(kMaxUrl) + " characters";
  // Read as unsigned, bytes from 0x80 up do not compare as negative, so UTF-8 text is not taken
  // for control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return "blank or control character in the link";
  if (startsWithNoCase(url, "https://") || startsWithNoCase(url, "http://")) {
    size_t host = url.find("//") + 2;
    size_t end = url.find_first_of("/?#", host);
    std::string authority = url.substr(host, end == std::string::npos ? std::string::npos : end - host);
    if (authority.empty()) return "no host in the link";
    return "";
  }
  if (startsWithNoCase(url, "market:")) {
    for (const char* form : {"market://details?id=", "market://dev?id=", "market://search?q="}) {
      if (!startsWithNoCase(url, form)) continue;
      std::string rest = url.substr(std::strlen(form));
      if (rest.empty()) return "store link without a value";
      if (std::strcmp(form, "market://details?id=") == 0) {
        // Only the part before the first '&' has to be a package name: "a.b&c=1" is checked as
        // "a.b". Without an '&', find returns npos and substr keeps it all.
        std::string id = rest.substr(0, rest.find('&'));
        if (!isPackageName(id)) return "store link with a malformed package name";
      }
      return "";
    }
    return "store links must be market://details?id=…";
  }
  return "only https:, http: and market: links are opened";
}

DeviceServices::DeviceServices(World& world, bool headless) : world_(world), headless_(headless) {}

DeviceServices::~DeviceServices() { reapChildren(); }

bool DeviceServices::openUrl(const std::string& url) {
  std::string why = refusalReason(url);
  if (!why.empty()) {
    // Show the refused text safely: control characters would garble the log.
    std::string shown;
    for (unsigned char c : url.substr(0, 200)) shown += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    log::error("Refused to open \"" + shown + "\": " + why);
    return false;
  }
  // Traced before the headless return, so runs that open nothing still record the link.
  world_.trace("url", {{"url", url}});
  if (headless_) return true;
#ifdef __EMSCRIPTEN__
  web::openLink(url);
  return true;
#endif
  std::vector<std::string> argv{"xdg-open", url};
  int err = spawner_ ? spawner_("xdg-open", argv) : spawnDirect("xdg-open", argv);
  // A failed start is only logged; the result stays true because it says the link was accepted,
  // not that it opened.
  if (err != 0) log::error("Could not start xdg-open for " + url + ": " + std::strerror(err));
  return true;
}

void DeviceServices::setSpawner(Spawner s) { spawner_ = std::move(s); }

int DeviceServices::spawnDirect(const std::string& file, const std::vector<std::string>& argv) {
  // These pointers borrow the strings in argv, which outlive the call, and the list must end in a
  // null pointer.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, file.c_str(), nullptr, nullptr, args.data(), environ);
  if (err == 0) children_.push_back(pid);
  return err;
}

void DeviceServices::reapChildren() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](int pid) {
                                   int status = 0;
                                   // WNOHANG makes waitpid return 0 for a child still running,
                                   // which stays listed. ECHILD means there is no such child left
                                   // to collect, so that entry goes as well.
                                   pid_t r = waitpid(pid, &status, WNOHANG);
                                   return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  children_.end());
}

void DeviceServices::quit() {
  world_.trace("quit", nlohmann::json::object());
  quitRequested_ = true;
}

bool hasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes) {
  constexpr unsigned long kUp = 0x1, kReject = 0x200;
  std::istringstream v4(ipv4Routes);
  std::string line;
  std::getline(v4, line);  // header
  while (std::getline(v4, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags;
    if (!(f >> iface >> dest >> gateway >> flags)) continue;
    unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    // An all-zero destination is the default route. Flags are hexadecimal: 0003 has the up bit 0x1
    // and lacks the reject bit 0x200, so it counts, while 0201 is up but rejecting and does not.
    if (dest == "00000000" && (fl & kUp) && !(fl & kReject) && iface != "lo") return true;
  }
  std::istringstream v6(ipv6Routes);
  while (std::getline(v6, line)) {
    // dest destlen src srclen nexthop metric refcnt use flags iface
    std::istringstream f(line);
    std::string dest, len, src, srclen, hop, metric, ref, use, flags, iface;
    if (!(f >> dest >> len >> src >> srclen >> hop >> metric >> ref >> use >> flags >> iface)) continue;
    unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
    if (dest == std::string(32, '0') && len == "00" && (fl & kUp) && !(fl & kReject) && iface != "lo") return true;
  }
  return false;
}

bool DeviceServices::internetReachable() const {
  // The override comes first so that it also wins in headless runs.
  if (override_) return *override_;
  if (headless_) return true;
#ifdef __EMSCRIPTEN__
  return web::online();
#endif
  return hasDefaultRoute(readFile("/proc/net/route"), readFile("/proc/net/ipv6_route"));
}

DeviceServices& device(World& world) { return services::host(world).device; }

}  // namespace eng
