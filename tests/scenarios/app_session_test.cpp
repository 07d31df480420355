// The program run in-process on a small data folder: scripts, traces, screenshots, the monkey,
// the scene check, and the exit statuses of the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Check.h"
#include "app/Program.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Canvas.h"
#include "engine/services/Device.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A button target that changes scenes, and a behaviour with fields to dump.
class SceneLink : public eng::Component {
  LS_COMPONENT(SceneLink)
 public:
  void fields(eng::Fields& f) override {
    // Scene files reach this through a button's onClick entry: "op" is "Load" and "arg" is the
    // scene name passed in as s. The lambda holds this, so it must not be called after the
    // component is gone.
    f.op("Load", eng::OpS([this](const std::string& s) { world().loadScene(s); }));
  }
};

// Gives the dump one field of each awkward sort: a number, a reference to another object and a
// sprite. The op "Add" is registered beside them but must not show up among the dumped fields.
class Tally : public eng::Component {
  LS_COMPONENT(Tally)
 public:
  int count = 0;
  eng::Ref<eng::GameObject> friendObj;
  eng::Sprite badge;
  void fields(eng::Fields& f) override {
    f.field("count", count);
    f.field("friend", friendObj);
    f.field("badge", badge);
    f.op("Add", eng::Op0([this] { ++count; }));
  }
};

// Counts the drag events that reach it.
class Dragger : public eng::Component {
  LS_COMPONENT(Dragger)
 public:
  // Kept apart so that a dump shows the shape of a drag: one begin, one drag per move and one end.
  int begins = 0, drags = 0, ends = 0;
  bool handlesDrag() const override { return true; }
  void onBeginDrag(const eng::PointerEvent&) override { ++begins; }
  void onDrag(const eng::PointerEvent&) override { ++drags; }
  void onEndDrag(const eng::PointerEvent&) override { ++ends; }
  void fields(eng::Fields& f) override {
    f.field("begins", begins);
    f.field("drags", drags);
    f.field("ends", ends);
  }
};

// A button target that asks the program to quit.
class Quitter : public eng::Component {
  LS_COMPONENT(Quitter)
 public:
  void fields(eng::Fields& f) override {
    // The monkey test uses this as a room's sole control, to see that quitting counts as a way
    // out.
    f.op("Quit", eng::Op0([this] { eng::device(world()).quit(); }));
  }
};

// Handed to Session so that scene files may name these types. The binary has no such hook, which
// is why it fails on the fixture folder with "SceneLink".
void addTestTypes(eng::World& w) {
  w.registry().add<SceneLink>();
  w.registry().add<Quitter>();
  w.registry().add<Tally>();
  w.registry().add<Dragger>();
}

const std::string kFixture = std::string(LS_SOURCE_DATA_DIR) + "/tests/scenarios/fixtures/app";

// The base that the tests copy and then change. The fixed seed keeps runs repeatable.
app::Options fixtureOptions() {
  app::Options o;
  o.mode = app::Mode::Script;
  o.dataDir = kFixture;
  o.seed = 3;
  return o;  // prefsPath empty: an in-memory store
}

std::unique_ptr<app::Session> fixtureSession() {
  return std::make_unique<app::Session>(fixtureOptions(), true, addTestTypes);
}

// Expects one JSON object per line. A line that does not parse throws, which fails the test that
// called; an empty trace gives an empty vector.
std::vector<json> lines(const std::string& trace) {
  std::vector<json> out;
  std::istringstream in(trace);
  for (std::string l; std::getline(in, l);) out.push_back(json::parse(l));
  return out;
}

// Keeps trace order, so index 0 is the earliest match. Each line must have an "event" key, because
// operator[] on a const json cannot add a missing one.
std::vector<json> withEvent(const std::vector<json>& all, const std::string& event) {
  std::vector<json> out;
  for (auto& l : all)
    if (l["event"] == event) out.push_back(l);
  return out;
}

struct Result {
  int status;
  std::vector<json> trace;
};

