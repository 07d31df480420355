// Engine core: lifecycle, deferred work, failure semantics, copies, scene data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Env.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> events;

class Probe : public Component {
  LS_COMPONENT(Probe)
 public:
  std::string label;
  Ref<GameObject> target;
  std::vector<Ref<GameObject>> targets;
  CompRef<Probe> probe;
  Sprite sprite;
  bool survive = false;
  int count = 0;
  std::function<void(Probe&)> onUpdate;

  void fields(Fields& f) override {
    f.field("label", label);
    f.field("target", target);
    f.field("targets", targets);
    f.field("probe", probe);
    f.field("sprite", sprite);
    f.field("survive", survive);
    f.field("count", count);
    f.op("Bump", [this] { ++count; });
    f.op("Go", [this](const std::string& where) { label = where; });
  }
  void awake() override {
    events.push_back("awake " + label);
    if (survive) world().dontDestroyOnLoad(gameObject());
  }
  void onEnable() override { events.push_back("enable " + label); }
  void start() override { events.push_back("start " + label); }
  void update() override {
    if (onUpdate) onUpdate(*this);
  }
  void onDisable() override { events.push_back("disable " + label); }
  void onDestroy() override { events.push_back("destroy " + label); }
};

std::string fixture(const std::string& name) {
  return std::string(LS_SOURCE_DATA_DIR) + "/tests/engine/fixtures/" + name;
}

struct CoreTest : ::testing::Test {
  std::unique_ptr<World> w;
  void SetUp() override {
    events.clear();
    log::setEcho(false);
    w = std::make_unique<World>(WorldConfig{fixture("core"), "", 7});
    w->registry().add<Probe>();
    w->loadCatalogue();
  }
  void TearDown() override {
    w.reset();
    log::setEcho(true);
  }
  Probe& probe(const std::string& name) { return w->find(name)->req<Probe>(); }
};

TEST_F(CoreTest, LifecycleOrderAndStartBeforeFirstUpdate) {
  w->loadSceneNow("First");
  // The inactive door is neither awoken nor enabled; start waits for the first frame.
  std::vector<std::string> want = {"awake keeper", "enable keeper", "awake room",  "enable room",
                                   "awake kid",    "enable kid",    "awake hat A", "enable hat A"};
  EXPECT_EQ(events, want);
  events.clear();
  int updates = 0;
  probe("Room (1)/corridor").onUpdate = [&](Probe&) { ++updates; };
  w->step();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"start keeper", "start room", "start kid", "start hat A"}));
  events.clear();
  w->find("Room (1)/corridor")->child(0).setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"awake door", "enable door"}));
  w->step();
  EXPECT_EQ(events.back(), "start door");
}

TEST_F(CoreTest, ReferencesTemplatesAndOverridesResolve) {
  w->loadSceneNow("First");
  Probe& room = probe("Room (1)/corridor");
  EXPECT_EQ(room.target->name, "Door");
  ASSERT_EQ(room.targets.size(), 2u);
  EXPECT_EQ(room.targets[1]->name, "Kid A");
  EXPECT_EQ(room.probe->label, "door");
  Probe& kid = probe("Kid A");
  EXPECT_EQ(kid.gameObject().tag, "character");
  EXPECT_EQ(kid.target->name, "Hat");      // the placement's own "hat"
  EXPECT_EQ(kid.sprite->text, "👧");        // template parameter
  EXPECT_EQ(probe("Hat").label, "hat A");  // "set" override
  EXPECT_EQ(probe("Hat").target.get(), &kid.gameObject());
  EXPECT_EQ(w->findWithTag("room").size(), 1u);
  EXPECT_EQ(w->find("Room (1)/corridor")->layer, 3);
}

