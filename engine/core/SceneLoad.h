#pragma once
// What the scene loader's files share: reading files, fields from JSON, templates and the
// builder. Not part of the engine's face (that is SceneData.h); only engine/core/Scene*.cpp
// include it.
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/SceneData.h"

namespace eng {

// The loader's privileged access to objects it is still building.
struct SceneBuildAccess {
  static void addChild(GameObject& parent, std::unique_ptr<GameObject> c) { parent.attachChild(std::move(c)); }
  static void addRoot(Scene& s, std::unique_ptr<GameObject> o) {
    std::vector<GameObject*> stack{o.get()};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->scene_ = &s;
      for (auto* k : g->children()) stack.push_back(k);
    }
    s.roots_.push_back(std::move(o));
  }
  static void setActiveFlag(GameObject& o, bool on) { o.active_ = on; }
  static void setEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
  static void attachComponent(GameObject& o, std::unique_ptr<Component> c) {
    c->object_ = &o;
    o.components_.push_back(std::move(c));
  }
  struct Suspend {
    World& w;
    explicit Suspend(World& world) : w(world) { w.activationSuspended_++; }
    ~Suspend() { w.activationSuspended_--; }
  };
  // The same for a build on another thread, leaving the world's own frame as it is.
  struct SuspendOnThisThread {
    SuspendOnThisThread();
    ~SuspendOnThisThread();
  };
};

namespace sceneload {
using json = nlohmann::json;

// ---- Reading files (SceneRead.cpp) ----

// A short rendering of a value for messages.
std::string describe(const json& j);
// Parses a file of scene data; false with its problems ("path: place: what") added.
bool readJson(const std::string& path, std::istream& in, json& out, std::vector<std::string>& problems);
// While one lives, the files readJson reads on this thread are listed (a build's scene file and
// its templates, for telling later whether any was written since).
class ListFilesRead {
 public:
  explicit ListFilesRead(std::vector<std::string>& into);
  ~ListFilesRead();
  ListFilesRead(const ListFilesRead&) = delete;
  ListFilesRead& operator=(const ListFilesRead&) = delete;

 private:
  std::vector<std::string>* before_;
};
// An integer that fits an int.
bool wholeInt(const json& j, int& out);
// A member that is a string, or "".
std::string textOf(const json& obj, const char* key);
std::string shown(double v);

// ---- Fields from JSON (SceneFields.cpp) ----

struct PendingRef {
  enum Kind { Object, ObjectInList, Comp } kind;
  Ref<GameObject>* objRef = nullptr;
  std::vector<Ref<GameObject>>* list = nullptr;
  size_t index = 0;
  CompRefBase* compRef = nullptr;
  std::string id, scope, place;
};

// Reads a component's fields from its JSON; references are left in refs for the builder to
// resolve. Returns the names of the fields the component declares.
std::set<std::string> readFields(Component& c, World& w, const json& comp, const std::string& place,
                                 const std::string& scope, std::vector<std::string>& problems,
                                 std::vector<PendingRef>& refs);

// ---- Templates (SceneTemplates.cpp) ----

struct Template {
  std::string path;
  json body;    // the OBJECT, or the row's list
  json params;  // the declarations
  bool row = false;
};

// The templates one build places, each file read once; problems go to the build's list.
class TemplateLibrary {
 public:
  TemplateLibrary(World& w, std::string scenesDir, std::vector<std::string>& problems)
      : world_(w), dir_(std::move(scenesDir)), problems_(problems) {}
  // The template, or nullptr with its problems reported.
  const Template* load(const std::string& name, const std::string& place);
  // The values a placement gives a template: its params, checked against the declarations,
  // and the defaults of those it leaves out.
  bool paramValues(const Template& t, const std::string& name, const json& placement, const std::string& place,
                   json& values);
  // Expands a placed one-object template into a plain OBJECT; returns false on problems.
  bool expand(json& obj, const std::string& place, std::string& rootLocalId);
  // Puts the values into j ("$k", "${k}", spliced lists, merged objects).
  void substitute(const json& values, const std::string& place, json& j);

 private:
  void problem(const std::string& place, const std::string& what) { problems_.push_back(place + ": " + what); }
  World& world_;
  std::string dir_;  // scenes dir
  std::vector<std::string>& problems_;
  std::map<std::string, std::optional<Template>> cache_;
};

// The first "${...}" left in s, or "".
std::string unreplaced(const std::string& s);
// "objects[3] (template iconButton "bellButton")": where a placement is, by its template and
// the name or id it gives.
std::string placementPlace(const std::string& place, const json& placement);

// ---- Building (SceneBuilder.cpp) ----

// A scene name the built scene may load, where it was written and how it is used.
struct SceneUse {
  std::string scene, place, how;
};

std::string joinProblems(const std::vector<std::string>& p);
std::unique_ptr<Scene> buildInto(World& world, const std::string& path, const std::string& name,
                                 std::vector<std::string>& problems, bool catalogued, const SceneRules* rules = nullptr,
                                 std::vector<SceneUse>* uses = nullptr, LateFound* found = nullptr);

}  // namespace sceneload
}  // namespace eng
