/*
 * Copies a live object tree, or a whole held scene, without going back to its file. copyTree makes
 * the bare objects and components and notes which copy stands for which original. copyFields then
 * carries the field values over, turning references inside the copied part into references to the
 * copies. Late bindings run last, when the copies are in place. The order matters, since a
 * reference can only be remapped once its target has been copied.
 */
#include <unordered_map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoad.h"

namespace eng {
using json = nlohmann::json;

// ---- Copies -------------------------------------------------------------------------------
namespace {

using ObjectMap = std::unordered_map<const GameObject*, GameObject*>;
using ComponentMap = std::unordered_map<const Component*, Component*>;

using Value = std::variant<bool, int, float, std::string, Vec2, Vec3, Color, Ref<GameObject>,
                           std::vector<Ref<GameObject>>, Ref<Component>, Sprite, std::vector<Sprite>, AudioClip,
                           std::vector<AudioClip>, std::vector<float>, std::shared_ptr<json>>;

// Lists a component's field values in the order its fields method visits them, ignoring the names.
// Each overload must add exactly one value, because Apply matches them by position.
class Collect : public Fields {
 public:
  std::vector<Value> values;
  void field(const char*, bool& v) override { values.emplace_back(v); }
  void field(const char*, int& v) override { values.emplace_back(v); }
  void field(const char*, float& v) override { values.emplace_back(v); }
  void field(const char*, std::string& v) override { values.emplace_back(v); }
  void field(const char*, Vec2& v) override { values.emplace_back(v); }
  void field(const char*, Vec3& v) override { values.emplace_back(v); }
  void field(const char*, Color& v) override { values.emplace_back(v); }
  void field(const char*, Ref<GameObject>& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<Ref<GameObject>>& v) override { values.emplace_back(v); }
  // Kept under the base type, so that one alternative of the variant serves references to
  // components of any type.
  void field(const char*, CompRefBase& v) override { values.emplace_back(Ref<Component>(v.getBase())); }
  void field(const char*, Sprite& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<Sprite>& v) override { values.emplace_back(v); }
  void field(const char*, AudioClip& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<AudioClip>& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<float>& v) override { values.emplace_back(v); }
  void field(const char*, json& v) override { values.emplace_back(std::make_shared<json>(v)); }
  void enumField(const char*, int& v, std::initializer_list<std::pair<const char*, int>>) override {
    values.emplace_back(v);
  }
};

// Plays the collected values back into the copy. This relies on fields visiting the same fields in
// the same order for original and copy; a field visited in one of them alone would shift those
// after it.
class Apply : public Fields {
 public:
  Apply(std::vector<Value>& v, const ObjectMap& om, const ComponentMap& cm) : values_(v), objects_(om), comps_(cm) {}
  void field(const char*, bool& v) override { take(v); }
  void field(const char*, int& v) override { take(v); }
  void field(const char*, float& v) override { take(v); }
  void field(const char*, std::string& v) override { take(v); }
  void field(const char*, Vec2& v) override { take(v); }
  void field(const char*, Vec3& v) override { take(v); }
  void field(const char*, Color& v) override { take(v); }
  void field(const char*, Ref<GameObject>& v) override {
    // This first gives the field the original's target; the next line swaps in that target's copy,
    // if there is one.
    take(v);
    v = remap(v.get());
  }
  void field(const char*, std::vector<Ref<GameObject>>& v) override {
    take(v);
    for (auto& r : v) r = remap(r.get());
  }
  void field(const char*, CompRefBase& v) override {
    Ref<Component> r;
    take(r);
    Component* c = r.get();
    auto it = comps_.find(c);
    v.set(it != comps_.end() ? it->second : c);
  }
  void field(const char*, Sprite& v) override { take(v); }
  void field(const char*, std::vector<Sprite>& v) override { take(v); }
  void field(const char*, AudioClip& v) override { take(v); }
  void field(const char*, std::vector<AudioClip>& v) override { take(v); }
  void field(const char*, std::vector<float>& v) override { take(v); }
  void field(const char*, json& v) override {
    std::shared_ptr<json> p;
    take(p);
    if (p) v = *p;
  }
  void enumField(const char*, int& v, std::initializer_list<std::pair<const char*, int>>) override { take(v); }

