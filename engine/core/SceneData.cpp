#include "engine/core/SceneData.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <optional>
#include <variant>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace eng {
namespace fs = std::filesystem;
using json = nlohmann::json;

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
};

namespace {

std::string describe(const json& j) {
  std::string s = j.dump();
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

// ---- Reading fields from JSON -------------------------------------------------------------

struct PendingRef {
  enum Kind { Object, ObjectInList, Comp } kind;
  Ref<GameObject>* objRef = nullptr;
  std::vector<Ref<GameObject>>* list = nullptr;
  size_t index = 0;
  CompRefBase* compRef = nullptr;
  std::string id, scope, place;
};

class JsonFields : public Fields {
 public:
  JsonFields(World& w, const json& comp, std::string place, std::string scope, std::vector<std::string>& problems,
             std::vector<PendingRef>& refs)
      : w_(w), j_(comp), place_(std::move(place)), scope_(std::move(scope)), problems_(problems), refs_(refs) {}

  std::set<std::string> seen;

  void field(const char* n, bool& v) override {
    if (auto* x = get(n)) {
      if (x->is_boolean()) v = x->get<bool>();
      else bad(n, "a boolean", *x);
    }
  }
  void field(const char* n, int& v) override {
    if (auto* x = get(n)) {
      if (x->is_number_integer()) v = x->get<int>();
      else bad(n, "a whole number", *x);
    }
  }
  void field(const char* n, float& v) override {
    if (auto* x = get(n)) {
      if (x->is_number()) v = x->get<float>();
      else bad(n, "a number", *x);
    }
  }
  void field(const char* n, std::string& v) override {
    if (auto* x = get(n)) {
      if (x->is_string()) v = x->get<std::string>();
      else bad(n, "a string", *x);
    }
  }
  void field(const char* n, Vec2& v) override {
    if (auto* x = get(n)) {
      if (x->is_array() && x->size() == 2 && (*x)[0].is_number() && (*x)[1].is_number())
        v = {(*x)[0].get<float>(), (*x)[1].get<float>()};
      else bad(n, "[x, y]", *x);
    }
  }
  void field(const char* n, Vec3& v) override {
    if (auto* x = get(n)) {
      if (x->is_array() && (x->size() == 2 || x->size() == 3) && (*x)[0].is_number() && (*x)[1].is_number() &&
          (x->size() == 2 || (*x)[2].is_number()))
        v = {(*x)[0].get<float>(), (*x)[1].get<float>(), x->size() == 3 ? (*x)[2].get<float>() : 0.f};
      else bad(n, "[x, y] or [x, y, z]", *x);
    }
  }
  void field(const char* n, Color& v) override {
    if (auto* x = get(n)) {
      if (auto c = color(*x)) v = *c;
      else bad(n, "a colour \"#rrggbb[aa]\" or [r, g, b, a]", *x);
    }
  }
  void field(const char* n, Ref<GameObject>& v) override {
    if (auto* x = get(n)) {
      if (x->is_null()) v.reset();
      else if (x->is_string()) refs_.push_back({PendingRef::Object, &v, nullptr, 0, nullptr, x->get<std::string>(), scope_, at(n)});
      else bad(n, "an object id", *x);
    }
  }
  void field(const char* n, std::vector<Ref<GameObject>>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of object ids", *x);
      v.assign(x->size(), Ref<GameObject>());
      for (size_t i = 0; i < x->size(); ++i) {
        const json& e = (*x)[i];
        if (e.is_null()) continue;
        if (!e.is_string()) {
          bad((std::string(n) + "[" + std::to_string(i) + "]").c_str(), "an object id", e);
          continue;
        }
        refs_.push_back({PendingRef::ObjectInList, nullptr, &v, i, nullptr, e.get<std::string>(), scope_,
                         at(n) + "[" + std::to_string(i) + "]"});
      }
    }
  }
  void field(const char* n, CompRefBase& v) override {
    if (auto* x = get(n)) {
      if (x->is_null()) v.set(nullptr);
      else if (x->is_string()) refs_.push_back({PendingRef::Comp, nullptr, nullptr, 0, &v, x->get<std::string>(), scope_, at(n)});
      else bad(n, "an object id", *x);
    }
  }
  void field(const char* n, Sprite& v) override {
    if (auto* x = get(n)) {
      if (x->is_null()) v.reset();
      else if (x->is_string()) v = sprite(n, x->get<std::string>());
      else bad(n, "a sprite reference", *x);
    }
  }
  void field(const char* n, std::vector<Sprite>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of sprite references", *x);
      v.clear();
      for (size_t i = 0; i < x->size(); ++i) {
        const json& e = (*x)[i];
        if (e.is_string()) v.push_back(sprite(n, e.get<std::string>()));
        else bad((std::string(n) + "[" + std::to_string(i) + "]").c_str(), "a sprite reference", e);
      }
    }
  }
  void field(const char* n, AudioClip& v) override {
    if (auto* x = get(n)) {
      if (x->is_null()) v.reset();
      else if (x->is_string()) v = clip(n, x->get<std::string>());
      else bad(n, "a sound file under assets/", *x);
    }
  }
  void field(const char* n, std::vector<AudioClip>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of sound files", *x);
      v.clear();
      for (size_t i = 0; i < x->size(); ++i) {
        const json& e = (*x)[i];
        if (e.is_string()) v.push_back(clip(n, e.get<std::string>()));
        else bad((std::string(n) + "[" + std::to_string(i) + "]").c_str(), "a sound file", e);
      }
    }
  }
  void field(const char* n, std::vector<float>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of numbers", *x);
      v.clear();
      for (auto& e : *x) {
        if (!e.is_number()) return bad(n, "a list of numbers", *x);
        v.push_back(e.get<float>());
      }
    }
  }
  void field(const char* n, json& v) override {
    if (auto* x = get(n)) v = *x;
  }
  void enumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) override {
    if (auto* x = get(n)) {
      if (x->is_number_integer()) {
        v = x->get<int>();
        return;
      }
      if (x->is_string())
        for (auto& [name, value] : names)
          if (x->get<std::string>() == name) {
            v = value;
            return;
          }
      std::string want = "one of";
      for (auto& [name, value] : names) want += std::string(" \"") + name + "\"";
      bad(n, want.c_str(), *x);
    }
  }

  static std::optional<Color> color(const json& x) {
    if (x.is_string()) {
      try {
        return Assets::parseColor(x.get<std::string>());
      } catch (const DataError&) {
        return std::nullopt;
      }
    }
    if (x.is_array() && (x.size() == 3 || x.size() == 4)) {
      for (auto& e : x)
        if (!e.is_number()) return std::nullopt;
      return Color{x[0].get<float>(), x[1].get<float>(), x[2].get<float>(), x.size() == 4 ? x[3].get<float>() : 1.f};
    }
    return std::nullopt;
  }

 private:
  const json* get(const char* n) {
    seen.insert(n);
    auto it = j_.find(n);
    return it == j_.end() ? nullptr : &*it;
  }
  std::string at(const char* n) const { return place_ + " > " + n; }
  void bad(const char* n, const char* want, const json& got) {
    problems_.push_back(at(n) + ": expected " + want + ", found " + describe(got));
  }
  Sprite sprite(const char* n, const std::string& ref) {
    try {
      return w_.assets().sprite(ref);
    } catch (const DataError& e) {
      problems_.push_back(at(n) + ": " + e.what());
      return nullptr;
    }
  }
  AudioClip clip(const char* n, const std::string& ref) {
    try {
      return w_.assets().clip(ref);
    } catch (const DataError& e) {
      problems_.push_back(at(n) + ": " + e.what());
      return nullptr;
    }
  }

  World& w_;
  const json& j_;
  std::string place_, scope_;
  std::vector<std::string>& problems_;
  std::vector<PendingRef>& refs_;
};