// Runs the text through in-memory streams. The session stays with the caller, who can look at its
// world afterwards or run more text in the same state.
Result script(app::Session& s, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  int status = s.runScript(in, out);
  return {status, lines(out.str())};
}

TEST(AppSession, ScriptTapsThroughScenesAndDumps) {
  auto s = fixtureSession();
  Result r = script(*s,
                    "tap Bump\n"
                    "tap 720 576   # Bump again, by its point\n"
                    "dump @Tally\n"
                    "dump \"Hidden (1)\"\n"
                    "drag Knob to 100 100 steps 4\n"
                    "dump Knob\n"
                    "dump Label\n"
                    "prefs\n"
                    "tap GoB\n"
                    "scene\n"
                    "wait 0.5\n"
                    "tap GoA\n");
  ASSERT_EQ(r.status, 0);
  for (auto& l : r.trace) {
    ASSERT_TRUE(l.contains("frame") && l.contains("time") && l.contains("event")) << l;
  }
  // front() on an empty vector is undefined, so this stops the test first.
  ASSERT_FALSE(r.trace.empty());
  EXPECT_EQ(r.trace.front()["event"], "scene");  // the first scene, traced before the script
  EXPECT_EQ(r.trace.front()["name"], "A");

  auto dumps = withEvent(r.trace, "dump");
  // One per dump command, in script order: Tally, Hidden (1), Knob, Label. The indexes below rely
  // on that order.
  ASSERT_EQ(dumps.size(), 4u);
  const json& tally = dumps[0];
  EXPECT_EQ(tally["name"], "Tally");
  EXPECT_EQ(tally["tag"], "counter");
  EXPECT_EQ(tally["layer"], 5);
  EXPECT_EQ(tally["position"], json::array({6, 3}));
  ASSERT_EQ(tally["behaviours"].size(), 1u);
  EXPECT_EQ(tally["behaviours"][0]["type"], "Tally");
  // The count is 2 because Bump was tapped once by name and once by point. The reference is
  // written as the object's name and the sprite as its text form.
  EXPECT_EQ(tally["behaviours"][0]["fields"], json({{"count", 2}, {"friend", "GoB"}, {"badge", "emoji:⭐"}}));
  // A part the object lacks leaves its key out, so a reader has to test for the key.
  EXPECT_FALSE(tally.contains("image"));

  const json& hidden = dumps[1];
  EXPECT_EQ(hidden["active"], false);
  EXPECT_EQ(hidden["activeInHierarchy"], false);
  EXPECT_EQ(hidden["parent"], "GoB");
  EXPECT_EQ(hidden["image"]["sprite"], "shape:ellipse:#ffffff");
  // The alpha is 5/255 as a float in its shortest digits. Numbers are compared exactly, so a trace
  // that wrote the float widened to a double, with more digits, would fail here.
  EXPECT_EQ(hidden["image"]["color"], json::array({1, 1, 1, 0.019607844}));
  EXPECT_EQ(hidden["image"]["fill"], 1);

  // A drag of 4 steps: press, 4 moves, release, one frame each.
  const json& knob = dumps[2];
  // Dumps take no frames, so the gap between the two is the drag alone: 1 + 4 + 1 = 6.
  EXPECT_EQ(knob["frame"].get<long>(), hidden["frame"].get<long>() + 6);
  EXPECT_EQ(knob["body"], json({{"type", "kinematic"}, {"gravityScale", 0.5}, {"constraints", {"freezeRotation"}}}));
  ASSERT_EQ(knob["behaviours"].size(), 1u);  // the picture and the body have parts of their own
  // Four moves give four drag calls: the move that begins the drag is not swallowed by the begin.
  EXPECT_EQ(knob["behaviours"][0]["fields"], json({{"begins", 1}, {"drags", 4}, {"ends", 1}}));
  EXPECT_EQ(dumps[3]["text"], "Scene A");
  EXPECT_FALSE(dumps[3].contains("behaviours"));

  // Nothing in this script writes a preference and the store is in memory, so the reply is an
  // empty object. at(0) throws if there is no such line.
  EXPECT_EQ(withEvent(r.trace, "prefs").at(0)["values"], json::object());
  auto scenes = withEvent(r.trace, "scene");
  // Loads and replies to the scene command share one event name. A load carries "name", the reply
  // carries a list under "names".
  ASSERT_EQ(scenes.size(), 4u);  // A, B loaded, the reply, A again
  EXPECT_EQ(scenes[1]["name"], "B");
  EXPECT_EQ(scenes[2]["names"], json::array({"B"}));
  EXPECT_EQ(scenes[3]["name"], "A");
  // A tap is a press and a release one frame apart; the load happens at the end of that frame.
  EXPECT_EQ(scenes[1]["frame"].get<long>(), dumps[3]["frame"].get<long>() + 2);
  EXPECT_EQ(s->world().activeSceneName(), "A");
}

