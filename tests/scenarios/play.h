#pragma once
// Plays the real game in-process from the real scene files, through the same input path a
// finger uses, and reads back what the trace says happened.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/Consent.h"
#include "game/actors/CostumeController.h"

namespace play {

using nlohmann::json;

class Game {
 public:
  // The device is an ordinary phone outside the European Economic Area unless the setup says
  // otherwise, so the consent form for grown-ups does not cover the menu. An empty prefsPath
  // keeps the preference store in memory. The texts are English whatever the machine's
  // language, unless a test asks for another ("" takes the environment's).
  explicit Game(const std::string& firstScene = "", uint64_t seed = 5, const std::string& dataDir = LS_SOURCE_DATA_DIR,
                const app::Session::Setup& setup = {}, const std::string& prefsPath = "",
                const std::string& language = "en") {
    eng::log::setEcho(false);
    app::Options o;
    o.mode = app::Mode::Script;
    o.dataDir = dataDir;
    o.seed = seed;
    o.prefsPath = prefsPath;
    o.language = language;
    auto phone = [setup](eng::World& w) {
      eng::consent::consentService(w).settings().simulatorIsTestDevice = false;
      if (setup) setup(w);
    };
    session_ = std::make_unique<app::Session>(o, true, phone);
    session_->setTraceOutput(&trace_);
    if (!firstScene.empty()) {
      world().loadSceneNow(firstScene);
    }
  }
  ~Game() { eng::log::setEcho(true); }

  eng::World& world() { return session_->world(); }
  app::Session& session() { return *session_; }
  // One script line, as AUTOMATION.md writes it ("tap playButton", "wait 1", …).
  void run(const std::string& line) { session_->runLine(line); }
  void run(std::initializer_list<std::string> lines) {
    for (auto& l : lines) run(l);
  }
  eng::GameObject& obj(const std::string& name) {
    eng::GameObject* o = session_->resolve(name, true);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  template <class T>
  T& comp(const std::string& name) {
    return obj(name).req<T>();
  }

  // Trace events since the last call of take().
  std::vector<json> take() {
    std::vector<json> out;
    std::string line;
    std::istringstream in(trace_.str().substr(read_));
    read_ = trace_.str().size();
    while (std::getline(in, line))
      if (!line.empty()) out.push_back(json::parse(line));
    return out;
  }
  // The clips started since the last take(), in order.
  std::vector<std::string> sounds() { return field("sound", "clip"); }
  std::vector<std::string> field(const std::string& event, const std::string& key) {
    std::vector<std::string> out;
    for (auto& e : take())
      if (e["event"] == event) out.push_back(e[key].get<std::string>());
    return out;
  }
  std::string scene() { return world().activeSceneName(); }
  int pref(const std::string& key) { return world().prefs().getInt(key); }
  // A finger presses on the object's picture and moves through the world points, `steps`
  // moves a leg, then lets go.
  void dragVia(eng::GameObject& what, const std::vector<eng::Vec2>& points, int steps = 10) {
    holdVia(what, points, steps);
    run("release");
  }
  // The same, and the finger stays down.
  void holdVia(eng::GameObject& what, const std::vector<eng::Vec2>& points, int steps = 10) {
    eng::Vec2 press = app::pressPoint(what);
    eng::Vec2 at = what.position().xy();  // a child is held by her feet: the first move brings them here
    run("press " + std::to_string(press.x) + " " + std::to_string(press.y));
    for (eng::Vec2 to : points) {
      for (int i = 1; i <= steps; ++i) run("move " + px(at + (to - at) * (static_cast<float>(i) / steps)));
      at = to;
    }
  }
  // A world point as the canvas pixels a script line takes.
  static std::string px(eng::Vec2 world) {
    eng::Vec2 s = eng::worldToScreen(world);
    return std::to_string(s.x) + " " + std::to_string(s.y);
  }

 private:
  std::ostringstream trace_;
  size_t read_ = 0;
  std::unique_ptr<app::Session> session_;
};

using Sounds = std::vector<std::string>;

// The scenes of the catalogue in its order, for the tests that run over every room.
inline std::vector<std::string> catalogueScenes() {
  std::ifstream in(std::string(LS_SOURCE_DATA_DIR) + "/scenes/catalogue.json");
  auto j = json::parse(in);
  std::vector<std::string> out;
  for (auto& e : j["scenes"]) out.push_back(e["name"]);
  return out;
}

// A small room of objects from a fixture file laid over what the game has loaded, ready to be
// played (two frames in, the trace read); its objects are reached by their ids.
struct Fixture {
  Game& g;
  eng::Scene* fx;
  Fixture(Game& game, const std::string& file) : g(game), fx(&game.world().addSceneFromFile(file)) {
    g.run("frames 2");
    g.take();
  }
  eng::GameObject& o(const std::string& id) {
    eng::GameObject* p = fx->findById(id);
    if (!p) throw std::runtime_error("no fixture object " + id);
    return *p;
  }
};

}  // namespace play