TEST_F(CoreTest, SceneLoadIsDeferredAndSurvivorsStay) {
  w->loadSceneNow("First");
  bool ranToEnd = false;
  probe("Room (1)/corridor").onUpdate = [&](Probe& p) {
    if (w->frameCount() != 2) return;
    w->loadScene("Second");
    ranToEnd = w->find("Room (1)/corridor") != nullptr;  // still here: the load waits for the frame's end
  };
  w->runFrames(2);
  EXPECT_TRUE(ranToEnd);
  EXPECT_EQ(w->activeSceneName(), "Second");
  EXPECT_EQ(w->find("Room (1)/corridor"), nullptr);
  EXPECT_NE(w->find("Hall"), nullptr);
  // Both keepers survive: each marks itself; the first is still the one from "First".
  int keepers = 0;
  w->forEachObject([&](GameObject& o) { keepers += o.name == "Keeper"; });
  EXPECT_EQ(keepers, 2);
}

TEST_F(CoreTest, UnknownSceneIsReportedOnceAndTheSceneKeepsRunning) {
  w->loadSceneNow("First");
  std::vector<std::string> errors;
  int sink = log::addSink([&](log::Level l, const std::string& t) {
    if (l == log::Level::Error) errors.push_back(t);
  });
  w->loadScene("Nowhere");
  w->loadScene("Nowhere");
  w->step();
  log::removeSink(sink);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
  EXPECT_EQ(w->activeSceneName(), "First");
}

TEST_F(CoreTest, DestroyWaitsForTheFrameEndOrItsDelay) {
  w->loadSceneNow("First");
  GameObject* hall = w->find("Kid A");
  Ref<GameObject> kid(hall);
  Ref<GameObject> hat(&hall->child(0));
  w->destroy(*hall);
  EXPECT_TRUE(kid);  // still there until the frame ends
  w->step();
  EXPECT_FALSE(kid);
  EXPECT_FALSE(hat);  // children go with it, and refs to them read empty
  EXPECT_EQ(probe("Room (1)/corridor").targets[1].get(), nullptr);

  Ref<GameObject> room(w->find("Room (1)/corridor"));
  w->destroy(*room, 0.5f);
  w->runSeconds(0.4);
  EXPECT_TRUE(room);
  w->runSeconds(0.2);
  EXPECT_FALSE(room);
}

TEST_F(CoreTest, AFailingHandlerKeepsEarlierStepsAndOthersRun) {
  w->loadSceneNow("First");
  int steps = 0, other = 0;
  probe("Room (1)/corridor").onUpdate = [&](Probe& p) {
    ++steps;
    p.gameObject().child(7);  // no such child: the handler ends here
    ++steps;
  };
  probe("Kid A").onUpdate = [&](Probe&) { ++other; };
  w->runFrames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(other, 3);
  Ref<GameObject> empty;
  EXPECT_THROW(static_cast<void>(empty->name), Missing);
  std::vector<int> v{1};
  EXPECT_THROW(eng::at(v, 1), Missing);
}

Task twoWaits(int& n) {
  co_await wait(0.5f);
  ++n;
  co_await nextFrame();
  ++n;
  static_cast<void>(Ref<GameObject>(world().find("nobody"))->name);  // ends the continuation, silently
  ++n;
}

TEST_F(CoreTest, ContinuationsRunInGameTimeAndEndWithTheirComponent) {
  w->loadSceneNow("First");
  int n = 0;
  probe("Kid A").startTask(twoWaits(n));
  w->runFrames(29);
  EXPECT_EQ(n, 0);
  w->step();  // 0.5 s of game time
  EXPECT_EQ(n, 1);
  w->step();
  EXPECT_EQ(n, 2);
  w->runFrames(3);
  EXPECT_EQ(n, 2);

  int m = 0;
  probe("Kid A").startTask(twoWaits(m));
  w->find("Kid A")->setActive(false);  // deactivation ends its continuations
  w->runSeconds(1);
  EXPECT_EQ(m, 0);
}

Task switchesItselfOff(GameObject& self, int& n) {
  co_await wait(0.1f);
  ++n;
  self.setActive(false);  // stops this very continuation
  ++n;                    // the rest of this step still runs
  co_await wait(0.1f);
  ++n;
}