// A scene loaded at once by name, a preference written, and a second finger that takes over
// from one resting on a control (whose later lift clicks nothing).
TEST(AppSession, ScriptLoadsScenesWritesPrefsAndFollowsTheNewestFinger) {
  auto s = fixtureSession();
  // Finger 1 goes down on the point that clicks Bump in the test above and rests there for 20
  // frames. Finger 2 lands elsewhere before finger 1 lifts, so the lift must not count as a click.
  Result r = script(*s,
                    "load B\n"
                    "scene\n"
                    "load A\n"
                    "pref Volume 3\n"
                    "prefs\n"
                    "finger 1 down 720 576   # resting on Bump\n"
                    "frames 20\n"
                    "finger 2 down 100 100\n"
                    "finger 1 up\n"
                    "finger 2 up\n"
                    "dump @Tally\n");
  ASSERT_EQ(r.status, 0);
  auto scenes = withEvent(r.trace, "scene");
  // The first scene, B, the reply to the scene command, and A again.
  ASSERT_EQ(scenes.size(), 4u);
  EXPECT_EQ(scenes[2]["names"], json::array({"B"}));
  EXPECT_EQ(withEvent(r.trace, "prefs").at(0)["values"], json({{"Volume", 3}}));
  EXPECT_EQ(withEvent(r.trace, "dump").at(0)["behaviours"][0]["fields"]["count"], 0) << "Bump was never clicked";
}

// Every script has a scene command after its failing line. If the run carried on, that command's
// reply would follow the error in the trace.
TEST(AppSession, FailingCommandStopsTheScript) {
  struct Case {
    const char* script;
    int status;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"frames 2\ntap Nobody\nscene\n", 2, "line 2: no such object: \"Nobody\""},
      {"tap \"Hidden (1)\"\nscene\n", 2, "(it is inactive)"},
      {"dump @NoSuchClass\nscene\n", 2, "no such object: \"@NoSuchClass\""},
      {"# fine\nfly away\nscene\n", 2, "line 2: unknown command \"fly\""},
      {"drag GoB to Nobody\nscene\n", 2, "\"Nobody\""},
      {"load Nowhere\nscene\n", 2, "line 1: load: \"Nowhere\" is not in the scene catalogue"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto s = fixtureSession();
    // Taken after the session is built, so that frames run while starting up do not count against
    // the script.
    long before = s->world().frameCount();
    Result r = script(*s, c.script);
    EXPECT_EQ(r.status, c.status);
    auto errors = withEvent(r.trace, "error");
    // Also guarantees that the trace is not empty before back() is used below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0]["text"].get<std::string>().find(c.error), std::string::npos) << errors[0];
    EXPECT_EQ(r.trace.back()["event"], "error");  // nothing after the failing line ran
    // The 2 allows for "frames 2" in the first script; the failing commands themselves may not run
    // long.
    EXPECT_LE(s->world().frameCount(), before + 2);
  }
}