 private:
  // A value of another type leaves the field as it is but still uses up its position, so the
  // fields after it stay in step. Past the end of the list nothing is changed.
  template <class T>
  void take(T& v) {
    if (i_ >= values_.size()) return;
    if (auto* p = std::get_if<T>(&values_[i_])) v = *p;
    ++i_;
  }
  // Null and objects outside the copied part are not in the map and come back unchanged, so a copy
  // may still point at something it shares with its original.
  GameObject* remap(GameObject* o) const {
    auto it = objects_.find(o);
    return it != objects_.end() ? it->second : o;
  }
  std::vector<Value>& values_;
  size_t i_ = 0;
  const ObjectMap& objects_;
  const ComponentMap& comps_;
};

// Copies the objects from the top down, with their components still holding default field values.
// The maps and pairs it fills are what copyFields and the late bindings work from.
std::unique_ptr<GameObject> copyTree(World& world, const GameObject& src, ObjectMap& om, ComponentMap& cm,
                                     std::vector<std::pair<const Component*, Component*>>& pairs) {
  auto o = std::make_unique<GameObject>(world, src.name);
  o->tag = src.tag;
  o->layer = src.layer;
  // The copy answers to the same id as its original.
  o->id = src.id;
  o->localPosition = src.localPosition;
  o->localEuler = src.localEuler;
  o->localScale = src.localScale;
  o->size = src.size;
  o->anchor = src.anchor;
  SceneBuildAccess::setActiveFlag(*o, src.activeSelf());
  om[&src] = o.get();
  for (auto& c : src.components()) {
    auto copy = world.registry().create(c->typeName());
    // The exception drops what was copied so far, since the unfinished tree is owned by the
    // pointers being unwound.
    if (!copy)
      throw DataError(std::string("cannot copy \"") + src.name + "\": component " + c->typeName() +
                      " is not registered");
    SceneBuildAccess::setEnabledFlag(*copy, c->enabled());
    cm[c.get()] = copy.get();
    pairs.emplace_back(c.get(), copy.get());
    SceneBuildAccess::attachComponent(*o, std::move(copy));
  }
  for (auto* child : src.children()) SceneBuildAccess::addChild(*o, copyTree(world, *child, om, cm, pairs));
  return o;
}

// Every component's fields onto its copy, references remapped to the copies. One list of
// values serves them all.
void copyFields(const std::vector<std::pair<const Component*, Component*>>& pairs, const ObjectMap& om,
                const ComponentMap& cm) {
  Collect col;
  for (auto& [from, to] : pairs) {
    col.values.clear();
    // The same fields method serves reading and writing, so it takes a component that is not
    // const. Collect only copies the values it is shown.
    const_cast<Component*>(from)->fields(col);
    Apply ap(col.values, om, cm);
    to->fields(ap);
  }
}

}  // namespace

// Puts the copy under parent, or among the scene's roots when parent is null. With neither it
// throws, and the copy is discarded.
GameObject& cloneTree(World& world, const GameObject& src, GameObject* parent, Scene* scene) {
  ObjectMap om;
  ComponentMap cm;
  std::vector<std::pair<const Component*, Component*>> pairs;
  auto copy = copyTree(world, src, om, cm, pairs);
  copyFields(pairs, om, cm);
  // Taken now because the pointer is moved away below, while the object itself stays where it is.
  GameObject& ref = *copy;
  if (parent)
    SceneBuildAccess::addChild(*parent, std::move(copy));
  else if (scene)
    SceneBuildAccess::addRoot(*scene, std::move(copy));
  else
    throw DataError("cannot copy \"" + src.name + "\": no scene to put it in");
  for (auto& [from, to] : pairs)
    if (auto* lb = dynamic_cast<LateBinding*>(to)) {
      // Late ids are looked up in the scene the original belongs to, not in the copied tree alone;
      // without such a scene each lookup gives null.
      Scene* sc = src.scene();
      lb->bind([&](const std::string& id) { return sc ? sc->findById(id) : nullptr; },
               [&](const std::string& what) { log::error("copy of \"" + src.name + "\": " + what); });
    }
  return ref;
}

std::unique_ptr<Scene> copyScene(World& world, const HeldScene& held) {
  const Scene& src = *held.scene;
  auto scene = std::make_unique<Scene>(src.name());
  // One map for the whole scene: a reference from one root's tree into another's is remapped.
  ObjectMap om;
  ComponentMap cm;
  std::vector<std::pair<const Component*, Component*>> pairs;
  // The copied roots wait here until the fields are done, and then move into the new scene in
  // their old order.
  std::vector<std::unique_ptr<GameObject>> roots;
  for (auto& r : src.roots()) roots.push_back(copyTree(world, *r, om, cm, pairs));
  copyFields(pairs, om, cm);
  for (auto& r : roots) SceneBuildAccess::addRoot(*scene, std::move(r));
  // Bound as the built scene's were: each id finds the copy of what it found there (ids in
  // templates are local to their placement, so they are not looked up again by name).
  for (auto& [from, to] : pairs)
    if (auto* lb = dynamic_cast<LateBinding*>(to)) {
      lb->bind(
          [&, from = from](const std::string& id) -> GameObject* {
            // The record is keyed by the original component, hence from and not to. An id it holds
            // no object for gives null.
            auto it = held.found.find({from, id});
            if (it == held.found.end() || !it->second) return nullptr;
            auto o = om.find(it->second);
            return o != om.end() ? o->second : it->second;
          },
          [&, to = to](const std::string& what) {
            log::error("copy of scene \"" + src.name() + "\": \"" + to->gameObject().name + "\": " + what);
          });
    }
  return scene;
}

}  // namespace eng