TEST_F(CoreTest, AContinuationMaySwitchOffItsOwnObject) {
  w->loadSceneNow("First");
  int n = 0;
  GameObject& kid = *w->find("Kid A");
  kid.req<Probe>().startTask(switchesItselfOff(kid, n));
  w->runSeconds(0.5);
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(kid.activeSelf());
}

TEST_F(CoreTest, CopiesKeepFieldsStatesAndPointInsideThemselves) {
  w->loadSceneNow("First");
  GameObject& kid = *w->find("Kid A");
  kid.child(0).setActive(false);
  kid.req<Probe>().count = 4;
  kid.layer = 6;
  GameObject& copy = w->instantiate(kid, {5, 1, 0});
  EXPECT_EQ(copy.name, "Kid A");
  EXPECT_EQ(copy.layer, 6);
  EXPECT_EQ(copy.tag, "character");
  EXPECT_EQ(copy.req<Probe>().count, 4);
  EXPECT_FALSE(copy.child(0).activeSelf());
  EXPECT_EQ(copy.req<Probe>().target.get(), &copy.child(0));  // remapped into the copy
  EXPECT_NEAR(copy.position().x, 5, 1e-5);
  EXPECT_NEAR(copy.position().y, 1, 1e-5);
  EXPECT_EQ(copy.rotationZ(), 0);
}

TEST_F(CoreTest, ReparentingKeepsTheWorldPlacement) {
  w->loadSceneNow("First");
  GameObject& room = *w->find("Room (1)/corridor");
  room.localEuler.z = 90;
  room.localScale = {2, 2, 1};
  GameObject& kid = *w->find("Kid A");
  Vec3 before = kid.position();
  float rotBefore = kid.rotationZ();
  kid.setParent(nullptr);
  EXPECT_NEAR(kid.position().x, before.x, 1e-4);
  EXPECT_NEAR(kid.position().y, before.y, 1e-4);
  EXPECT_NEAR(kid.rotationZ(), rotBefore, 1e-4);
  EXPECT_NEAR(kid.localScale.x, 2, 1e-5);
  kid.setParent(&room.child(0));  // into an inactive parent: it goes inactive too
  EXPECT_NEAR(kid.position().x, before.x, 1e-4);
  EXPECT_FALSE(kid.activeInHierarchy());
  room.child(0).setActive(true);
  EXPECT_TRUE(kid.activeInHierarchy());
  kid.setAsLastSibling();
  EXPECT_EQ(kid.siblingIndex(), 0);
}

// A component whose code loads a scene by name, as the menu's does.
class Leaver : public Component {
  LS_COMPONENT(Leaver)
 public:
  void fields(Fields&) override {}
};