// A preference write that cannot be saved is an error in the trace, not a "pref" event, the
// game plays on with the value, and the run ends with status 1.
TEST(AppSession, LostPreferenceWritesFailTheRun) {
  // The process id in the name keeps test processes running side by side out of each other's
  // files.
  fs::path tmp = fs::temp_directory_path() / ("app_prefs_" + std::to_string(getpid()));
  fs::create_directories(tmp / "folder");
  struct Case {
    std::string prefs;
    int status;
    const char* pref;   // the "pref" event, or null for none
    const char* error;  // an error log line, or null for none
  };
  // The second row points the store at an existing folder, which cannot be opened as a database
  // file.
  const std::vector<Case> cases = {
      {(tmp / "p.sqlite").string(), 0, "CharacterObject", nullptr},
      {(tmp / "folder").string(), 1, nullptr, "could not save \"CharacterObject\" = 3"},
  };
  eng::log::setEcho(false);
  for (auto& c : cases) {
    SCOPED_TRACE(c.prefs);
    app::Options o = fixtureOptions();
    o.prefsPath = c.prefs;
    auto s = std::make_unique<app::Session>(o, true, addTestTypes);
    std::ostringstream out;
    // Must come before setInt: the write happens outside a script, and its trace lines would
    // otherwise not reach this stream.
    s->setTraceOutput(&out);
    s->world().prefs().setInt("CharacterObject", 3);
    // Holds for both rows: the value can be read back even when it could not be saved.
    EXPECT_EQ(s->world().prefs().getInt("CharacterObject"), 3);
    Result r = script(*s, "frames 2\nprefs\n");
    // The trace is in two pieces, what the session wrote to its own output and what runScript
    // wrote to the script's stream. Joined, they cover the write and the run.
    std::vector<json> all = lines(out.str());
    all.insert(all.end(), r.trace.begin(), r.trace.end());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(withEvent(all, "prefs").at(0)["values"]["CharacterObject"], 3);
    auto prefs = withEvent(all, "pref");
    EXPECT_EQ(prefs.size(), c.pref ? 1u : 0u);
    // Collects error-level lines and no others, so warnings or notes do not upset the check for an
    // empty string.
    std::string errors;
    for (auto& l : withEvent(all, "log"))
      if (l["level"] == "error") errors += l["text"].get<std::string>() + "\n";
    if (c.error) {
      // Three things must be said: why the store could not be used, which value was lost, and how
      // many writes were lost.
      EXPECT_NE(errors.find("it is a folder, left untouched"), std::string::npos) << errors;
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
      EXPECT_NE(errors.find("1 write was not saved"), std::string::npos) << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
  }
  eng::log::setEcho(true);
  // The store must neither replace the folder nor move it aside under a ".broken" name.
  EXPECT_TRUE(fs::is_directory(tmp / "folder"));
  EXPECT_FALSE(fs::exists(tmp / "folder.broken"));
  fs::remove_all(tmp);
}

TEST(AppSession, ScreenshotShowsTheScene) {
  auto s = fixtureSession();
  fs::path png = fs::temp_directory_path() / ("app_shot_" + std::to_string(getpid()) + ".png");
  // The path is quoted because a temporary folder's name may hold blanks, which would split it
  // into several words.
  Result r = script(*s, "screenshot \"" + png.string() + "\"\n");
  ASSERT_EQ(r.status, 0);
  ASSERT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 100u);
  fs::remove(png);
  // The file's size shows just that something was written. The colours are read from the session's
  // own canvas, not from the PNG.
  eng::Canvas* cv = s->canvas();
  ASSERT_NE(cv, nullptr);
  // GoB is a red rect centred at world (-4, 0), canvas (432, 360), over a blue background.
  eng::Color red = cv->pixel(432, 360), blue = cv->pixel(60, 60);
  EXPECT_GT(red.r, 0.9f);
  EXPECT_LT(red.g, 0.1f);
  EXPECT_LT(red.b, 0.1f);
  EXPECT_LT(blue.r, 0.2f);
  EXPECT_GT(blue.b, 0.5f);
}

