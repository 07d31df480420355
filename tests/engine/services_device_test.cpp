// Device services: which links are handed to the desktop and how (one argument, no shell),
// quit, reachability and its overrides.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/services/Device.h"
#include "services_fixture.h"

namespace {

// Links are checked through two records: spawned holds what would have been started, and the trace
// and logs of the base fixture hold what was reported.
class DeviceTest : public svc_test::ServicesWorld {
 protected:
  // One request to start a program. As in exec, argv begins with the program's name, so a link is
  // its second element.
  struct Spawned {
    std::string file;
    std::vector<std::string> argv;
  };
  // A windowed (not headless) device whose opener only records what it was asked to start.
  eng::DeviceServices& windowed() {
    // The test world is headless, and a headless device starts nothing. Both settings are needed:
    // the first lets openUrl reach the opener, the second keeps it from starting a real program on
    // the desktop. The recorder returns 0, which stands for a successful start.
    auto& d = eng::device(world);
    d.setHeadless(false);
    d.setSpawner([this](const std::string& file, const std::vector<std::string>& argv) {
      spawned.push_back({file, argv});
      return 0;
    });
    return d;
  }
  std::vector<Spawned> spawned;
};

// The rows cover the scheme in either case, a missing host, blanks and line breaks, and the form
// of store links. A character can be fine in one place and refused in another: ";" passes in a web
// link but not in a store id.
TEST_F(DeviceTest, AcceptsWebAndStoreLinksAndRefusesTheRest) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"https://example.org/little-school", true},
      {"HTTPS://example.org", true},
      {"http://example.org/a?b=c#d", true},
      {"market://details?id=org.example.littleschool", true},
      {"market://details?id=org.example.app&referrer=menu", true},
      {"market://search?q=pub:Example", true},
      {"https://example.org/a;b|c&d$(touch${IFS}x)`id`>out", true},  // odd but harmless: one argument
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org/file", false},
      {"intent://scan#Intent;end", false},
      {"market://details?id=", false},
      {"market://details?id=org.example;rm", false},
      {"market://launch?id=org.example", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nsecond line", false},
      {"", false},
      {"-n https://example.org", false},
      {"example.org", false},
  };
  auto& d = windowed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The rows share one device, and the counts below are meant for a single link.
    spawned.clear();
    trace.clear();
    logs.clear();
    EXPECT_EQ(d.openUrl(c.url), c.accepted);
    // The static check must agree with openUrl: an empty reason means the link is accepted.
    EXPECT_EQ(eng::DeviceServices::refusalReason(c.url).empty(), c.accepted);
    if (c.accepted) {
      ASSERT_EQ(spawned.size(), 1u);
      EXPECT_EQ(spawned[0].file, "xdg-open");
      // The link has to arrive whole as one element, even when it holds characters that mean
      // something to a shell.
      EXPECT_EQ(spawned[0].argv, (std::vector<std::string>{"xdg-open", c.url}));
      ASSERT_EQ(trace.events.size(), 1u);
      EXPECT_EQ(trace.events[0].first, "url");
      EXPECT_EQ(trace.events[0].second.at("url"), c.url);
      EXPECT_TRUE(logs.empty());
    } else {
      EXPECT_TRUE(spawned.empty());
      EXPECT_TRUE(trace.events.empty());
      ASSERT_EQ(logs.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      // The "E " is added by the fixture to lines of level Error.
      EXPECT_EQ(logs[0].rfind("E Refused to open", 0), 0u) << logs[0];
    }
  }
  // The link has a valid form and is 3020 characters long (20 and 3000), so its length is the
  // reason left to refuse it.
  EXPECT_FALSE(d.openUrl("https://example.org/" + std::string(3000, 'a'))) << "overlong links are refused";
}

// A headless device still accepts the link and traces it, so a test can see what would have been
// opened. The recording opener must stay unused.
TEST_F(DeviceTest, HeadlessRunsOnlyTraceLinks) {
  auto& d = eng::device(world);
  ASSERT_TRUE(d.headless());
  d.setSpawner([this](const std::string& f, const std::vector<std::string>& a) {
    spawned.push_back({f, a});
    return 0;
  });
  EXPECT_TRUE(d.openUrl("https://example.org"));
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(trace.events.size(), 1u);
}

