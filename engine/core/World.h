#pragma once
// The running game: loaded scenes, the frame loop on a fixed-step game clock, deferred destroy
// and scene loads, continuations, and the services behaviours reach (input, screen, prefs,
// random, assets, trace). One World is current at a time; eng::world() returns it.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Overlay.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Slots.h"
#include "engine/core/Task.h"
#include "engine/core/Trace.h"

namespace eng {

struct HeldScene;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* findById(const std::string& id) const;

 private:
  friend class World;
  friend class GameObject;
  friend struct SceneBuildAccess;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Engine-wide work done at fixed points of the frame (physics, the event system, tweens,
// the ads' main-thread queue). Systems are owned by the world.
class System {
 public:
  virtual ~System() = default;
  virtual void beforeUpdate() {}  // after input is in, before physics and update()
  // Once a frame after beforeUpdate, with the frame's time; physics runs its own fixed steps.
  virtual void fixedStep(float frameDt) {}
  virtual void afterUpdate() {}  // after continuations and lateUpdate
  virtual void onObjectDestroyed(GameObject&) {}
  virtual void onSceneUnloading() {}
};

struct WorldConfig {
  std::string dataDir;    // holds scenes/ and assets/
  std::string prefsPath;  // empty: in memory
  uint64_t seed = 1;
  float frameTime = 1.f / 60.f;
  float fixedTime = 1.f / 50.f;  // physics rate, independent of the frame rate
};

struct SceneEntry {
  std::string name;
  std::string file;  // relative to dataDir/scenes
};

class World {
 public:
  explicit World(WorldConfig cfg = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  static World* current();

  // Scene catalogue: scenes/catalogue.json unless set directly; the first entry is shown first.
  void loadCatalogue();
  void setCatalogue(std::vector<SceneEntry> entries) { catalogue_ = std::move(entries); }
  const std::vector<SceneEntry>& catalogue() const { return catalogue_; }
  bool hasScene(const std::string& name) const;
  // Takes effect at the end of the current frame; the caller's handler runs to its end.
  // An unknown name is reported once as an error and the current scene keeps running.
  void loadScene(const std::string& name);
  // Replaces the loaded scenes at once (start-up and tests). Throws DataError on broken data,
  // in which case nothing is replaced.
  void loadSceneNow(const std::string& name);
  // Replaces the loaded scenes with a copy of a scene kept by holdScene, as loadSceneNow
  // would with its file (the script fuzzer starts every input from the same first scene).
  void loadSceneCopy(const HeldScene& held);
  // A catalogue scene built ahead from its file at path and never brought to life, for a room
  // a door may lead to next: loading it copies this instead of building the file again, while
  // the file is as it was. Every one kept is let go when scenes are loaded.
  void keepAhead(const std::string& path, std::unique_ptr<HeldScene> held);
  bool keptAhead(const std::string& name) const;
  // The scenes that components of a type load by name in their code, {type, scene}: the rooms
  // read ahead of a scene's switch are those its data names and those its components load.
  void setLoadedByCode(std::vector<std::pair<std::string, std::string>> typeAndScene) {
    loadedByCode_ = std::move(typeAndScene);
  }
  const std::vector<std::pair<std::string, std::string>>& loadedByCode() const { return loadedByCode_; }
  // Builds an extra scene from a file path without unloading (tests).
  Scene& addSceneFromFile(const std::string& path, const std::string& name = "");
  Scene& addEmptyScene(const std::string& name);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  std::vector<std::string> sceneNames() const;
  std::string activeSceneName() const;

  // Objects.
  GameObject& create(const std::string& name, GameObject* parent = nullptr, Scene* scene = nullptr);
  // A copy of a template with its children, components, current field values, tag, layer and
  // child states, placed at a world position with no rotation, at the top of the template's scene.
  GameObject& instantiate(const GameObject& tmpl, Vec3 worldPos);
  GameObject& instantiate(const GameObject& tmpl, Vec3 worldPos, GameObject* parent);
  void destroy(GameObject& obj, float delay = 0);
  void dontDestroyOnLoad(GameObject& obj);
  GameObject* find(const std::string& name) const;                     // first active, hierarchy order
  std::vector<GameObject*> findWithTag(const std::string& tag) const;  // active ones
  template <class T>
  T* findComponent() const {  // first live one on an active object, hierarchy order
    T* found = nullptr;
    forEachObject([&](GameObject& o) {
      if (!found && o.activeInHierarchy())
        if (T* t = o.get<T>()) found = t;
    });
    return found;
  }
  void forEachObject(const std::function<void(GameObject&)>& fn) const;  // hierarchy order

  // Frames.
  void step();  // one frame of frameTime
  void runFrames(long n);
  void runSeconds(double s);       // whole frames covering s
  long framesFor(double s) const;  // how many runSeconds runs
  double time() const { return time_; }
  float deltaTime() const { return cfg_.frameTime; }
  float fixedDeltaTime() const { return cfg_.fixedTime; }
  long frameCount() const { return frame_; }
  // Wall-clock seconds spent in the systems' fixed steps (physics) since the world began.
  double fixedStepSeconds() const { return fixedStepSeconds_; }

  // Services.
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  Prefs& prefs() { return *prefs_; }
  Random& random() { return random_; }
  Assets& assets() { return *assets_; }
  Registry& registry() { return registry_; }
  SlotStore& slots() { return slots_; }
  const WorldConfig& config() const { return cfg_; }
  void setTrace(TraceSink* sink) { trace_ = sink; }
  void trace(const std::string& type, const nlohmann::json& fields);
  // Systems run in the order added.
  template <class S>
  S& addSystem(std::unique_ptr<S> s) {
    S& r = *s;
    systems_.push_back(std::move(s));
    return r;
  }
  template <class S>
  S* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }
  // Runs fn and catches what a failing handler throws: Missing ends the handler silently
  // (one debug line); anything else is logged as an error. Returns false on failure.
  static bool guard(const char* where, const std::function<void()>& fn);
  // Overlays drawn over the scene; not owned.
  void addOverlay(Overlay* o);
  void removeOverlay(Overlay* o);
  const std::vector<Overlay*>& overlays() const { return overlays_; }
  // Called after a scene has been loaded (the trace's "scene" event, the app's hooks).
  std::vector<std::function<void(const std::string&)>> onSceneLoaded;
  // Work queued from any thread, run on the main thread at the end of the next frame.
  void post(std::function<void()> fn);

  // Engine internals used by components and tasks.
  void scheduleTask(Component& owner, Task task);
  void stopTasks(const Component& owner);
  void markStartPending(Component& c);

 private:
  friend class GameObject;
  friend class Component;
  friend struct SceneBuildAccess;
  void endOfFrame();
  void runTasks();
  void destroyNow(GameObject& obj);
  void unloadForSceneChange();
  void buildAndActivate(std::unique_ptr<Scene> scene);
  void callStarts();

  WorldConfig cfg_;
  std::vector<SceneEntry> catalogue_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* persistent_ = nullptr;  // objects that survive scene loads
  std::string pendingLoad_;
  std::vector<std::pair<std::string, std::string>> loadedByCode_;
  struct KeptAhead;
  std::vector<std::unique_ptr<KeptAhead>> keptAhead_;
  std::vector<std::unique_ptr<KeptAhead>> droppedAhead_;  // from the last load, destroyed one a frame
  std::vector<std::pair<Ref<GameObject>, double>> pendingDestroy_;
  struct TaskEntry {
    std::weak_ptr<char> owner;
    const Component* ownerPtr;
    Task task;
  };
  std::vector<TaskEntry> tasks_;
  Task::Handle running_;        // the continuation being resumed, if any
  bool cancelRunning_ = false;  // it was stopped while running
  std::vector<Ref<Component>> startPending_;
  // The frame's list of live components, kept between frames so a frame allocates nothing.
  std::vector<std::pair<Component*, std::weak_ptr<char>>> liveSpare_;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<Overlay*> overlays_;
  std::vector<std::string> reportedMissingScenes_;
  struct Posted;
  std::unique_ptr<Posted> posted_;
  Input input_;
  Screen screen_;
  std::unique_ptr<Prefs> prefs_;
  Random random_;
  std::unique_ptr<Assets> assets_;
  Registry registry_;
  SlotStore slots_;
  TraceSink* trace_ = nullptr;
  double time_ = 0;
  double fixedStepSeconds_ = 0;
  long frame_ = 0;
  World* previous_ = nullptr;
  int activationSuspended_ = 0;      // while building scenes and copies: no lifecycle calls yet
  bool activationSuspended() const;  // also while this thread builds a scene ahead
};

inline World& world() {
  World* w = World::current();
  if (!w) missing("no world");
  return *w;
}

}  // namespace eng
