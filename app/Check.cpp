/*
 * Checks a folder of scene files and turns the outcome into an exit code. The options settle the
 * scene folder and the data folder, then a world with every module registered as headless is built
 * on that data and handed to the engine's scene check with the game's rules.
 */
#include "app/Check.h"

#include <filesystem>
#include <ostream>

#include "app/Modules.h"
#include "app/Program.h"
#include "engine/core/SceneData.h"
#include "engine/core/World.h"
#include "game/Game.h"

namespace app {
namespace fs = std::filesystem;

int runCheck(const Options& o, std::ostream& out, std::ostream& err) {
  std::string dataDir = o.dataDir;
  fs::path dir;
  if (!o.checkDir.empty()) {
    dir = fs::absolute(o.checkDir).lexically_normal();
    // A trailing slash leaves an empty last part: "school/scenes/" must become "school/scenes", or
    // its parent below would be scenes itself instead of school.
    if (dir.has_filename() == false) dir = dir.parent_path();
    // Scene files name assets relative to the folder above scenes/.
    if (dataDir.empty()) dataDir = dir.parent_path().string();
  } else {
    if (dataDir.empty()) dataDir = defaultDataDir();
    dir = fs::path(dataDir) / "scenes";
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "little-school: " << dir.string() << " is not a folder of scene files\n";
    return 1;
  }
  eng::WorldConfig cfg;
  cfg.dataDir = dataDir;
  eng::World world(cfg);
  modules::registerAll(world, true);
  std::vector<std::string> problems = eng::checkScenes(world, dir.string(), game::sceneRules());
  for (auto& p : problems) out << p << "\n";
  out.flush();
  if (problems.empty()) {
    err << "little-school: " << dir.string() << ": no problems\n";
    return 0;
  }
  err << "little-school: " << dir.string() << ": " << problems.size()
      << (problems.size() == 1 ? " problem\n" : " problems\n");
  return 1;
}

}  // namespace app