// --perf: one "perf" line per second of play, whichever command runs the frames, with every
// phase; headless, every frame is drawn, so drawing shows in the figures.
TEST(AppSession, PerfTracesFrameTimesEachSecondOfPlay) {
  app::Options o = fixtureOptions();
  o.perf = true;
  app::Session s(o, true, addTestTypes);
  // At 60 frames a second this is 90 + 2 + 28 + 30 = 150 frames. The lines fall at 60, inside the
  // first wait, and at 120, as the frames command ends; the last 30 frames do not fill a second
  // and give no line.
  Result r = script(s, "wait 1.5\ntap Bump\nframes 28\nwait 0.5\n");
  ASSERT_EQ(r.status, 0);
  std::vector<json> perf = withEvent(r.trace, "perf");
  ASSERT_EQ(perf.size(), 2u);
  EXPECT_EQ(perf[0]["frame"], 60);
  EXPECT_EQ(perf[1]["frame"], 120);
  for (const json& p : perf) {
    EXPECT_EQ(p["frames"], 60);
    for (const char* k : {"meanMs", "worstMs", "inputMs", "logicMs", "physicsMs", "drawMs", "presentMs"})
      ASSERT_TRUE(p.contains(k)) << k;
    EXPECT_GT(p["drawMs"].get<double>(), 0);
    // The worst frame of a second cannot be shorter than the mean of that second.
    EXPECT_GE(p["worstMs"].get<double>(), p["meanMs"].get<double>());
    double phases = 0;
    for (const char* k : {"inputMs", "logicMs", "physicsMs", "drawMs", "presentMs"}) phases += p[k].get<double>();
    // The phases are parts of a frame, so their means cannot add up to more than the frame's mean;
    // 0.01 leaves room for rounding.
    EXPECT_LE(phases, p["meanMs"].get<double>() + 0.01);
  }
  // Without --perf there are none.
  auto plain = fixtureSession();
  // The same wait gives one line at frame 60 when perf is on, so it is long enough to show that
  // the option is what matters.
  EXPECT_TRUE(withEvent(script(*plain, "wait 1.5\n").trace, "perf").empty());
}

TEST(AppSession, MonkeyEndsCleanly) {
  struct Case {
    std::string dataDir;
    long frames;
  };
  std::vector<Case> cases = {{kFixture, 3000}};
  // The real school too, once its scenes exist.
  if (fs::exists(std::string(LS_SOURCE_DATA_DIR) + "/scenes/catalogue.json"))
    cases.push_back({LS_SOURCE_DATA_DIR, 3000});
  for (auto& c : cases) {
    SCOPED_TRACE(c.dataDir);
    app::Options o = fixtureOptions();
    o.dataDir = c.dataDir;
    o.seed = 11;
    app::Session s(o, true, addTestTypes);
    long before = s.world().frameCount();
    std::ostringstream out;
    // ASSERT stops a failed run here, before its trace is read as that of a finished one.
    ASSERT_EQ(s.runMonkey(c.frames, out), 0);
    auto trace = lines(out.str());
    ASSERT_FALSE(trace.empty());
    // The summary is the last line of the trace; the checks below read the totals from it.
    const json& last = trace.back();
    EXPECT_EQ(last["event"], "monkey");
    EXPECT_EQ(last["frames"], c.frames);
    // The run takes exactly the frames it was given, counted from where the session's start-up
    // left off.
    EXPECT_EQ(s.world().frameCount(), before + c.frames);
    // Loose lower bounds: they show that the monkey used each kind of input without tying the test
    // to one sequence of choices.
    EXPECT_GT(last["taps"].get<long>(), 50);
    EXPECT_GT(last["drags"].get<long>(), 5);
    EXPECT_GT(last["backs"].get<long>(), 0);
    // The scene list is known in full for the fixture alone; for the school a separate test checks
    // how far the monkey gets.
    if (c.dataDir == kFixture) {
      EXPECT_EQ(last["scenes"], json::array({"A", "B"}));
    }
  }
}