TEST(SceneDataErrors, EveryProblemNamesItsFileAndPlace) {
  log::setEcho(false);
  World w(WorldConfig{fixture("core"), "", 1});
  w.registry().add<Probe>();
  w.registry().add<Leaver>();
  registerUi(w);
  SceneRules rules;
  rules.sceneOps = {"Go"};
  rules.loadedByCode = {{"Leaver", "Elsewhere"}};
  auto problems = checkScenes(w, fixture("broken"), rules);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  // Each case: the file, and what the line about it says (its place, then the problem).
  struct Case {
    const char* file;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"Bad.json", "objects[0] \"A\" > components[0] (Nope): unknown component type"},
      {"Bad.json", "objects[0] \"A\" > components[1] (Probe) > label: expected a string"},
      {"Bad.json", "objects[0] \"A\" > components[1] (Probe): unknown field \"colour\""},
      {"Bad.json", "objects[0] \"A\" > components[1] (Probe) > target: no object with id \"nobody\""},
      {"Bad.json", "objects[1] \"B\" > components[0] (Probe) > sprite"},
      {"Worse.json", "not valid JSON"},
      {"catalogue.json", "scene \"Gone\": no file Gone.json"},
      // The file says another name than the catalogue gives it.
      {"Renamed.json", "\"scene\": says \"Other\", but the catalogue names it \"Renamed\""},
      {"Keys.json", "unknown key \"camera\""},
      // Every id used twice, not only the first.
      {"Twice.json", "id \"a\" is used by 2 objects: \"A1\", \"A2\""},
      {"Twice.json", "id \"b\" is used by 3 objects"},
      // Template placements are held to the parameters the template declares.
      {"Placed.json",
       "objects[0] (template sign \"Welcome\"): template \"sign\" has no parameter \"color\" (it takes: colour, name, "
       "text)"},
      {"Placed.json",
       "objects[0] (template sign \"Welcome\"): template \"sign\" needs parameter \"text\": what it says"},
      {"Placed.json",
       "objects[1] (template sign \"CharacterObject/${room}\"): the name holds an unreplaced \"${room}\""},
      {"loose.json", "params > size: a parameter needs a \"description\" text"},
      {"loose.json", "uses parameter \"colour\", which its \"params\" do not declare"},
      {"Placed.json",
       "objects[3] (template pair \"p\"): a row template's placement takes \"id\", \"params\" and \"at\"; found "
       "\"size\""},
      {"Placed.json", "objects[3] (template pair \"p\"): template \"pair\" needs parameter \"right\""},
      {"Placed.json", "objects[4] (template pair): template \"pair\" has no parameter \"both\""},
      {"Placed.json", "objects[5] (template itself) \"again\" > children[0] (template itself)"},
      {"Placed.json", "template \"itself\" places itself (itself > itself)"},
      // Scene names used by bindings and by code are in the catalogue.
      {"Exits.json", "objects[0] \"Door\" > components[1] (Button) > onClick[1]: Go leads to scene \"Nowhere\", which"},
      {"Exits.json",
       "objects[1] \"Leaver\" > components[0] (Leaver): Leaver loads (in code) scene \"Elsewhere\", which"},
  };
  for (auto& c : cases) {
    bool found = false;
    for (auto& p : problems)
      if (p.find(c.file) != std::string::npos && p.find(c.says) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.file << ": " << c.says << "\n" << all;
  }
  // A bound scene that is listed passes; so does a placement that gives what it must.
  EXPECT_EQ(all.find("scene \"Bad\", which"), std::string::npos) << all;
  EXPECT_EQ(all.find("objects[2] (template loose"), std::string::npos) << all;
  // A broken scene is never half-loaded: the current one stays.
  w.setCatalogue({{"Bad", "Bad.json"}});
  EXPECT_THROW(w.loadSceneNow("Bad"), DataError);
  EXPECT_TRUE(w.sceneNames().empty());
  EXPECT_TRUE(checkScenes(w, fixture("core") + "/scenes").empty());
  log::setEcho(true);
}

// A row template places its objects moved by "at", with their ids under the placement's.
TEST(SceneTemplates, RowsListsAndMergesExpandInPlace) {
  log::setEcho(false);
  fs::path dir = fs::temp_directory_path() / ("ls-rows-" + std::to_string(::getpid()));
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "templates" / "row.json") << R"({
    "params": {"who": {"description": "a name"}, "extra": {"description": "more children", "default": []},
               "more": {"description": "more fields", "default": {}}},
    "objects": [
      {"name": "${who} left", "id": "left", "position": [-1, 0.5],
       "components": [{"type": "Probe", "target": "right", "...": "$more"}]},
      {"name": "${who} right", "id": "right", "position": [1, 0.5], "children": [{"name": "first"}, "$extra"]}
    ]})";
  std::ofstream(dir / "S.json") << R"({"scene": "S", "objects": [
    {"template": "row", "id": "r", "at": [2, 1],
     "params": {"who": "Ann", "extra": [{"name": "second"}, {"name": "third"}], "more": {"label": "merged", "count": 2}}},
    {"name": "Watcher", "components": [{"type": "Probe", "target": "r.left"}]}
  ]})";
  World w(WorldConfig{fixture("core"), "", 1});
  w.registry().add<Probe>();
  Scene& s = w.addSceneFromFile((dir / "S.json").string());
  ASSERT_EQ(s.roots().size(), 3u);
  GameObject& left = *s.roots()[0];
  GameObject& right = *s.roots()[1];
  EXPECT_EQ(left.name, "Ann left");
  EXPECT_NEAR(left.localPosition.x, 1, 1e-6);
  EXPECT_NEAR(left.localPosition.y, 1.5, 1e-6);
  EXPECT_NEAR(right.localPosition.x, 3, 1e-6);
  EXPECT_EQ(left.req<Probe>().target.get(), &right);  // inside the row, ids are its own
  EXPECT_EQ(left.req<Probe>().label, "merged");
  EXPECT_EQ(left.req<Probe>().count, 2);
  ASSERT_EQ(right.children().size(), 3u);  // the list spliced in after "first"
  EXPECT_EQ(right.child(2).name, "third");
  EXPECT_EQ(s.roots()[2]->req<Probe>().target.get(), &left);  // from outside, by the placement's id
  fs::remove_all(dir);
  log::setEcho(true);
}

