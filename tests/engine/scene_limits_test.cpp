// Scene data that would crash, hang or exhaust the game: each broken file gives one problem
// naming the file, the place and the limit, at load and from the check, and the check goes on
// to the other files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "engine/media/Media.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Ui.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Joins n copies of open, then inner, then n copies of close, so nested("[", "]", 3) gives
// "[[[]]]". Every level uses the same pair, so close must end whatever open starts.
std::string nested(const std::string& open, const std::string& close, int n, const std::string& inner = "") {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// The wrapper stays on one line with fixed spacing. Expected messages below count columns from its
// start, so one more space here would shift them.
std::string scene(const std::string& name, const std::string& objects) {
  return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
}

// says is looked for inside the message, so it may hold just the telling part of it. The stem of
// file doubles as the scene's name in the catalogue, so stems must differ.
struct Case {
  std::string file, text, says;
};

// One world serves the whole test: the check runs once over the folder, then every broken scene is
// loaded into that same world, and last a good one. State left behind by a failed load would
// therefore show up in a later step.
TEST(SceneDataLimits, EachBrokenFileIsOneProblemWithItsPlaceAndTheRestIsChecked) {
  log::setEcho(false);
  // The process id keeps test runs going on at the same time out of each other's files. The extra
  // "scenes" level is there because the world is given the parent folder and the check the inner
  // one.
  fs::path dir = fs::temp_directory_path() / ("scene_limits_" + std::to_string(::getpid())) / "scenes";
  fs::create_directories(dir / "templates");
  // The stream is a temporary that closes when the statement ends, so the text is on disk before
  // anything reads the file.
  auto write = [&](const fs::path& p, const std::string& text) { std::ofstream(dir / p) << text; };
  write("templates/loop.json", R"({"name": "L", "children": [{"template": "loop"}]})");
  write("templates/ping.json", R"({"name": "Ping", "children": [{"template": "pong"}]})");
  // Neither ping nor pong places itself directly. The loop appears only when the chain is followed
  // through both, ping > pong > ping.
  write("templates/pong.json", R"({"name": "Pong", "children": [{"template": "ping"}]})");
  write("templates/odd.json", R"({"name": "Odd", "children": {"a": {"name": "x"}}})");
  std::string many;
  for (int i = 0; i < 150; ++i) many += std::string(i ? ", " : "") + R"({"name": "leaf"})";
  write("templates/many.json", R"({"name": "Many", "children": [)" + many + "]}");
  // Each placement of "many" brings the template's own object and its 150 leaves, so 150
  // placements make 150 * 151 = 22650 objects, above the limit of 20000, from a short scene file.
  std::string placements;
  for (int i = 0; i < 150; ++i) placements += std::string(i ? ", " : "") + R"({"template": "many"})";

  // DeepValues traced: 61 characters come before the first "[" and open three levels, so bracket
  // 61 is level 64 and bracket 62, at column 123, is one too many. Overflow's second line is raw
  // string text, so its indentation is data: 47 spaces plus 18 characters end the number at column
  // 65, and re-indenting it changes the message. The two layer cases stop at different bounds:
  // 1e300 is too big for any scene number, 3000000000 only for a 32-bit whole number.
  const std::vector<Case> cases = {
      {"SelfPlacing.json", scene("SelfPlacing", R"({"template": "loop"})"),
       "objects[0] (template loop) \"L\" > children[0] (template loop): template \"loop\" places itself (loop > loop)"},
      {"Through.json", scene("Through", R"({"name": "Room", "children": [{"template": "ping"}]})"),
       "template \"ping\" places itself (ping > pong > ping)"},
      {"DeepValues.json", scene("DeepValues", R"({"name": "A", "comment": )" + nested("[", "]", 50000) + "}"),
       "line 1, column 123: nested deeper than 64 levels (the limit)"},
      {"DeepChildren.json",
       scene("DeepChildren", nested(R"({"name": "a", "children": [)", "]}", 30000, R"({"name": "z"})")),
       "nested deeper than 64 levels (the limit)"},
      {"Overflow.json", scene("Overflow", R"({"name": "A",
                                              "position": [1e999, 0]})"),
       "not valid JSON at line 2, column 65: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
      {"HugeLayer.json", scene("HugeLayer", R"({"name": "A", "layer": 1e300})"),
       "HugeLayer.json: objects[0] > layer: 1e+300 is beyond the largest number scene data may hold"},
      {"WideLayer.json", scene("WideLayer", R"({"name": "A", "layer": 3000000000})"),
       "objects[0] \"A\" > layer: expected a whole number from -2147483648 to 2147483647, found 3000000000"},
      {"NumberName.json", scene("NumberName", R"({"name": 12})"), "objects[0]: an object needs a \"name\" string"},
      {"OddChildren.json", scene("OddChildren", R"({"template": "odd", "children": [{"name": "kid"}]})"),
       "objects[0] (template odd) \"Odd\" > children: expected a list"},
      {"Body.json", scene("Body", R"({"name": "A", "components": [{"type": "Rigidbody2D", "bodyType": 99}]})"),
       "(Rigidbody2D) > bodyType: expected one of \"dynamic\" \"kinematic\" \"static\", found 99"},
      {"Flood.json", scene("Flood", R"({"name": "Tap", "components": [{"type": "ParticleSystem", "rate": 1e30}]})"),
       "(ParticleSystem) > rate: 1e+30 is beyond the limit (0 to 10000)"},
      {"Crowd.json",
       scene("Crowd", R"({"name": "Tap", "components": [{"type": "ParticleSystem", "maxParticles": 2000000000}]})"),
       "(ParticleSystem) > maxParticles: 2000000000 is beyond the limit (0 to 10000)"},
      {"TooMany.json", scene("TooMany", placements), "the scene has more than 20000 objects (the limit)"},
      {"LongText.json",
       scene("LongText",
             R"({"name": "Sign", "components": [{"type": "Text", "text": ")" + std::string(1001, 'a') + "\"}]}"),
       "(Text) > text length: 1001 is beyond the limit (0 to 1000)"},
      // Sizes and scales a picture or a collider cannot have.
      {"Inside.json", scene("Inside", R"({"name": "B", "size": [-4.2, -2.2]})"),
       "objects[0] \"B\" > size: must not be negative"},
      {"Flat.json", scene("Flat", R"({"name": "B", "scale": [1, 0]})"),
       "objects[0] \"B\" > scale: must be positive, found [1,0]"},
      {"Mirror.json", scene("Mirror", R"({"name": "B", "scale": -1})"), "scale: must be positive"},
      {"Box.json", scene("Box", R"({"name": "B", "components": [{"type": "BoxCollider2D", "size": [1, -1]}]})"),
       "(BoxCollider2D) > size: -1 is beyond the limit (0 to 1000000)"},
      {"Ball.json", scene("Ball", R"({"name": "B", "components": [{"type": "CircleCollider2D", "radius": -0.5}]})"),
       "(CircleCollider2D) > radius: -0.5 is beyond the limit"},
  };
  // The list is left open here and closed when written. The loop puts a comma before each entry it
  // adds, which is valid JSON only because Good is already first.
  std::string catalogue = R"({"scenes": [{"name": "Good", "file": "Good.json"})";
  for (auto& c : cases) {
    write(c.file, c.text);
    catalogue += R"(, {"name": ")" + fs::path(c.file).stem().string() + R"(", "file": ")" + c.file + "\"}";
  }
  write("catalogue.json", catalogue + "]}");
  write("Good.json", scene("Good", R"({"name": "Fine", "layer": 5, "position": [1, 2]})"));

  World w(WorldConfig{dir.parent_path().string(), "", 1});
  registerMedia(w);
  registerPhysics(w);
  registerUi(w);
  // Called after all files are written, and once for all of them, so a problem that stopped the
  // check early would leave later cases without theirs.
  std::vector<std::string> problems = checkScenes(w, dir.string());
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = (dir / c.file).string();
    std::vector<std::string> mine;
    // rfind with start 0 is a "begins with" test. A problem that merely mentions this path further
    // on is not counted as the file's own.
    for (auto& p : problems)
      if (p.rfind(path + ":", 0) == 0) mine.push_back(p);
    // Fails on none as well as on several, so one fault may not set off follow-up problems. It
    // also guards mine[0] below.
    ASSERT_EQ(mine.size(), 1u) << ::testing::PrintToString(mine);
    EXPECT_NE(mine[0].find(c.says), std::string::npos) << mine[0];
    // Loading it in the game fails the same way, and leaves the game as it was.
    w.loadCatalogue();
    // DataError alone is caught. Any other exception leaves the test body and fails it, and a load
    // that returns normally reaches ADD_FAILURE.
    try {
      w.loadSceneNow(fs::path(c.file).stem().string());
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  for (auto& p : problems) EXPECT_EQ(p.find("Good.json"), std::string::npos) << p;
  // Loads in the world that has just refused every broken scene, which shows that those failures
  // left it usable.
  w.loadSceneNow("Good");
  EXPECT_EQ(w.find("Fine")->layer, 5);

  // A catalogue entry the check would not find: in another folder.
  write("catalogue.json", R"({"scenes": [{"name": "Good", "file": "sub/Good.json"}]})");
  problems = checkScenes(w, dir.string());
  // The broken files are still in the folder, so more problems may follow. The catalogue's own
  // must come first.
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("catalogue.json: scenes[0]: \"file\" must name a .json file in"), std::string::npos)
      << problems[0];
  fs::remove_all(dir.parent_path());
  log::setEcho(true);
}

}  // namespace