// ---- Templates ----------------------------------------------------------------------------

void substitute(json& j, const json& params) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() > 1 && s[0] == '$' && s[1] != '{' && params.contains(s.substr(1))) {
      j = params[s.substr(1)];
      return;
    }
    for (auto& [k, v] : params.items()) {
      std::string key = "${" + k + "}";
      std::string val = v.is_string() ? v.get<std::string>() : v.dump();
      for (size_t p = s.find(key); p != std::string::npos; p = s.find(key, p + val.size())) s.replace(p, key.size(), val);
    }
    j = s;
  } else if (j.is_array() || j.is_object()) {
    for (auto& e : j) substitute(e, params);
  }
}

json* findLocal(json& obj, const std::string& id) {
  if (obj.value("id", std::string()) == id) return &obj;
  if (obj.contains("children"))
    for (auto& c : obj["children"])
      if (json* f = findLocal(c, id)) return f;
  return nullptr;
}

// ---- Building -----------------------------------------------------------------------------

struct Builder {
  World& world;
  std::string file;
  std::string dir;  // scenes dir, for templates
  std::vector<std::string> problems;
  std::vector<PendingRef> refs;
  std::multimap<std::string, GameObject*> ids;
  std::vector<std::pair<Component*, std::string>> components;  // with their scope
  std::map<std::string, json> templateCache;