// A room's files are read while the room before is shown; what is built when the child goes
// there is what the files say then, and a file broken since still names its place.
TEST(SceneReadAhead, TheBuildFollowsTheFilesAsTheyAreWhenItLoads) {
  log::setEcho(false);
  fs::path dir = fs::temp_directory_path() / ("ls-ahead-" + std::to_string(::getpid()));
  fs::create_directories(dir / "templates");
  auto write = [&](const fs::path& p, const std::string& text) { std::ofstream(dir / p) << text; };
  auto sign = [](const std::string& name) {
    return R"({"params": {"n": {"description": "a count", "default": 1}}, "name": ")" + name +
           R"(", "components": [{"type": "Probe", "count": "$n"}]})";
  };
  write("S.json", R"({"scene": "S", "objects": [{"template": "sign", "params": {"n": 3}}]})");
  struct Case {
    const char* what;
    std::string scene, sign;  // as they are on disk when the room loads ("" as read ahead)
    std::string name, error;  // what it builds, or the problem it reports
    int count = 0;
  };
  const std::vector<Case> cases = {
      {"unchanged", "", "", "Sign", "", 3},
      {"the template edited", "", sign("Board"), "Board", "", 3},
      {"the scene edited", R"({"scene": "S", "objects": [{"template": "sign"}]})", "", "Sign", "", 1},
      {"the scene broken", R"({"scene": "S", "objects": [{"template": "sign",]})", "", "",
       "S.json: not valid JSON at line 1"},
      {"the template broken", "", R"({"name": "Sign", "components": [{"type": "Probe", "count": 1e999}]})", "",
       "sign.json: not valid JSON at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("S.json", R"({"scene": "S", "objects": [{"template": "sign", "params": {"n": 3}}]})");
    write("templates/sign.json", sign("Sign"));
    World w(WorldConfig{fixture("core"), "", 1});
    w.registry().add<Probe>();
    // The texts it meets, through the templates it places (where a room's pictures are named).
    EXPECT_EQ(readSceneAhead(w, (dir / "S.json").string()).count("Sign"), 1u);
    if (!c.scene.empty()) write("S.json", c.scene);
    if (!c.sign.empty()) write("templates/sign.json", c.sign);
    try {
      Scene& s = w.addSceneFromFile((dir / "S.json").string());
      ASSERT_TRUE(c.error.empty()) << "built";
      ASSERT_EQ(s.roots().size(), 1u);
      EXPECT_EQ(s.roots()[0]->name, c.name);
      EXPECT_EQ(s.roots()[0]->req<Probe>().count, c.count);
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_FALSE(c.error.empty()) << e.what();
    }
  }
  fs::remove_all(dir);
  log::setEcho(true);
}