// The monkey leaves a place it has stayed in too long by the ways out it has found; where the
// game gives none, the run ends stuck, says where, and fails.
TEST(AppSession, MonkeyEndsStuckOnlyWhereTheGameHoldsIt) {
  // Objects listed later lie on top and take the touch. Floor fills the screen but comes before
  // Go, so Go can still be tapped. The rooms below play on the same rule: Curtain before Back
  // leaves the way open, Curtain after Back closes it.
  const std::string hall = R"({"scene": "Hall", "objects": [
    {"name": "Link", "id": "link", "components": [{"type": "SceneLink"}]},
    {"name": "Floor", "size": [20, 10], "components": [{"type": "Image", "sprite": "shape:rect:#20a040"}]},
    {"name": "Go", "position": [5, 0], "size": [2, 2],
     "components": [{"type": "Image", "sprite": "shape:rect:#ffff00"},
                    {"type": "Button", "onClick": [{"target": "link", "op": "Load", "arg": "Room"}]}]}]})";
  struct Case {
    std::string what, room;
    int status;
  };
  const std::vector<Case> cases = {
      {"a room with a way back",
       R"({"scene": "Room", "objects": [
         {"name": "Link", "id": "link", "components": [{"type": "SceneLink"}]},
         {"name": "Curtain", "size": [20, 10], "components": [{"type": "Image", "sprite": "shape:rect:#804080"}]},
         {"name": "Back", "position": [-5, 0], "size": [2, 2],
          "components": [{"type": "Image", "sprite": "shape:rect:#ffffff"},
                         {"type": "Button", "onClick": [{"target": "link", "op": "Load", "arg": "Hall"}]}]}]})",
       0},
      // The game ends there, and a child starts it again.
      {"a room whose one control quits",
       R"({"scene": "Room", "objects": [
         {"name": "Quit", "id": "quit", "size": [2, 2],
          "components": [{"type": "Image", "sprite": "shape:rect:#ffffff"}, {"type": "Quitter"},
                         {"type": "Button", "onClick": [{"target": "quit", "op": "Quit"}]}]}]})",
       0},
      // A full-screen picture over the way back: nothing a finger does gets out.
      {"a curtain over the way back",
       R"({"scene": "Room", "objects": [
         {"name": "Link", "id": "link", "components": [{"type": "SceneLink"}]},
         {"name": "Back", "position": [-5, 0], "size": [2, 2],
          "components": [{"type": "Image", "sprite": "shape:rect:#ffffff"},
                         {"type": "Button", "onClick": [{"target": "link", "op": "Load", "arg": "Hall"}]}]},
         {"name": "Curtain", "size": [20, 10], "components": [{"type": "Image", "sprite": "shape:rect:#804080"}]}]})",
       1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path data = fs::temp_directory_path() / ("app_monkey_" + std::to_string(getpid()));
    fs::create_directories(data / "scenes");
    // Each stream is a temporary, closed at the end of its statement, so the files are complete on
    // disk before the session reads them.
    std::ofstream(data / "scenes" / "catalogue.json")
        << R"({"scenes": [{"name": "Hall", "file": "Hall.json"}, {"name": "Room", "file": "Room.json"}]})";
    std::ofstream(data / "scenes" / "Hall.json") << hall;
    std::ofstream(data / "scenes" / "Room.json") << c.room;
    app::Options o = fixtureOptions();
    o.dataDir = data.string();
    const long frames = 6000;
    std::ostringstream out;
    int status;
    {
      // The inner block ends the session before its data folder is deleted, while out lives on to
      // be read.
      app::Session s(o, true, addTestTypes);
      status = s.runMonkey(frames, out);
    }
    // Done before the checks, so that a failed ASSERT leaves no folder behind and the next case
    // starts with an empty one.
    fs::remove_all(data);
    EXPECT_EQ(status, c.status);
    const json last = lines(out.str()).back();
    ASSERT_EQ(last["event"], "monkey");
    // Holds in the stuck case as well: the monkey got from Hall into Room and then could not
    // leave.
    EXPECT_EQ(last["scenes"], json::array({"Hall", "Room"}));
    if (c.status == 0) {
      EXPECT_EQ(last["stuck"], json::array());
      if (c.what.find("quits") != std::string::npos) {
        // After a quit the game is started again and the run goes on, so more than one start shows
        // that the control was really used.
        EXPECT_GT(last["starts"].get<long>(), 1);
      }
      continue;
    }
    // One unbroken stay is one entry; the index below needs it to exist.
    ASSERT_EQ(last["stuck"].size(), 1u) << last.dump();
    const json& spell = last["stuck"][0];
    EXPECT_EQ(spell["scene"], "Room");
    // "cover" names the picture in the way and "reach" what a finger can touch. Back is missing
    // from the list although it is in the scene.
    EXPECT_EQ(spell["cover"], "Curtain");
    EXPECT_EQ(spell["reach"], json::array({"Curtain"}));
    // It lasted to the end of the run.
    EXPECT_EQ(spell["frame"].get<long>() + spell["frames"].get<long>(), last["frame"].get<long>());
  }
}

