#include "engine/core/SceneData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/Errors.h"
#include "engine/core/SceneLoad.h"

// The loader's public entry points: a scene file, a catalogue, a whole folder checked. Reading
// files, fields, templates, the builder, copies and descriptions each have their own file.

namespace eng {
namespace fs = std::filesystem;
using namespace sceneload;

std::unique_ptr<Scene> buildScene(World& world, const std::string& path, const std::string& name) {
  std::vector<std::string> problems;
  auto scene = buildInto(world, path, name, problems, world.hasScene(name));
  if (!problems.empty()) throw DataError(joinProblems(problems));
  return scene;
}

namespace {
// The build of a held scene, with the files it reads listed; the caller holds back lifecycles.
std::unique_ptr<HeldScene> buildHeld(World& world, const std::string& path, const std::string& name) {
  std::vector<std::string> problems;
  auto held = std::make_unique<HeldScene>();
  ListFilesRead list(held->files);
  held->scene = buildInto(world, path, name, problems, world.hasScene(name), nullptr, nullptr, &held->found);
  if (!problems.empty()) throw DataError(joinProblems(problems));
  return held;
}
}  // namespace

std::unique_ptr<HeldScene> holdScene(World& world, const std::string& path, const std::string& name) {
  SceneBuildAccess::Suspend hold(world);
  return buildHeld(world, path, name);
}

std::unique_ptr<HeldScene> holdSceneAhead(World& world, const std::string& path, const std::string& name) {
  SceneBuildAccess::SuspendOnThisThread hold;
  return buildHeld(world, path, name);
}

std::vector<SceneEntry> readCatalogue(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataError(path + ": cannot open the scene catalogue");
  json doc;
  std::vector<std::string> problems;
  if (!readJson(path, in, doc, problems)) throw DataError(problems.front());
  std::vector<SceneEntry> out;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw DataError(path + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& e = doc["scenes"][i];
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() ||
        !e["file"].is_string())
      throw DataError(path + ": scenes[" + std::to_string(i) + "]: needs \"name\" and \"file\" strings");
    // Scene files sit in the catalogue's own folder, beside their templates/, where the check finds them.
    fs::path file(e["file"].get<std::string>());
    if (file.has_parent_path() || file.extension() != ".json")
      throw DataError(path + ": scenes[" + std::to_string(i) + "]: \"file\" must name a .json file in " +
                      fs::path(path).parent_path().string() + ", not " + describe(e["file"]));
    out.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
  }
  if (out.empty()) throw DataError(path + ": the catalogue lists no scene");
  return out;
}

std::vector<std::string> checkScenes(World& world, const std::string& scenesDir, const SceneRules& rules) {
  std::vector<std::string> problems;
  SceneBuildAccess::Suspend hold(world);
  std::map<std::string, std::string> nameOfFile;
  std::set<std::string> names;
  std::string cat = (fs::path(scenesDir) / "catalogue.json").string();
  bool haveCatalogue = false;
  try {
    for (auto& e : readCatalogue(cat)) {
      if (!names.insert(e.name).second) problems.push_back(cat + ": scene \"" + e.name + "\" is listed twice");
      nameOfFile[fs::path(e.file).lexically_normal().string()] = e.name;
      if (!fs::exists(fs::path(scenesDir) / e.file))
        problems.push_back(cat + ": scene \"" + e.name + "\": no file " + e.file);
    }
    haveCatalogue = true;
  } catch (const DataError& e) {
    problems.push_back(e.what());
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(scenesDir, ec))
    if (entry.path().extension() == ".json" && entry.path().filename() != "catalogue.json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    // A listed file is built under its catalogue name, which its "scene" must repeat.
    auto listed = nameOfFile.find(f.filename().string());
    std::string name = listed != nameOfFile.end() ? listed->second : f.stem().string();
    std::vector<SceneUse> uses;
    auto scene = buildInto(world, f.string(), name, problems, listed != nameOfFile.end(), &rules, &uses);
    if (!haveCatalogue) continue;
    for (auto& u : uses)
      if (!names.count(u.scene))
        problems.push_back(u.place + ": " + u.how + " scene \"" + u.scene + "\", which " + cat + " does not list");
  }
  return problems;
}

}  // namespace eng