// A room built ahead is kept for the child's going there only while none of the files it was
// built from (its own and every template it places) has been written since.
TEST(SceneKeptAhead, IsBuiltAfreshWhenItsFileOrATemplateItPlacesChanged) {
  log::setEcho(false);
  fs::path dir = fs::temp_directory_path() / ("ls-kept-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes" / "templates");
  auto write = [&](const fs::path& p, const std::string& text) { std::ofstream(dir / "scenes" / p) << text; };
  auto sign = [](const std::string& name) {
    return R"({"params": {"n": {"description": "a count", "default": 1}}, "name": ")" + name +
           R"(", "components": [{"type": "Probe", "count": "$n"}]})";
  };
  write("catalogue.json", R"({"scenes": [{"name": "Hall", "file": "Hall.json"}, {"name": "S", "file": "S.json"}]})");
  write("Hall.json", R"({"scene": "Hall", "objects": []})");
  struct Case {
    const char* what;
    std::string scene, sign;  // written after it was kept ("" as built)
    std::string name;
    int count;
  };
  const std::vector<Case> cases = {
      {"unchanged", "", "", "Sign", 3},
      {"the template edited", "", sign("Board"), "Board", 3},
      {"the scene edited", R"({"scene": "S", "objects": [{"template": "sign"}]})", "", "Sign", 1},
  };
  const std::string path = (dir / "scenes" / "S.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("S.json", R"({"scene": "S", "objects": [{"template": "sign", "params": {"n": 3}}]})");
    write("templates/sign.json", sign("Sign"));
    World w(WorldConfig{dir.string(), "", 1});
    w.registry().add<Probe>();
    w.loadCatalogue();
    w.loadSceneNow("Hall");
    w.keepAhead(path, holdSceneAhead(w, path, "S"));
    ASSERT_TRUE(w.keptAhead("S"));
    if (!c.scene.empty()) write("S.json", c.scene);
    if (!c.sign.empty()) write("templates/sign.json", c.sign);
    w.loadSceneNow("S");
    ASSERT_EQ(w.activeSceneName(), "S");
    const Scene* s = nullptr;
    for (auto& sc : w.scenes())
      if (sc->name() == "S") s = sc.get();
    ASSERT_TRUE(s && s->roots().size() == 1u);
    EXPECT_EQ(s->roots()[0]->name, c.name);
    EXPECT_EQ(s->roots()[0]->req<Probe>().count, c.count);
  }
  fs::remove_all(dir);
  log::setEcho(true);
}

}  // namespace

namespace {
eng::WorldSlot<bool> armed;
eng::WorldSlot<bool> fresh{true};  // each world starts with it set
eng::WorldSlot<eng::Ref<eng::GameObject>> lastMade;
}  // namespace

TEST(WorldSlots, BelongToTheirWorldSoANewWorldStartsClean) {
  {
    eng::World first;
    armed = true;
    EXPECT_TRUE(fresh.get());
    fresh = false;
    lastMade = &first.create("Thing");
    EXPECT_TRUE(armed.get());
    EXPECT_EQ(lastMade->name, "Thing");
    {
      eng::World nested;  // current while it lives
      EXPECT_FALSE(armed.get());
      EXPECT_TRUE(fresh.get());
      EXPECT_FALSE(lastMade);
    }
    EXPECT_TRUE(armed.get());  // the outer world is current again, with its values
    EXPECT_FALSE(fresh.get());
  }
  eng::World second;
  EXPECT_FALSE(armed.get());
  EXPECT_TRUE(fresh.get());
  EXPECT_FALSE(lastMade);
}

// A switch set to 0 is off (it used to count as on merely by being set); a value that is no
// switch value says so and is off.
TEST(EnvSwitch, ReadsItsValue) {
  struct Case {
    const char* value;  // nullptr: unset
    bool on;
    bool complains;
  };
  const Case cases[] = {{nullptr, false, false}, {"", false, false},     {"0", false, false}, {"off", false, false},
                        {"false", false, false}, {"1", true, false},     {"on", true, false}, {"yes", true, false},
                        {"true", true, false},   {"maybe", false, true}, {"2", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("LS_TEST_SWITCH", c.value, 1);
    else
      unsetenv("LS_TEST_SWITCH");
    testing::internal::CaptureStderr();
    EXPECT_EQ(eng::envSwitch("LS_TEST_SWITCH"), c.on);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("LS_TEST_SWITCH") != std::string::npos, c.complains) << said;
  }
  unsetenv("LS_TEST_SWITCH");
}