// The seeded monkey wanders the whole school: from the menu, through the front door, into most
// rooms (more than half of them in two and a half minutes of play), and never ends stuck.
TEST(AppSession, SeededMonkeyReachesMostOfTheSchool) {
  const auto catalogue = json::parse(std::ifstream(std::string(LS_SOURCE_DATA_DIR) + "/scenes/catalogue.json"));
  const size_t rooms = catalogue["scenes"].size();
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    app::Options o = fixtureOptions();
    o.dataDir = LS_SOURCE_DATA_DIR;
    o.seed = seed;
    // No test types are added here: the school's scenes have to load with the program's own.
    app::Session s(o, true);
    std::ostringstream out;
    EXPECT_EQ(s.runMonkey(9000, out), 0);
    const json last = lines(out.str()).back();
    ASSERT_EQ(last["event"], "monkey");
    EXPECT_EQ(last["stuck"], json::array());
    // Strictly more than half: of 31 rooms, 16 pass (32 > 31) and 15 do not.
    EXPECT_GT(last["scenes"].size() * 2, rooms) << last["scenes"].dump();
  }
}

TEST(AppCheck, ReportsEveryProblemWithItsFile) {
  struct Case {
    std::string scene;
    int status;
    std::vector<std::string> mentions;
  };
  // A clean scene, a component type nobody registered, and JSON that breaks off. The last two must
  // name the file at fault.
  const std::vector<Case> cases = {
      {R"({"scene": "Good", "objects": [{"name": "Pic", "components": [{"type": "Image", "sprite": "shape:rect:#ff0000"}]}]})",
       0,
       {}},
      {R"({"scene": "Good", "objects": [{"name": "Pic", "components": [{"type": "NoSuchThing"}]}]})",
       1,
       {"Good.json", "NoSuchThing"}},
      {R"({"scene": "Good", "objects": [)", 1, {"Good.json"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.scene);
    // The scenes folder sits inside one named for this process; the clean-up removes that parent,
    // and so both.
    fs::path dir = fs::temp_directory_path() / ("app_check_" + std::to_string(getpid())) / "scenes";
    fs::create_directories(dir);
    std::ofstream(dir / "catalogue.json") << R"({"scenes": [{"name": "Good", "file": "Good.json"}]})";
    std::ofstream(dir / "Good.json") << c.scene;
    app::Options o;
    o.mode = app::Mode::Check;
    o.checkDir = dir.string();
    std::ostringstream out, err;
    EXPECT_EQ(app::runCheck(o, out, err), c.status) << out.str();
    for (auto& m : c.mentions) EXPECT_NE(out.str().find(m), std::string::npos) << out.str();
    if (c.status == 0) {
      // A clean check writes nothing to this stream, so output there means a problem was found.
      EXPECT_EQ(out.str(), "");
    }
    fs::remove_all(dir.parent_path());
  }
}

// The binary itself: exit statuses and the one-line advice without a display.
TEST(AppBinary, ExitStatuses) {
  const std::string bin = std::string(LS_BINARY_DIR) + "/app/little-school";
  // The program may not have been built along with the tests; then this is a skip, not a failure.
  if (!fs::exists(bin)) GTEST_SKIP() << "no " << bin;
  fs::path tmp = fs::temp_directory_path() / ("app_bin_" + std::to_string(getpid()));
  fs::create_directories(tmp / "data" / "scenes");
  // A data folder the real program can load: engine components only.
  std::ofstream(tmp / "data" / "scenes" / "catalogue.json") << R"({"scenes": [{"name": "P", "file": "P.json"}]})";
  std::ofstream(tmp / "data" / "scenes" / "P.json") << R"({"scene": "P", "objects": [{"name": "Dot", "size": [1, 1],
             "components": [{"type": "Image", "sprite": "shape:ellipse:#ff0000"}]}]})";
  const std::string out = (tmp / "out.txt").string();
  // A store of its own keeps these runs away from the player's preferences, which are the default.
  const std::string run = bin + " --headless --prefs " + (tmp / "p.sqlite").string();
  const std::string plain = " --data " + (tmp / "data").string();
  struct Case {
    std::string cmd;
    int status;
    std::string says;
  };
  // The statuses fall into three groups: 0 for a good run, 2 for a bad command line or script
  // line, 1 for a run that failed otherwise, such as an unreadable script, a lost trace or scenes
  // with problems. Where a message is read from the trace, its quotes appear escaped as in JSON.
  const std::vector<Case> cases = {
      {"printf 'tap Dot\\nscene\\n' | " + run + plain + " --script -", 0, R"("event":"scene","names":["P"])"},
      {"printf 'frames 3\\ntap Nobody\\nscene\\n' | " + run + plain + " --script -", 2, R"("frame":3,)"},
      {"printf 'jump\\n' | " + run + plain + " --script -", 2, "unknown command"},
      {run + plain + " --monkey 200 --seed 5", 0, R"("frames":200,"scenes":["P"])"},
      {run + plain + " --script " + (tmp / "none.txt").string(), 1, "cannot read the script"},
      // A trace that cannot be written is a failed run, said on standard error.
      {"printf 'tap Dot\\n' | " + run + plain + " --script - --trace /dev/full", 1,
       "the trace could not be written to /dev/full (No space left on device)"},
      {run + plain + " --monkey 200 --trace /dev/full", 1, "the trace could not be written to /dev/full"},
      {run + plain + " --script " + tmp.string(), 1, "cannot read the script " + tmp.string() + ": it is a folder"},
      {run + plain + " --monkey 9999999999999999999", 2,
       "--monkey 9999999999999999999 is out of range (1 to 100000000)"},
      {"printf 'frames 1e12\\n' | " + run + plain + " --script -", 2, "frames: \\\"1e12\\\" is out of range"},
      {run + " --data " + kFixture + " --script - < /dev/null", 1, "SceneLink"},  // unknown type
      {bin + " --bogus", 2, "usage: little-school"},
      {bin + " --check " + (tmp / "data" / "scenes").string(), 0, "no problems"},
      {bin + " --check " + kFixture + "/scenes", 1, "SceneLink"},
      // The advice goes to standard error.
      {"env -u DISPLAY -u WAYLAND_DISPLAY " + bin + " 2>&1 >/dev/null", 1,
       "little-school: no display found; run with --headless --script FILE (see README)\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // The parentheses make the redirection cover the whole pipeline, whose status is that of its
    // last command, the program, and not of printf. In the display case, "2>&1 >/dev/null" inside
    // them sends standard error to the file and drops standard output. Each run overwrites the
    // file, so no text carries over.
    int rc = std::system(("(" + c.cmd + ") > " + out + " 2>&1").c_str());
    // WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_NE(text.str().find(c.says), std::string::npos) << text.str();
  }
  fs::remove_all(tmp);
}

}  // namespace
