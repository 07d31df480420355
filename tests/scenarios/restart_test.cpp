// The script fuzzer plays every input in one game brought back to its menu by a copy of the
// menu as built once: each room copied that way must be the room its file builds, and the menu
// a restart gives the one loading its file gives, playing as that one does.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/core/SceneData.h"
#include "engine/ui/Button.h"
#include "play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json activeScene(eng::World& w) {
  for (auto& s : w.scenes())
    if (s->name() == w.activeSceneName()) return eng::describeScene(*s);
  return json();
}

// The first object that differs, so that a failure reads as one object and not two rooms.
void expectSameRoom(const json& built, const json& copied) {
  ASSERT_TRUE(built.is_array() && copied.is_array());
  for (size_t i = 0; i < std::min(built.size(), copied.size()); ++i)
    if (built[i] != copied[i]) {
      ADD_FAILURE() << "object " << i << " differs\n  built:  " << built[i].dump()
                    << "\n  copied: " << copied[i].dump();
      return;
    }
  EXPECT_EQ(built.size(), copied.size()) << "objects built and copied";
}

// Each bound button operation of the active scene runs on an object of a scene the world holds
// (a copy's on the copy, not on what it was copied from); their count, as many as built.
size_t expectButtonsBoundInTheWorld(eng::World& w) {
  size_t bound = 0;
  std::function<void(eng::GameObject&)> walk = [&](eng::GameObject& o) {
    if (auto* b = o.get<eng::Button>())
      for (size_t i = 0; i < b->bindingCount(); ++i, ++bound) {
        eng::Scene* in = b->bindingTarget(i) ? b->bindingTarget(i)->gameObject().scene() : nullptr;
        EXPECT_TRUE(std::any_of(w.scenes().begin(), w.scenes().end(), [&](auto& s) { return s.get() == in; }))
            << "\"" << o.name << "\" binding " << i << " runs outside the world";
      }
    for (auto* c : o.children()) walk(*c);
  };
  for (auto& s : w.scenes())
    if (s->name() == w.activeSceneName())
      for (auto& r : s->roots()) walk(*r);
  return bound;
}

// Brought to life like the built one (its first frame's state, bound buttons as paths), twice
// from the same kept scene: a copy must not share or use up anything of what it is copied from.
TEST(SceneCopy, EachRoomCopiedIsTheRoomItsFileBuilds) {
  play::Game g;
  eng::World& w = g.world();
  for (const eng::SceneEntry& e : std::vector<eng::SceneEntry>(w.catalogue())) {
    SCOPED_TRACE(e.name);
    w.loadSceneNow(e.name);
    json built = activeScene(w);
    size_t bindings = expectButtonsBoundInTheWorld(w);
    auto held = eng::holdScene(w, (fs::path(LS_SOURCE_DATA_DIR) / "scenes" / e.file).string(), e.name);
    for (int copy = 0; copy < 2; ++copy) {
      w.loadSceneCopy(*held);
      EXPECT_EQ(w.activeSceneName(), e.name);
      expectSameRoom(built, activeScene(w));
      EXPECT_EQ(expectButtonsBoundInTheWorld(w), bindings);
    }
  }
}

// After a visit into the school, with a finger still down, a restart gives the menu a child
// finds coming back to it from there (its lasting helpers already alive), and its play button
// leads where the built menu's does: every restart.
TEST(SceneCopy, RestartAfterAVisitGivesTheBuiltMenu) {
  play::Game built;
  built.run({"wait 3", "tap playButton", "wait 2"});
  const std::string next = built.scene();
  ASSERT_NE(next, "MainScene");
  built.world().loadSceneNow("MainScene");
  json menu = activeScene(built.world());

  play::Game g;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    g.run({"wait 3", "tap playButton", "wait 2"});
    EXPECT_EQ(g.scene(), next);
    g.run("press 700 300");
    g.session().restart();
    EXPECT_EQ(g.scene(), "MainScene");
    expectSameRoom(menu, activeScene(g.world()));
  }
}

}  // namespace