  void problem(const std::string& place, const std::string& what) { problems.push_back(place + ": " + what); }

  bool loadTemplate(const std::string& name, const std::string& place, json& out) {
    auto it = templateCache.find(name);
    if (it == templateCache.end()) {
      // The scene's own templates first, then the game's (so test fixtures can place them).
      std::string path = (fs::path(dir) / "templates" / (name + ".json")).string();
      std::string shared = (fs::path(world.config().dataDir) / "scenes" / "templates" / (name + ".json")).string();
      if (!fs::exists(path) && fs::exists(shared)) path = shared;
      std::ifstream in(path);
      if (!in) {
        problem(place, "no template \"" + name + "\" (" + path + ")");
        return false;
      }
      try {
        it = templateCache.emplace(name, json::parse(in)).first;
      } catch (const json::parse_error& e) {
        problem(path, std::string("not valid JSON: ") + e.what());
        return false;
      }
    }
    out = it->second;
    return true;
  }

  // Expands a placed template into a plain OBJECT; returns false on problems.
  bool expand(json& obj, const std::string& place, std::string& rootLocalId) {
    std::string name = obj["template"].is_string() ? obj["template"].get<std::string>() : "";
    json t;
    if (!loadTemplate(name, place, t)) return false;
    rootLocalId = t.value("id", std::string());
    if (obj.contains("params")) substitute(t, obj["params"]);
    if (obj.contains("set")) {
      for (auto& [key, value] : obj["set"].items()) {
        // "[childId.]Type.field"
        std::vector<std::string> parts;
        std::stringstream ss(key);
        for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
        if (parts.size() != 2 && parts.size() != 3) {
          problem(place + " > set", "\"" + key + "\" is not [childId.]Type.field");
          continue;
        }
        json* target = parts.size() == 3 ? findLocal(t, parts[0]) : &t;
        if (!target) {
          problem(place + " > set", "template \"" + name + "\" has no object \"" + parts[0] + "\"");
          continue;
        }
        const std::string& type = parts[parts.size() - 2];
        json* comp = nullptr;
        if (target->contains("components"))
          for (auto& c : (*target)["components"])
            if (c.value("type", std::string()) == type) comp = &c;
        if (!comp) {
          problem(place + " > set", "\"" + key + "\": no " + type + " there");
          continue;
        }
        (*comp)[parts.back()] = value;
      }
    }
    for (auto& [k, v] : obj.items()) {
      if (k == "template" || k == "params" || k == "set") continue;
      if ((k == "children" || k == "components") && t.contains(k)) {
        for (auto& e : v) t[k].push_back(e);
      } else {
        t[k] = v;
      }
    }
    obj = std::move(t);
    return true;
  }

