#pragma once
// A room's toggles as a table: each row taps one control through the input path (the script's
// `tap`), then checks what the trace says it started and what it changed. Every room's toggle
// test is written this way:
//
//   play::Game g{"SchoolCorridorScene"};
//   g.run("frames 2");
//   using namespace play::table;
//   play::playRows(g, "SchoolCorridor", {
//       {"", {}, {image("closedoor", true), active(child("closedoor", 0), false)}},  // start state
//       {"closedoor", {"cupboardOpen"}, {image("closedoor", false), flag("wardrobedoor1open", true)}},
//       {"characterButton", {"grid", "anim gridOpen"}, {flag("gridOpen", true)}, {"wait 0.5"}},
//   });
//
// A row: the control to tap (a name, quoted for the script, or "X Y" canvas pixels; "" taps
// nothing and only checks), then everything that started in trace order — sound clips by
// name, animation states as "anim STATE" — then the checks, then script lines run after the
// tap and before the checks ("wait 0.5"). Sounds, animations and preference writes must match
// exactly: a row that lists none expects none. Checks:
//   shown(obj, b)      activeInHierarchy         active(obj, b)  activeSelf
//   image(obj, b)      the image is enabled      colour(obj, c)  the image's colour
//   flag(name, v)      the controller's field or private flag, read from `dump @Controller`
//   wrote(key, n)      a preference write of n under key
// `obj` is an object name, or child("name", i, ...) for a child by index.
#include <cctype>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "play.h"

namespace play {

namespace table {

struct Target {
  std::string name;
  std::vector<int> path;              // child indices below the named object
  Target(const char* n) : name(n) {}  // NOLINT: rows read better with plain names
  Target(std::string n, std::vector<int> p) : name(std::move(n)), path(std::move(p)) {}
  std::string describe() const {
    std::string s = name;
    for (int i : path) s += " > child " + std::to_string(i);
    return s;
  }
};
inline Target child(std::string name, int i) { return {std::move(name), {i}}; }
inline Target child(std::string name, int i, int j) { return {std::move(name), {i, j}}; }

struct Check {
  enum Kind { Shown, Active, ImageOn, Colour, Flag, Wrote } kind;
  Target target;
  json value;
  eng::Color color{};
};
inline Check shown(Target t, bool on) { return {Check::Shown, std::move(t), on}; }
inline Check active(Target t, bool on) { return {Check::Active, std::move(t), on}; }
inline Check image(Target t, bool enabled) { return {Check::ImageOn, std::move(t), enabled}; }
inline Check colour(Target t, eng::Color c) { return {Check::Colour, std::move(t), nullptr, c}; }
inline Check flag(const char* name, json v) { return {Check::Flag, name, std::move(v)}; }
inline Check wrote(const char* key, int v) { return {Check::Wrote, key, v}; }

}  // namespace table

struct Row {
  Row(std::string tap, std::vector<std::string> plays = {}, std::vector<table::Check> checks = {},
      std::vector<std::string> then = {})
      : tap(std::move(tap)), plays(std::move(plays)), checks(std::move(checks)), then(std::move(then)) {}
  std::string tap;
  std::vector<std::string> plays;
  std::vector<table::Check> checks;
  std::vector<std::string> then;
};

namespace detail {

inline eng::GameObject& find(Game& g, const table::Target& t) {
  eng::GameObject* o = &g.obj(t.name);
  for (int i : t.path) o = &o->child(i);
  return *o;
}

inline bool isPoint(const std::string& tap) { return !tap.empty() && (std::isdigit(tap[0]) || tap[0] == '-'); }

// The controller's fields and private state, as `dump` reports them.
inline json controllerDump(Game& g, const std::string& controller) {
  g.run("dump @" + controller);
  json merged = json::object();
  for (auto& e : g.take()) {
    if (e["event"] != "dump") continue;
    for (auto& b : e["behaviours"]) {
      if (b["type"] != controller) continue;
      merged.update(b["fields"]);
      if (b.contains("state")) merged.update(b["state"]);
    }
  }
  return merged;
}

}  // namespace detail

// Plays the rows in order on the room whose controller type is `controller`.
inline void playRows(Game& g, const std::string& controller, const std::vector<Row>& rows) {
  using table::Check;
  g.take();
  for (size_t n = 0; n < rows.size(); ++n) {
    const Row& r = rows[n];
    SCOPED_TRACE("row " + std::to_string(n) + ": " + (r.tap.empty() ? std::string("no tap") : "tap " + r.tap));
    if (!r.tap.empty()) g.run("tap " + (detail::isPoint(r.tap) ? r.tap : "\"" + r.tap + "\""));
    for (auto& line : r.then) g.run(line);
    std::vector<std::string> plays;
    std::vector<std::pair<std::string, int>> writes;
    for (auto& e : g.take()) {
      if (e["event"] == "sound")
        plays.push_back(e["clip"].get<std::string>());
      else if (e["event"] == "anim")
        plays.push_back("anim " + e["state"].get<std::string>());
      else if (e["event"] == "pref")
        writes.emplace_back(e["key"].get<std::string>(), e["value"].get<int>());
    }
    EXPECT_EQ(plays, r.plays);
    std::vector<std::pair<std::string, int>> wanted;
    json state;
    for (const Check& c : r.checks) {
      static const char* const kinds[] = {"shown", "active", "image", "colour", "flag", "wrote"};
      SCOPED_TRACE(std::string(kinds[c.kind]) + " " + c.target.describe());
      switch (c.kind) {
        case Check::Shown:
          EXPECT_EQ(detail::find(g, c.target).activeInHierarchy(), c.value.get<bool>());
          break;
        case Check::Active:
          EXPECT_EQ(detail::find(g, c.target).activeSelf(), c.value.get<bool>());
          break;
        case Check::ImageOn:
          EXPECT_EQ(detail::find(g, c.target).req<eng::Image>().enabled(), c.value.get<bool>());
          break;
        case Check::Colour:
          EXPECT_EQ(detail::find(g, c.target).req<eng::Image>().color(), c.color);
          break;
        case Check::Flag:
          if (state.is_null()) state = detail::controllerDump(g, controller);
          EXPECT_EQ(state.value(c.target.name, json()), c.value);
          break;
        case Check::Wrote:
          wanted.emplace_back(c.target.name, c.value.get<int>());
          break;
      }
    }
    EXPECT_EQ(writes, wanted);
  }
}

}  // namespace play