// The real opener runs a program by exec with the link as one argument: a shell would have
// run the command hidden in it and split it at the blanks.
TEST_F(DeviceTest, DirectSpawnPassesOneArgumentWithoutAShell) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("ls-device-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path out = dir / "args.txt", marker = dir / "marker";
  fs::path script = dir / "record-args";
  {
    // The script writes each argument on a line of its own, so a link split at its blanks would
    // show as several lines. The block closes the file before it is run.
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
  }
  // The script is started by exec, which needs the execute permission.
  fs::permissions(script, fs::perms::owner_all);
  // The link hides the same command in two ways, as a substitution and after a semicolon. A shell
  // running either would create the marker file.
  std::string url = "https://example.org/?q=$(touch " + marker.string() + ");touch " + marker.string();
  auto& d = eng::device(world);
  ASSERT_EQ(d.spawnDirect(script.string(), {"record-args", url}), 0);
  // The spawn returns before the child has ended, so the child is polled for: at most 1000 rounds
  // of 5 ms, about five seconds.
  for (int i = 0; i < 1000 && d.runningChildren() > 0; ++i) {
    d.reapChildren();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The output is complete only once the child is gone, so it is not read before that.
  ASSERT_EQ(d.runningChildren(), 0u);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines, std::vector<std::string>{url});
  EXPECT_FALSE(fs::exists(marker));
  // A program that cannot be found must show in the return value, not just in a child that fails
  // later.
  EXPECT_NE(d.spawnDirect("no-such-program-little-school", {"no-such-program-little-school"}), 0);
  fs::remove_all(dir);
}

// Quitting does not end the process here: it raises a flag that can be read afterwards and leaves
// a trace event.
TEST_F(DeviceTest, QuitTracesAndRaisesTheFlag) {
  auto& d = eng::device(world);
  EXPECT_FALSE(d.quitRequested());
  d.quit();
  EXPECT_TRUE(d.quitRequested());
  EXPECT_EQ(trace.events.at(0).first, "quit");
  EXPECT_EQ(d.platform(), eng::Platform::Desktop);
}

TEST_F(DeviceTest, ReachabilityOverridesAndTheRouteCheck) {
  auto& d = eng::device(world);
  EXPECT_TRUE(d.internetReachable()) << "headless runs start online";
  // The override wins in both directions, whatever the device would find by itself.
  d.setReachabilityOverride(false);
  EXPECT_FALSE(d.internetReachable());
  d.setReachabilityOverride(true);
  EXPECT_TRUE(d.internetReachable());

  const std::string v4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
  const std::string v4Default = v4Header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n";
  // A route to one network: destination and mask are not zero, so the interface being up is not
  // enough.
  const std::string v4LocalOnly = v4Header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n";
  // Differs from v4Default in the flags alone, 0002 instead of 0003. The lowest bit is missing,
  // and the route must not count.
  const std::string v4Down = v4Header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\n";
  // The parentheses matter: with braces this would be a string of two characters instead of 32
  // zeros.
  const std::string zero32(32, '0');
  const std::string v6Default =
      zero32 + " 00 " + zero32 + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
  // Destination and prefix length are zero here as in v6Default, yet the entry on lo must not
  // count as a way out.
  const std::string v6LoReject =
      zero32 + " 00 " + zero32 + " 00 " + zero32 + " ffffffff 00000001 00000000 00200200 lo\n";
  EXPECT_TRUE(eng::hasDefaultRoute(v4Default, ""));
  EXPECT_FALSE(eng::hasDefaultRoute(v4LocalOnly, ""));
  EXPECT_FALSE(eng::hasDefaultRoute(v4Down, ""));
  // The first argument is the IPv4 table and the second the IPv6 one; a default route in either is
  // enough.
  EXPECT_TRUE(eng::hasDefaultRoute(v4LocalOnly, v6Default));
  EXPECT_FALSE(eng::hasDefaultRoute(v4LocalOnly, v6LoReject));
  EXPECT_FALSE(eng::hasDefaultRoute("", ""));
}

}  // namespace