  static Vec3 vec(const json& j, Vec3 dflt, bool scale = false) {
    if (j.is_number()) return scale ? Vec3{j.get<float>(), j.get<float>(), j.get<float>()} : Vec3{dflt.x, dflt.y, j.get<float>()};
    Vec3 v = dflt;
    if (j.is_array()) {
      if (j.size() > 0) v.x = j[0].get<float>();
      if (j.size() > 1) v.y = j[1].get<float>();
      if (j.size() > 2) v.z = j[2].get<float>();
    }
    return v;
  }

  static bool numbers(const json& j, size_t lo, size_t hi) {
    if (!j.is_array() || j.size() < lo || j.size() > hi) return false;
    for (auto& e : j)
      if (!e.is_number()) return false;
    return true;
  }

  std::unique_ptr<GameObject> build(json obj, const std::string& place, std::string scope) {
    if (!obj.is_object()) {
      problem(place, "an object must be a JSON object, found " + describe(obj));
      return nullptr;
    }
    std::string here = place;
    std::string outerScope = scope, rootLocalId;
    bool placed = obj.contains("template");
    if (placed) {
      std::string instanceId = obj.value("id", std::string());
      if (!expand(obj, place, rootLocalId)) return nullptr;
      // Ids inside the placement are local to it.
      if (!instanceId.empty()) scope = scope.empty() ? instanceId : scope + "." + instanceId;
      here += " (template " + obj.value("name", std::string("?")) + ")";
    }
    static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale",
                                               "size", "anchor", "anchored", "components", "children", "comment"};
    for (auto& [k, v] : obj.items())
      if (!keys.count(k)) problem(here, "unknown key \"" + k + "\"");
    std::string name = obj.value("name", std::string());
    if (!obj.contains("name") || !obj["name"].is_string()) problem(here, "an object needs a \"name\" string");
    here = place + " \"" + name + "\"";
    auto o = std::make_unique<GameObject>(world, name);
    try {
      if (obj.contains("id")) {
        std::string id = obj["id"].get<std::string>();
        o->id = id;
        if (id.find('.') != std::string::npos && !obj.contains("template")) problem(here, "an id must not contain '.'");
      }
      if (obj.contains("tag")) o->tag = obj["tag"].get<std::string>();
      if (obj.contains("layer")) o->layer = obj["layer"].get<int>();
      if (obj.contains("active")) SceneBuildAccess::setActiveFlag(*o, obj["active"].get<bool>());
      if (obj.contains("position")) {
        if (!numbers(obj["position"], 2, 3)) problem(here + " > position", "expected [x, y] or [x, y, z]");
        else o->localPosition = vec(obj["position"], {});
      }
      if (obj.contains("rotation")) {
        const json& r = obj["rotation"];
        if (r.is_number()) o->localEuler = {0, 0, r.get<float>()};
        else if (numbers(r, 3, 3)) o->localEuler = vec(r, {});
        else problem(here + " > rotation", "expected degrees or [x, y, z]");
      }
      if (obj.contains("scale")) {
        const json& s = obj["scale"];
        if (s.is_number() || numbers(s, 2, 3)) o->localScale = vec(s, {1, 1, 1}, true);
        else problem(here + " > scale", "expected a number, [sx, sy] or [sx, sy, sz]");
      }
      if (obj.contains("size")) {
        if (!numbers(obj["size"], 2, 2)) problem(here + " > size", "expected [w, h]");
        else o->size = {obj["size"][0].get<float>(), obj["size"][1].get<float>()};
      }
      if (obj.contains("anchor")) {
        if (!numbers(obj["anchor"], 2, 2)) problem(here + " > anchor", "expected [ax, ay]");
        else o->anchor = {obj["anchor"][0].get<float>(), obj["anchor"][1].get<float>()};
      }
    } catch (const json::exception& e) {
      problem(here, std::string("bad value: ") + e.what());
    }
    if (!o->id.empty()) ids.emplace(outerScope.empty() ? o->id : outerScope + "." + o->id, o.get());
    // Inside its own template the placed root keeps its template id.
    if (placed && !rootLocalId.empty() && scope != outerScope) ids.emplace(scope + "." + rootLocalId, o.get());
    if (obj.contains("components")) {
      const json& comps = obj["components"];
      if (!comps.is_array()) problem(here + " > components", "expected a list");
      else
        for (size_t i = 0; i < comps.size(); ++i) buildComponent(*o, comps[i], here + " > components[" + std::to_string(i) + "]", scope);
    }
    if (obj.contains("children")) {
      const json& kids = obj["children"];
      if (!kids.is_array()) problem(here + " > children", "expected a list");
      else
        for (size_t i = 0; i < kids.size(); ++i)
          if (auto c = build(kids[i], here + " > children[" + std::to_string(i) + "]", scope))
            SceneBuildAccess::addChild(*o, std::move(c));
    }
    // The anchored position needs the parent's size, so it is applied by the parent.
    if (obj.contains("anchored")) anchored.emplace_back(o.get(), obj["anchored"]);
    return o;
  }
  std::vector<std::pair<GameObject*, json>> anchored;

  void buildComponent(GameObject& o, const json& cj, const std::string& place, const std::string& scope) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      problem(place, "a component needs a \"type\"");
      return;
    }
    std::string type = cj["type"].get<std::string>();
    std::string here = place + " (" + type + ")";
    auto c = world.registry().create(type);
    if (!c) {
      problem(here, "unknown component type \"" + type + "\"");
      return;
    }
    JsonFields f(world, cj, here, scope, problems, refs);
    c->fields(f);
    for (auto& [k, v] : cj.items()) {
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (v.is_boolean()) SceneBuildAccess::setEnabledFlag(*c, v.get<bool>());
        else problem(here + " > enabled", "expected a boolean");
        continue;
      }
      if (!f.seen.count(k)) problem(here, "unknown field \"" + k + "\" for " + type);
    }
    components.emplace_back(c.get(), scope);
    SceneBuildAccess::attachComponent(o, std::move(c));
  }

  GameObject* lookup(const std::string& id, const std::string& scope) const {
    // The placement's own objects first, then outwards.
    std::string s = scope;
    while (true) {
      auto it = ids.find(s.empty() ? id : s + "." + id);
      if (it != ids.end()) return it->second;
      if (s.empty()) return nullptr;
      auto dot = s.rfind('.');
      s = dot == std::string::npos ? "" : s.substr(0, dot);
    }
  }

  void resolve() {
    for (auto& [id, obj] : ids)
      if (ids.count(id) > 1) {
        problem(file, "id \"" + id + "\" is used by more than one object");
        break;
      }
    for (auto& r : refs) {
      GameObject* target = lookup(r.id, r.scope);
      if (!target) {
        problem(r.place, "no object with id \"" + r.id + "\"");
        continue;
      }
      switch (r.kind) {
        case PendingRef::Object: *r.objRef = target; break;
        case PendingRef::ObjectInList: (*r.list)[r.index] = target; break;
        case PendingRef::Comp: {
          Component* found = nullptr;
          for (auto& c : target->components())
            if (r.compRef->accepts(c.get())) {
              found = c.get();
              break;
            }
          if (!found) problem(r.place, "object \"" + r.id + "\" has no " + r.compRef->wantedType());
          else r.compRef->set(found);
          break;
        }
      }
    }
    for (auto& [o, a] : anchored) {
      if (!numbers(a, 2, 2)) problem(file + ": \"" + o->name + "\" > anchored", "expected [x, y]");
      else o->setAnchoredPosition({a[0].get<float>(), a[1].get<float>()});
    }
    for (auto& [c, scope] : components)
      if (auto* lb = dynamic_cast<LateBinding*>(c)) {
        std::string sc = scope;
        lb->bind([&](const std::string& id) { return lookup(id, sc); },
                 [&, c = c](const std::string& what) { problem(file + ": \"" + c->gameObject().name + "\" (" + c->typeName() + ")", what); });
      }
  }
};

