/*
 * Runs the game world: it owns the scenes and their objects, changes scenes, and advances
 * everything one frame at a time in step(). Scenes and copies are built while activation is
 * suspended and activated once complete. Destroys, scene loads and work from other threads are
 * queued during a frame and carried out at its end, while coroutines resume between update() and
 * lateUpdate(). Game code can destroy objects or start new work at nearly any point, so loops here
 * go by index, by Ref or by life token. Calls into that code mostly go through guard(), which logs
 * exceptions and carries on.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/core/SceneLoad.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
// One per thread. The constructor and step() set it, and the awaitables and currentSlots() find
// their world through it.
thread_local World* currentWorld = nullptr;

// No lifecycle calls while objects are being built: they start once the whole tree exists.
struct Suspended {
  // A count and not a flag, so holds can nest: activation is allowed again only when the outermost
  // one ends.
  int& depth;
  explicit Suspended(int& d) : depth(d) { ++depth; }
  ~Suspended() { --depth; }
};
}  // namespace

// Work handed over by post(). The mutex covers just the queue; step() takes the whole list out
// before running it.
struct World::Posted {
  std::mutex mu;
  std::vector<std::function<void()>> queue;
};

World* World::current() { return currentWorld; }

SlotStore& currentSlots() { return world().slots(); }

World::World(WorldConfig cfg)
    : cfg_(std::move(cfg)),
      posted_(std::make_unique<Posted>()),
      prefs_(std::make_unique<Prefs>(cfg_.prefsPath)),
      random_(cfg_.seed),
      assets_(std::make_unique<Assets>(cfg_.dataDir)) {
  // Worlds can nest on a thread: the destructor makes this one current again if the new world is
  // still current then.
  previous_ = currentWorld;
  currentWorld = this;
  auto persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_ = persistent.get();
  scenes_.push_back(std::move(persistent));
  // These hooks capture this, so the World must stay at its address while prefs_ lives. Testing
  // trace_ first saves building the JSON when nobody listens.
  prefs_->onWrite = [this](const std::string& key, int value) {
    if (trace_) trace("pref", {{"key", key}, {"value", value}});
  };
  prefs_->onRemove = [this](const std::string& key) {
    if (trace_) trace("pref", {{"key", key}, {"removed", true}});
  };
}

namespace {
// Per thread, so a build on one thread does not hold back activation on another, as the world's
// own counter would.
thread_local int suspendedHere = 0;  // builds ahead on this thread
}  // namespace

SceneBuildAccess::SuspendOnThisThread::SuspendOnThisThread() { ++suspendedHere; }
SceneBuildAccess::SuspendOnThisThread::~SuspendOnThisThread() { --suspendedHere; }

bool World::activationSuspended() const { return activationSuspended_ || suspendedHere; }

namespace {
using FileStamp = std::pair<fs::file_time_type, std::uintmax_t>;
// A file's time and size: the same again means it was not written since (none: not there).
std::optional<FileStamp> stampOf(const std::string& path) {
  // The error codes keep a missing file from throwing; it gives no stamp instead.
  std::error_code ec, ec2;
  FileStamp stamp{fs::last_write_time(path, ec), fs::file_size(path, ec2)};
  if (ec || ec2) return std::nullopt;
  return stamp;
}
}  // namespace

// A scene built before it is needed, with what is required to tell whether its files still match.
struct World::KeptAhead {
  std::unique_ptr<HeldScene> held;
  std::string path;
  // The scene's file and every template its build read, as they were then.
  std::vector<std::pair<std::string, FileStamp>> stamps;
  // A file that has gone gives no stamp, which differs from the kept one, so it counts as changed.
  bool unchanged() const {
    return std::all_of(stamps.begin(), stamps.end(), [](auto& s) { return stampOf(s.first) == s.second; });
  }
};

// The order matters: objects go first, then the tasks, then the systems, which objects may still
// reach while being destroyed. Roots are dropped directly and not through destroyNow(), so no
// onDestroy() pass is made here.
World::~World() {
  // Destroy objects while the world (and its systems) still exist.
  activationSuspended_++;
  keptAhead_.clear();
  droppedAhead_.clear();
  for (auto& s : scenes_) s->roots_.clear();
  tasks_.clear();
  systems_.clear();
  if (currentWorld == this) currentWorld = previous_;
}

// Runs fn and returns whether it finished. Missing only stops the call and is logged at debug
// level; other standard exceptions are logged as errors. An exception not derived from
// std::exception passes through.
bool World::guard(const char* where, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const Missing& e) {
    log::debug(std::string(where) + " stopped: " + e.what());
  } catch (const std::exception& e) {
    log::error(std::string(where) + " failed: " + e.what());
  }
  return false;
}

void World::trace(const std::string& type, const nlohmann::json& fields) {
  if (trace_) trace_->event(type, fields);
}

// Adding an overlay twice keeps one entry but sorts again, which picks up a changed order(). The
// stable sort leaves overlays of equal order as they were.
void World::addOverlay(Overlay* o) {
  if (std::find(overlays_.begin(), overlays_.end(), o) == overlays_.end()) overlays_.push_back(o);
  std::stable_sort(overlays_.begin(), overlays_.end(), [](Overlay* a, Overlay* b) { return a->order() < b->order(); });
}
void World::removeOverlay(Overlay* o) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
}

// Can be called from any thread; fn runs on the thread that calls step(), near the end of a frame.
void World::post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(posted_->mu);
  posted_->queue.push_back(std::move(fn));
}

// ---- Scenes -------------------------------------------------------------------------------

GameObject* Scene::findById(const std::string& id) const {
  GameObject* found = nullptr;
  // Depth first, parents before children, inactive objects included. The first match ends the
  // search.
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    if (found) return;
    if (o.id == id) {
      found = &o;
      return;
    }
    for (auto* c : o.children()) walk(*c);
  };
  for (auto& r : roots_) walk(*r);
  return found;
}

void World::loadCatalogue() {
  std::string path = (fs::path(cfg_.dataDir) / "scenes" / "catalogue.json").string();
  catalogue_ = readCatalogue(path);
}

bool World::hasScene(const std::string& name) const {
  return std::any_of(catalogue_.begin(), catalogue_.end(), [&](auto& e) { return e.name == name; });
}

// Only notes the name; endOfFrame() does the load, so the caller's objects live through the
// current frame. Of several calls in one frame the last known name wins. An unknown name is logged
// once, however often it is asked for.
void World::loadScene(const std::string& name) {
  if (!hasScene(name)) {
    if (std::find(reportedMissingScenes_.begin(), reportedMissingScenes_.end(), name) == reportedMissingScenes_.end()) {
      reportedMissingScenes_.push_back(name);
      log::error("scene \"" + name + "\" is not in the scene catalogue; staying in \"" + activeSceneName() + "\"");
    }
    return;
  }
  pendingLoad_ = name;
}

// Throws DataError for a name outside the catalogue, and lets errors from building pass to the
// caller.
void World::loadSceneNow(const std::string& name) {
  auto it = std::find_if(catalogue_.begin(), catalogue_.end(), [&](auto& e) { return e.name == name; });
  if (it == catalogue_.end()) throw DataError("scene \"" + name + "\" is not in the scene catalogue");
  std::string path = (fs::path(cfg_.dataDir) / "scenes" / it->file).string();
  // Build first: broken data leaves the current scenes untouched.
  std::unique_ptr<Scene> scene;
  {
    // The block ends the hold before buildAndActivate(), whose activation must not be suspended.
    Suspended hold(activationSuspended_);
    const HeldScene* kept = nullptr;
    // A kept scene counts only if its path matches and none of its files changed; otherwise the
    // scene is built from the files.
    for (auto& k : keptAhead_)
      if (k->held->scene->name() == name && k->path == path && k->unchanged()) kept = k->held.get();
    // Copied here, before unloadForSceneChange() moves the kept scenes away.
    scene = kept ? copyScene(*this, *kept) : buildScene(*this, path, name);
  }
  unloadForSceneChange();
  buildAndActivate(std::move(scene));
  for (auto& cb : onSceneLoaded) cb(name);
  trace("scene", {{"name", name}});
}

// Like loadSceneNow(), but from a scene the caller holds, with no look at the catalogue or the
// files.
void World::loadSceneCopy(const HeldScene& held) {
  std::unique_ptr<Scene> scene;
  {
    Suspended hold(activationSuspended_);
    scene = copyScene(*this, held);
  }
  // Copied out because scene is moved from below, while the callbacks still need the name.
  const std::string name = scene->name();
  unloadForSceneChange();
  buildAndActivate(std::move(scene));
  for (auto& cb : onSceneLoaded) cb(name);
  trace("scene", {{"name", name}});
}

// Adds to the loaded scenes instead of replacing them. Without a name it takes the file's stem:
// rooms/hall.json becomes "hall".
Scene& World::addSceneFromFile(const std::string& path, const std::string& name) {
  std::unique_ptr<Scene> scene;
  {
    Suspended hold(activationSuspended_);
    scene = buildScene(*this, path, name.empty() ? fs::path(path).stem().string() : name);
  }
  Scene& ref = *scene;
  buildAndActivate(std::move(scene));
  return ref;
}

Scene& World::addEmptyScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(name));
  return *scenes_.back();
}

// Takes a finished scene into the world, then activates its roots.
void World::buildAndActivate(std::unique_ptr<Scene> scene) {
  Scene* s = scene.get();
  scenes_.push_back(std::move(scene));
  // Activation runs game code that may add or destroy roots, so the loop uses its own list of Refs
  // and skips those that have become empty.
  std::vector<Ref<GameObject>> roots;
  for (auto& r : s->roots_) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (GameObject* o = r.get(); o && o->activeInHierarchy()) o->propagateActive(false);
}

// Keeps a built scene for a later loadSceneNow(). If any of its files cannot be stamped, the scene
// is not kept, since a later change could not be noticed.
void World::keepAhead(const std::string& path, std::unique_ptr<HeldScene> held) {
  if (!held || !held->scene) return;
  auto k = std::make_unique<KeptAhead>();
  std::vector<std::string> files = held->files;
  if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  for (const std::string& f : files) {
    std::optional<FileStamp> stamp = stampOf(f);
    if (!stamp) return;
    k->stamps.emplace_back(f, *stamp);
  }
  k->path = path;
  k->held = std::move(held);
  keptAhead_.push_back(std::move(k));
}

// Tells only that a scene of this name is held; whether its files still match is tested when it is
// loaded.
bool World::keptAhead(const std::string& name) const {
  return std::any_of(keptAhead_.begin(), keptAhead_.end(), [&](auto& k) { return k->held->scene->name() == name; });
}

void World::unloadForSceneChange() {
  // Let go of one a frame from the next on (in step): a room of hundreds of objects takes a
  // millisecond or more to destroy, which the switching frame need not pay.
  for (auto& k : keptAhead_) droppedAhead_.push_back(std::move(k));
  keptAhead_.clear();
  // Systems hear of the change while the old objects still exist.
  for (auto& sys : systems_) sys->onSceneUnloading();
  for (auto& s : scenes_) {
    if (s.get() == persistent_) continue;
    // destroyNow() erases from roots_, so the loop needs a list of its own.
    std::vector<GameObject*> roots;
    for (auto& r : s->roots_) roots.push_back(r.get());
    for (auto* r : roots) destroyNow(*r);
  }
  scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() != persistent_; }),
                scenes_.end());
  // Forgets destroys whose object is gone; those for objects that survive the load stay due.
  pendingDestroy_.erase(
      std::remove_if(pendingDestroy_.begin(), pendingDestroy_.end(), [](auto& p) { return p.first.empty(); }),
      pendingDestroy_.end());
}

std::vector<std::string> World::sceneNames() const {
  std::vector<std::string> out;
  for (auto& s : scenes_)
    if (s.get() != persistent_) out.push_back(s->name());
  return out;
}

// The first loaded scene apart from the persistent one, or "" when there is none.
std::string World::activeSceneName() const {
  for (auto& s : scenes_)
    if (s.get() != persistent_) return s->name();
  return "";
}

// ---- Objects ------------------------------------------------------------------------------

GameObject& World::create(const std::string& name, GameObject* parent, Scene* scene) {
  auto obj = std::make_unique<GameObject>(*this, name);
  GameObject& ref = *obj;
  if (parent) {
    parent->attachChild(std::move(obj));
  } else {
    if (!scene) {
      // No break, so the scene loaded last is chosen, whereas activeSceneName() reports the first.
      for (auto& s : scenes_)
        if (s.get() != persistent_) scene = s.get();
      if (!scene) scene = &addEmptyScene("Untitled");
    }
    ref.scene_ = scene;
    scene->roots_.push_back(std::move(obj));
  }
  return ref;
}

// Moves the whole tree that obj belongs to, even when obj is a child deep inside it.
void World::dontDestroyOnLoad(GameObject& obj) {
  GameObject& r = obj.root();
  if (r.scene_ == persistent_ || !r.scene_) return;
  auto& roots = r.scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &r; });
  if (it == roots.end()) return;
  // Ownership is taken out before the erase, which would otherwise delete the tree.
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots.erase(it);
  // Each object stores its scene, so the whole subtree has to be told.
  std::vector<GameObject*> stack{owned.get()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_ = persistent_;
    for (auto* k : o->childPtrs_) stack.push_back(k);
  }
  persistent_->roots_.push_back(std::move(owned));
}

// Only queues; endOfFrame() destroys. Without a delay the object is marked at once and find()
// skips it from then on. With one it stays findable until due: asked at time 10 with delay 2, it
// goes at the end of the first frame to reach 12.
void World::destroy(GameObject& obj, float delay) {
  if (obj.destroyPending_) return;
  if (delay <= 0) obj.destroyPending_ = true;
  pendingDestroy_.emplace_back(Ref<GameObject>(&obj), time_ + std::max(0.f, delay));
}

// Destroys at once, in this order: onDisable through the subtree, onDestroy and the systems'
// notice for each object, then deletion.
void World::destroyNow(GameObject& obj) {
  // The callbacks below can destroy this very object; the Ref shows it, and is tested after each
  // round of them.
  Ref<GameObject> self(&obj);
  bool wasActive = obj.activeInHierarchy();
  // Deactivate the subtree (onDisable), then onDestroy everywhere.
  if (wasActive) {
    obj.active_ = false;
    obj.propagateActive(true);
  }
  std::vector<GameObject*> all;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    all.push_back(&o);
    for (auto* c : o.childPtrs_) collect(*c);
  };
  if (!self) return;
  collect(obj);
  for (auto* o : all) {
    // Components that never awoke get no onDestroy().
    for (auto& c : o->components_)
      if (c->awoken_) World::guard("onDestroy", [&] { c->onDestroy(); });
    for (auto& sys : systems_) sys->onObjectDestroyed(*o);
  }
  if (!self) return;
  if (obj.parent_) {
    obj.parent_->detachChild(&obj);  // unique_ptr returned and dropped: deletes the subtree
  } else if (obj.scene_) {
    auto& roots = obj.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &obj; });
    if (it != roots.end()) roots.erase(it);
  }
}

// Visits inactive objects too, each parent before its children. Looping by index with the size
// read anew lets fn add objects, and ones appended ahead of the walk are visited as well.
void World::forEachObject(const std::function<void(GameObject&)>& fn) const {
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    fn(o);
    for (size_t i = 0; i < o.childPtrs_.size(); ++i) walk(*o.childPtrs_[i]);
  };
  // Loaded scenes first, in load order, then the objects that survive loads.
  for (auto& s : scenes_)
    if (s.get() != persistent_)
      for (size_t i = 0; i < s->roots_.size(); ++i) walk(*s->roots_[i]);
  for (size_t i = 0; i < persistent_->roots_.size(); ++i) walk(*persistent_->roots_[i]);
}

// Returns the first match in walking order, leaving out inactive objects and those marked for
// destruction.
GameObject* World::find(const std::string& name) const {
  GameObject* found = nullptr;
  forEachObject([&](GameObject& o) {
    if (!found && o.name == name && o.activeInHierarchy() && !o.destroyPending_) found = &o;
  });
  return found;
}

std::vector<GameObject*> World::findWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  forEachObject([&](GameObject& o) {
    if (o.tag == tag && o.activeInHierarchy() && !o.destroyPending_) out.push_back(&o);
  });
  return out;
}

GameObject& World::instantiate(const GameObject& tmpl, Vec3 worldPos) { return instantiate(tmpl, worldPos, nullptr); }

GameObject& World::instantiate(const GameObject& tmpl, Vec3 worldPos, GameObject* parent) {
  Scene* scene = tmpl.scene_;
  // A template in no scene or in the persistent one must not pass that on, or the copy would
  // outlive scene changes; it goes to the scene loaded last.
  if (!scene || scene == persistent_) {
    for (auto& s : scenes_)
      if (s.get() != persistent_) scene = s.get();
  }
  GameObject* copy = nullptr;
  {
    Suspended hold(activationSuspended_);
    copy = &cloneTree(*this, tmpl, parent, scene);
    copy->localEuler = {0, 0, 0};
    if (parent) copy->setRotationZ(0);
    copy->setPosition(worldPos);
  }
  // Comes after placing the copy, so its first lifecycle calls already see it at worldPos.
  if (copy->activeInHierarchy()) copy->propagateActive(false);
  return *copy;
}

// ---- Tasks --------------------------------------------------------------------------------

void WaitSeconds::await_suspend(Task::Handle h) const {
  World* w = World::current();
  h.promise().wakeAt = (w ? w->time() : 0) + seconds;
  // The promise is shared by all waits of a coroutine and runTasks() looks at wakeFrame first.
  // Left over from an earlier nextFrame(), it would wake this wait too early.
  h.promise().wakeFrame = -1;
}

void WaitFrame::await_suspend(Task::Handle h) const {
  World* w = World::current();
  h.promise().wakeFrame = (w ? w->frameCount() : 0) + 1;
}

// A task has already run to its first wait when it gets here. If it finished or failed on the way,
// nothing is queued, so its error must be logged now.
void World::scheduleTask(Component& owner, Task task) {
  if (task.done()) {
    if (task.handle() && task.handle().promise().error) {
      try {
        std::rethrow_exception(task.handle().promise().error);
      } catch (const Missing& e) {
        log::debug(std::string("continuation stopped: ") + e.what());
      } catch (const std::exception& e) {
        log::error(std::string("continuation failed: ") + e.what());
      }
    }
    return;
  }
  tasks_.push_back({owner.lifeToken(), &owner, std::move(task)});
}

void World::stopTasks(const Component& owner) {
  // Stopped tasks are emptied but keep their entries, because runTasks() may be looping over
  // tasks_; it erases them at its end.
  for (auto& t : tasks_) {
    if (t.ownerPtr != &owner) continue;
    // A continuation that switches off its own object is still running: it ends when it
    // next suspends, not under its own feet.
    if (t.task.handle() && t.task.handle() == running_)
      cancelRunning_ = true;
    else
      t.task.reset();
  }
}

void World::runTasks() {
  // Tasks started while resuming wait for the next frame.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    TaskEntry& e = tasks_[i];
    if (e.task.done()) continue;
    if (e.owner.expired()) {
      e.task.reset();
      continue;
    }
    // h and pr lead to the coroutine's own frame and stay good when resume() adds tasks and tasks_
    // moves in memory. The reference e does not, so it is not used after the resume.
    auto h = e.task.handle();
    auto& pr = h.promise();
    // The small slack absorbs rounding in the summed clock: a wait until 3.0 is due at 2.9999995,
    // not a frame later.
    bool due = pr.wakeFrame >= 0 ? frame_ >= pr.wakeFrame : time_ + 1e-6 >= pr.wakeAt;
    if (!due) continue;
    running_ = h;
    cancelRunning_ = false;
    h.resume();
    running_ = {};
    if (cancelRunning_) {
      // Searched by handle, since the entry may have moved during the resume.
      for (auto& t : tasks_)
        if (t.task.handle() == h) t.task.reset();
      cancelRunning_ = false;
      continue;
    }
    if (h.done() && pr.error) {
      try {
        std::rethrow_exception(pr.error);
      } catch (const Missing& ex) {
        log::debug(std::string("continuation stopped: ") + ex.what());
      } catch (const std::exception& ex) {
        log::error(std::string("continuation failed: ") + ex.what());
      }
    }
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](TaskEntry& e) { return e.task.done(); }), tasks_.end());
}

void World::markStartPending(Component& c) { startPending_.emplace_back(&c); }

void World::callStarts() {
  // Starts may activate more objects; those start in the same pass.
  for (size_t i = 0; i < startPending_.size() && i < 100000; ++i) {
    Component* c = startPending_[i].get();
    if (!c || c->started_ || !c->live_) continue;
    // Set before the call, so a start() that throws or gets queued again is not run twice.
    c->started_ = true;
    guard("start", [&] { c->start(); });
  }
  startPending_.clear();
}

// ---- The frame ----------------------------------------------------------------------------
//
// One frame, in this order:
//   1. the clock advances by frameTime
//   2. start() of every component enabled since the last frame
//   3. systems' beforeUpdate (the event system turns input into presses, clicks and drags)
//   4. physics: as many fixed steps as are due, each followed by its contact callbacks
//   5. update() of every enabled component on an active object, in hierarchy order
//   6. continuations that are due
//   7. lateUpdate() (animations, particles), then systems' afterUpdate (tweens, ad callbacks)
//   8. work posted from other threads
//   9. deferred destroys, then a pending scene load
//  10. input edges are cleared
void World::step() {
  World* prev = currentWorld;
  currentWorld = this;
  ++frame_;
  time_ += cfg_.frameTime;
  if (!droppedAhead_.empty()) {
    Suspended hold(activationSuspended_);
    droppedAhead_.pop_back();
  }
  callStarts();
  // By index: a hook may add a system (modules register themselves on first use).
  for (size_t i = 0; i < systems_.size(); ++i) guard("system", [&] { systems_[i]->beforeUpdate(); });
  // Input handlers in beforeUpdate() may have enabled components; they start before physics and
  // update().
  callStarts();
  auto fixedStart = std::chrono::steady_clock::now();
  for (size_t i = 0; i < systems_.size(); ++i) guard("physics", [&] { systems_[i]->fixedStep(cfg_.frameTime); });
  fixedStepSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - fixedStart).count();

  // Taken rather than used in place: a frame stepped from inside this one gets its own list.
  std::vector<std::pair<Component*, std::weak_ptr<char>>> live;
  live.swap(liveSpare_);
  forEachObject([&](GameObject& o) {
    if (!o.active_) return;
    for (auto& c : o.components_)
      if (c->live_ && c->started_) live.emplace_back(c.get(), c->lifeToken());
  });
  // The token shows whether a component was destroyed earlier in this pass, so its pointer is not
  // touched. Components that start after the list was made wait for the next frame.
  for (auto& [c, tok] : live)
    if (!tok.expired() && c->live_) guard("update", [c = c] { c->update(); });
  runTasks();
  for (auto& [c, tok] : live)
    if (!tok.expired() && c->live_) guard("lateUpdate", [c = c] { c->lateUpdate(); });
  for (size_t i = 0; i < systems_.size(); ++i) guard("system", [&] { systems_[i]->afterUpdate(); });
  // Emptied and handed back so that the next frame reuses its memory.
  live.clear();
  liveSpare_.swap(live);

  // Swapped out so the lock is not held while the work runs: work that itself calls post() does
  // not deadlock, and the new entry waits for the next frame.
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(posted_->mu);
    posted.swap(posted_->queue);
  }
  for (auto& fn : posted) guard("posted", fn);
  endOfFrame();
  input_.clearEdges();
  currentWorld = prev ? prev : this;
}

void World::endOfFrame() {
  std::vector<Ref<GameObject>> due;
  // Moves the entries still waiting to the front; those due, or whose object is gone, land behind
  // them.
  auto it = std::stable_partition(pendingDestroy_.begin(), pendingDestroy_.end(),
                                  [&](auto& p) { return p.second > time_ + 1e-6 && !p.first.empty(); });
  for (auto i = it; i != pendingDestroy_.end(); ++i) due.push_back(i->first);
  // Erased before any object is destroyed, because onDestroy() may call destroy() and add to this
  // list.
  pendingDestroy_.erase(it, pendingDestroy_.end());
  for (auto& r : due)
    if (GameObject* o = r.get()) destroyNow(*o);
  if (!pendingLoad_.empty()) {
    std::string name;
    // Cleared before loading, so a scene asked for during the load is kept for the next frame.
    std::swap(name, pendingLoad_);
    try {
      loadSceneNow(name);
    } catch (const std::exception& e) {
      log::error(std::string("could not load scene \"") + name + "\": " + e.what());
    }
  }
}

void World::runFrames(long n) {
  for (long i = 0; i < n; ++i) step();
}

// Rounds up to whole frames: with a frameTime of 0.1, 0.25 seconds take 3. The small subtraction
// keeps a quotient such as 5.0000001 from becoming 6.
long World::framesFor(double s) const { return static_cast<long>(std::ceil(s / cfg_.frameTime - 1e-6)); }

void World::runSeconds(double s) { runFrames(framesFor(s)); }

}  // namespace eng
