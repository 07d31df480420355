// Every way out of every shipped scene, found by its binding rather than listed by hand: the
// control is tapped (after the door it sits behind has been opened) and the scene it names
// must follow through the loading overlay within the overlay's time and three seconds more.
// The ways out that the game's code takes at once come from the scenes' declaration
// (game::scenePlays()), as no binding shows them.
#include <functional>

#include "engine/core/SceneData.h"
#include "engine/ui/Button.h"
#include "game/Game.h"
#include "game/shell/PlainRoom.h"
#include "game/shell/LoadingScene.h"
#include "play.h"

namespace {

using nlohmann::json;

struct Exit {
  std::string scene;
  std::vector<size_t> where;  // child indices from the scene's roots down to the control
  std::string control, target;
};

void walk(eng::GameObject& o, std::vector<size_t>& at, const std::function<void(eng::GameObject&)>& fn) {
  fn(o);
  for (size_t i = 0; i < o.children().size(); ++i) {
    at.push_back(i);
    walk(o.child(static_cast<int>(i)), at, fn);
    at.pop_back();
  }
}

eng::GameObject& objectAt(eng::World& w, const std::vector<size_t>& where) {
  eng::GameObject* o = w.scenes().back()->roots().at(where[0]).get();
  for (size_t i = 1; i < where.size(); ++i) o = &o->child(static_cast<int>(where[i]));
  return *o;
}

// The controls of a scene bound to an operation that takes a scene name, with the name.
std::vector<Exit> boundExits(const std::string& scene) {
  play::Game g(scene);
  std::vector<std::string> ops = game::sceneRules().sceneOps;
  std::vector<Exit> out;
  auto& roots = g.world().scenes().back()->roots();
  for (size_t r = 0; r < roots.size(); ++r) {
    std::vector<size_t> at{r};
    walk(*roots[r], at, [&](eng::GameObject& o) {
      auto* b = o.get<eng::Button>();
      if (!b) return;
      for (auto& binding : b->onClick())
        if (std::find(ops.begin(), ops.end(), binding.value("op", "")) != ops.end())
          out.push_back({scene, at, o.name, binding.value("arg", "")});
    });
  }
  return out;
}

void walkAll(eng::GameObject& o, const std::function<void(eng::GameObject&)>& fn) {
  fn(o);
  for (auto* c : o.children()) walkAll(*c, fn);
}

void tapAt(play::Game& g, eng::GameObject& o) {
  eng::Vec2 p = eng::worldToScreen(o.position().xy());
  g.run("tap " + std::to_string(p.x) + " " + std::to_string(p.y));
}

// The ways out a scene's code takes: its declaration's, or for a room played by PlainRoom
// (declared by no line of code) its way back, as its scene names it.
std::vector<game::CodeExit> codeExitsOf(const std::string& scene) {
  for (const game::ScenePlay& s : game::scenePlays())
    if (s.scene == scene) return s.codeExits;
  play::Game g(scene);
  if (auto* plain = g.world().findComponent<game::PlainRoom>()) return {{"corridorButton", plain->wayBack}};
  return {};
}

// Opens what the control sits behind: taps its nearest showing ancestor that takes clicks.
bool reach(play::Game& g, eng::GameObject& control) {
  for (int tries = 0; tries < 3 && !control.activeInHierarchy(); ++tries) {
    eng::GameObject* door = control.parent();
    while (door && !(door->activeInHierarchy() && door->get<eng::Button>())) door = door->parent();
    if (!door) return false;
    tapAt(g, *door);
    g.run("frames 2");
  }
  return control.activeInHierarchy();
}

TEST(Exits, EveryBoundExitLeadsThroughTheOverlayToItsScene) {
  std::vector<Exit> exits;
  std::vector<std::string> scenes;
  {
    play::Game g;
    for (auto& e : g.world().catalogue()) scenes.push_back(e.name);
  }
  for (auto& s : scenes)
    for (auto& e : boundExits(s)) exits.push_back(e);
  // The corridor's three doors and its stairs, and each plain room's way back at least.
  EXPECT_GE(exits.size(), 10u);
  for (auto& e : exits) {
    SCOPED_TRACE(e.scene + ": " + e.control + " -> " + e.target);
    EXPECT_NE(e.target, e.scene);
    play::Game g(e.scene);
    g.run("frames 2");
    eng::GameObject& control = objectAt(g.world(), e.where);
    ASSERT_TRUE(reach(g, control)) << "nothing opens the way to it";
    tapAt(g, control);
    auto* overlay = g.world().findComponent<game::LoadingScene>();
    ASSERT_NE(overlay, nullptr) << "the tap started no loading overlay";
    // The overlay waits, fills its bar for a second and holds it a second.
    double limit = g.world().time() + overlay->wait + 2 + 3;
    while (g.scene() == e.scene && g.world().time() < limit) g.run("frames 1");
    EXPECT_EQ(g.scene(), e.target);
  }
}

// The ways out the code takes at once, as the scenes' declaration (or a plain room's scene)
// lists them: the control
// (once it shows, after tapping what shows it) loads its scene within two frames.
TEST(Exits, EveryCodeExitLeadsOnAtOnce) {
  std::vector<std::string> scenes;
  {
    play::Game g;
    for (auto& e : g.world().catalogue()) scenes.push_back(e.name);
  }
  for (const std::string& scene : scenes)
    for (const game::CodeExit& c : codeExitsOf(scene)) {
      if (c.control.empty()) continue;  // the back key
      SCOPED_TRACE(scene + ": " + c.control + " -> " + c.scene);
      play::Game g(scene);
      g.run("frames 2");
      if (!c.shownBy.empty()) g.run({"tap " + c.shownBy, "wait 1"});
      // The menu shows its play button after its opening.
      for (int i = 0; i < 300 && !g.world().find(c.control); ++i) g.run("frames 1");
      ASSERT_NE(g.world().find(c.control), nullptr) << "the control never shows";
      g.run({"tap " + c.control, "frames 2"});
      EXPECT_EQ(g.scene(), c.scene);
    }
}

// The declaration and the catalogue agree: every catalogued scene is declared, and its file
// holds the controller declared for it.
TEST(Exits, EveryCatalogueSceneIsDeclaredWithItsController) {
  std::vector<std::string> catalogued;
  {
    play::Game g;
    for (auto& e : g.world().catalogue()) catalogued.push_back(e.name);
  }
  for (const std::string& scene : catalogued) {
    SCOPED_TRACE(scene);
    auto s = std::find_if(game::scenePlays().begin(), game::scenePlays().end(),
                          [&](const game::ScenePlay& p) { return p.scene == scene; });
    play::Game g(scene);
    if (s == game::scenePlays().end()) {
      // A room of templates only is played by PlainRoom without a line of code.
      EXPECT_NE(g.world().findComponent<game::PlainRoom>(), nullptr)
          << "not declared in game/Game.cpp, nor a PlainRoom";
      continue;
    }
    bool found = false;
    for (auto& r : g.world().scenes().back()->roots())
      walkAll(*r, [&](eng::GameObject& o) {
        for (auto& c : o.components()) found = found || s->controller == c->typeName();
      });
    EXPECT_TRUE(found) << "no " << s->controller << " in the scene";
  }
  for (const game::ScenePlay& s : game::scenePlays())
    EXPECT_NE(std::find(catalogued.begin(), catalogued.end(), s.scene), catalogued.end())
        << s.scene << " is declared but not in the catalogue";
}

// Every scene can be left: through a binding, or by the code's own way out.
TEST(Exits, NoSceneIsADeadEnd) {
  play::Game g;
  for (auto& e : g.world().catalogue()) {
    bool byCode = !codeExitsOf(e.name).empty();
    EXPECT_TRUE(byCode || !boundExits(e.name).empty()) << e.name << " has no way out";
  }
}

}  // namespace