std::string joinProblems(const std::vector<std::string>& p) {
  std::string out;
  for (size_t i = 0; i < p.size() && i < 50; ++i) out += (i ? "\n" : "") + p[i];
  if (p.size() > 50) out += "\n(" + std::to_string(p.size() - 50) + " more)";
  return out;
}

std::unique_ptr<Scene> buildInto(World& world, const std::string& path, const std::string& name,
                                 std::vector<std::string>& problems) {
  Builder b{world, path, fs::path(path).parent_path().string(), {}, {}, {}, {}, {}, {}};
  auto scene = std::make_unique<Scene>(name);
  std::ifstream in(path);
  if (!in) {
    problems.push_back(path + ": cannot open the scene file");
    return scene;
  }
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    problems.push_back(path + ": not valid JSON: " + e.what());
    return scene;
  }
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    problems.push_back(path + ": expected {\"scene\": name, \"objects\": [...]}");
    return scene;
  }
  const json& objs = doc["objects"];
  for (size_t i = 0; i < objs.size(); ++i)
    if (auto o = b.build(objs[i], path + ": objects[" + std::to_string(i) + "]", ""))
      SceneBuildAccess::addRoot(*scene, std::move(o));
  b.resolve();
  for (auto& p : b.problems) problems.push_back(p.rfind(path, 0) == 0 ? p : path + ": " + p);
  return scene;
}

