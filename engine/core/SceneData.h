#pragma once
// Scene data: one JSON file per scene, templates defined once and placed with overrides.
//
//   {"scene": "Name", "objects": [OBJECT, ...]}
//   OBJECT   = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale", "size",
//               "anchor", "anchored", "components": [{"type": T, "enabled": b, FIELD: value...}],
//               "children": [OBJECT...]}
//            | {"template": "character", "id", "params": {"k": value}, "set": {"[childId.]Type.field": v},
//               and any OBJECT key to override (name, position, ...)}
//            | {"template": ROW, "id", "params", "at": [x, y]}   (several objects, moved by "at")
//   A template lives in scenes/templates/NAME.json as one OBJECT, or {"objects": [OBJECT...]} for
//   a row, with "params": {"k": {"description", "default"}} declaring what a placement gives; a
//   placement that misses one without a default or gives an undeclared one is an error. In its
//   strings "$k" is the value itself and "${k}" its text; a list element "$k" splices a list;
//   "...": "$k" merges an object. Ids inside a template are local to each placement: "c1"
//   placing a template with an object "standing" gives it the id "c1.standing", and refs
//   inside the template find their own placement's objects first.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/LateBinding.h"
#include "engine/core/World.h"

namespace eng {

// What scene data may ask for. Beyond these a file would overflow the loader's stack or take
// the memory of the whole game; each is checked at load, and its problem names the limit.
inline constexpr int kMaxNesting = 64;                  // levels of [ ] and { } in one file
inline constexpr int kMaxTemplateDepth = 16;            // templates placed inside templates
inline constexpr size_t kMaxSceneObjects = 20000;       // objects in one scene, templates expanded
inline constexpr size_t kMaxSceneFileBytes = 16 << 20;  // one file

// What the check holds scene names to, as the game knows them: the operations whose argument
// names a scene, the fields that hold one, and the names components load in code. Each must
// be in the catalogue.
struct SceneRules {
  std::vector<std::string> sceneOps;                              // "ReplaceScene"
  std::vector<std::pair<std::string, std::string>> sceneFields;   // {type, field}
  std::vector<std::pair<std::string, std::string>> loadedByCode;  // {type, scene name}
};

// Throws DataError listing every problem (file and place) when the file is broken.
std::unique_ptr<Scene> buildScene(World& world, const std::string& path, const std::string& name);
// Every problem of every scene file in dir (and its catalogue), "file: place: what".
// A catalogued file is built under its catalogue name.
std::vector<std::string> checkScenes(World& world, const std::string& scenesDir, const SceneRules& rules = {});
std::vector<SceneEntry> readCatalogue(const std::string& path);
// Reads and parses a scene file and the templates it places, keeping them for the build that
// will load it (the frame that switches to a room then only builds it). Problems are left for
// that build to report. Returns the texts its values hold (scene names, picture references).
std::set<std::string> readSceneAhead(World& world, const std::string& path);
// The same from any thread, for the game's data in dataDir.
std::set<std::string> readSceneAhead(const std::string& dataDir, const std::string& path);
// A copy of an object tree with components and current field values; references into the
// copied tree point at the copy. Used by World::instantiate.
GameObject& cloneTree(World& world, const GameObject& src, GameObject* parent, Scene* scene);
// What each late-bound component's ids found when its scene was built (by component and id).
using LateFound = std::map<std::pair<const Component*, std::string>, GameObject*>;
// A catalogue scene built once and never brought to life, to be shown again and again by
// World::loadSceneCopy without reading its data.
struct HeldScene {
  std::unique_ptr<Scene> scene;
  LateFound found;
  std::vector<std::string> files;  // every file its build read: the scene's and its templates
};
// Throws DataError like buildScene.
std::unique_ptr<HeldScene> holdScene(World& world, const std::string& path, const std::string& name);
// The same on a thread of its own while the world's frames go on: the build reads only the
// catalogue, the component types and the shared pictures and sounds, none of the live scenes.
std::unique_ptr<HeldScene> holdSceneAhead(World& world, const std::string& path, const std::string& name);
// A copy of every object of the held scene, as building its file gives it: references and
// bound buttons point into the copy.
std::unique_ptr<Scene> copyScene(World& world, const HeldScene& held);
// Every object of a built scene in hierarchy order: path, name, active, tag, layer, transform,
// rect, and each component with its declared fields (references as the target's path, button
// targets resolved to paths). Ids are left out: they are the data's own, not the scene's.
// Two files that build the same scene describe alike.
nlohmann::json describeScene(const Scene& scene);
// Builds a scene file without bringing it to life and describes it; throws DataError like
// buildScene.
nlohmann::json describeSceneFile(World& world, const std::string& path, const std::string& name);

}  // namespace eng