// ---- Copies -------------------------------------------------------------------------------

using Value = std::variant<bool, int, float, std::string, Vec2, Vec3, Color, Ref<GameObject>, std::vector<Ref<GameObject>>,
                           Ref<Component>, Sprite, std::vector<Sprite>, AudioClip, std::vector<AudioClip>,
                           std::vector<float>, std::shared_ptr<json>>;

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
  void field(const char*, CompRefBase& v) override { values.emplace_back(Ref<Component>(v.getBase())); }
  void field(const char*, Sprite& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<Sprite>& v) override { values.emplace_back(v); }
  void field(const char*, AudioClip& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<AudioClip>& v) override { values.emplace_back(v); }
  void field(const char*, std::vector<float>& v) override { values.emplace_back(v); }
  void field(const char*, json& v) override { values.emplace_back(std::make_shared<json>(v)); }
  void enumField(const char*, int& v, std::initializer_list<std::pair<const char*, int>>) override { values.emplace_back(v); }
};

class Apply : public Fields {
 public:
  Apply(std::vector<Value>& v, const std::map<const GameObject*, GameObject*>& om,
        const std::map<const Component*, Component*>& cm)
      : values_(v), objects_(om), comps_(cm) {}
  void field(const char*, bool& v) override { take(v); }
  void field(const char*, int& v) override { take(v); }
  void field(const char*, float& v) override { take(v); }
  void field(const char*, std::string& v) override { take(v); }
  void field(const char*, Vec2& v) override { take(v); }
  void field(const char*, Vec3& v) override { take(v); }
  void field(const char*, Color& v) override { take(v); }
  void field(const char*, Ref<GameObject>& v) override {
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
  template <class T>
  void take(T& v) {
    if (i_ >= values_.size()) return;
    if (auto* p = std::get_if<T>(&values_[i_])) v = *p;
    ++i_;
  }
  GameObject* remap(GameObject* o) const {
    auto it = objects_.find(o);
    return it != objects_.end() ? it->second : o;
  }
  std::vector<Value>& values_;
  size_t i_ = 0;
  const std::map<const GameObject*, GameObject*>& objects_;
  const std::map<const Component*, Component*>& comps_;
};

std::unique_ptr<GameObject> copyTree(World& world, const GameObject& src, std::map<const GameObject*, GameObject*>& om,
                                     std::map<const Component*, Component*>& cm,
                                     std::vector<std::pair<const Component*, Component*>>& pairs) {
  auto o = std::make_unique<GameObject>(world, src.name);
  o->tag = src.tag;
  o->layer = src.layer;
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
    if (!copy) throw DataError(std::string("cannot copy \"") + src.name + "\": component " + c->typeName() + " is not registered");
    SceneBuildAccess::setEnabledFlag(*copy, c->enabled());
    cm[c.get()] = copy.get();
    pairs.emplace_back(c.get(), copy.get());
    SceneBuildAccess::attachComponent(*o, std::move(copy));
  }
  for (auto* child : src.children()) SceneBuildAccess::addChild(*o, copyTree(world, *child, om, cm, pairs));
  return o;
}

}  // namespace

std::unique_ptr<Scene> buildScene(World& world, const std::string& path, const std::string& name) {
  std::vector<std::string> problems;
  auto scene = buildInto(world, path, name, problems);
  if (!problems.empty()) throw DataError(joinProblems(problems));
  return scene;
}

std::vector<SceneEntry> readCatalogue(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataError(path + ": cannot open the scene catalogue");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw DataError(path + ": not valid JSON: " + e.what());
  }
  std::vector<SceneEntry> out;
  if (!doc.contains("scenes") || !doc["scenes"].is_array())
    throw DataError(path + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& e = doc["scenes"][i];
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() || !e["file"].is_string())
      throw DataError(path + ": scenes[" + std::to_string(i) + "]: needs \"name\" and \"file\" strings");
    out.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
  }
  if (out.empty()) throw DataError(path + ": the catalogue lists no scene");
  return out;
}

std::vector<std::string> checkScenes(World& world, const std::string& scenesDir) {
  std::vector<std::string> problems;
  SceneBuildAccess::Suspend hold(world);
  std::set<std::string> listed;
  std::string cat = (fs::path(scenesDir) / "catalogue.json").string();
  try {
    for (auto& e : readCatalogue(cat)) {
      listed.insert(e.file);
      if (!fs::exists(fs::path(scenesDir) / e.file)) problems.push_back(cat + ": scene \"" + e.name + "\": no file " + e.file);
    }
  } catch (const DataError& e) {
    problems.push_back(e.what());
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(scenesDir, ec))
    if (entry.path().extension() == ".json" && entry.path().filename() != "catalogue.json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    auto scene = buildInto(world, f.string(), f.stem().string(), problems);
  }
  return problems;
}

GameObject& cloneTree(World& world, const GameObject& src, GameObject* parent, Scene* scene) {
  std::map<const GameObject*, GameObject*> om;
  std::map<const Component*, Component*> cm;
  std::vector<std::pair<const Component*, Component*>> pairs;
  auto copy = copyTree(world, src, om, cm, pairs);
  for (auto& [from, to] : pairs) {
    Collect col;
    const_cast<Component*>(from)->fields(col);
    Apply ap(col.values, om, cm);
    to->fields(ap);
  }
  GameObject& ref = *copy;
  if (parent) SceneBuildAccess::addChild(*parent, std::move(copy));
  else if (scene) SceneBuildAccess::addRoot(*scene, std::move(copy));
  else throw DataError("cannot copy \"" + src.name + "\": no scene to put it in");
  for (auto& [from, to] : pairs)
    if (auto* lb = dynamic_cast<LateBinding*>(to)) {
      Scene* sc = src.scene();
      lb->bind([&](const std::string& id) { return sc ? sc->findById(id) : nullptr; },
               [&](const std::string& what) { log::error("copy of \"" + src.name + "\": " + what); });
    }
  return ref;
}

}  // namespace eng
