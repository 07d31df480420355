#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/FieldWriter.h"
#include "engine/core/SceneLoad.h"

namespace eng {
using json = nlohmann::json;

// ---- Describing a built scene ---------------------------------------------------------------

namespace {

// A float as it prints in shortest form, so that 1.05f reads 1.05 and not 1.0499999523.
json num(float f) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return json::parse(std::string(buf, r.ptr));
}

// Objects by their path in the scene, components as "path#Type", numbers in shortest form,
// click bindings' targets by path: the golden dumps' form.
class Describe : public FieldWriter {
 public:
  Describe(const std::map<const GameObject*, std::string>& paths, const Scene& scene) : paths_(paths), scene_(scene) {}

 protected:
  json object(const GameObject& o) const override { return path(&o); }
  json component(const Component& c) const override {
    return path(&c.gameObject()).get<std::string>() + "#" + c.typeName();
  }
  json number(float f) const override { return num(f); }
  json data(const char* n, const json& v) const override {
    json copy = v;
    // Click bindings name their target by id; the scene knows it by its place.
    if (std::string(n) == "onClick" && copy.is_array())
      for (auto& b : copy)
        if (b.is_object() && b.contains("target") && b["target"].is_string())
          if (GameObject* t = scene_.findById(b["target"].get<std::string>())) b["target"] = path(t);
    return copy;
  }

 private:
  json path(const GameObject* o) const {
    if (!o) return nullptr;
    auto it = paths_.find(o);
    return it != paths_.end() ? json(it->second) : json("(outside the scene) " + o->name);
  }
  const std::map<const GameObject*, std::string>& paths_;
  const Scene& scene_;
};

// "parent/name", with "[k]" for the k-th earlier sibling of the same name.
void collectPaths(const std::vector<const GameObject*>& siblings, const std::string& prefix,
                  std::map<const GameObject*, std::string>& paths, std::vector<const GameObject*>& order) {
  std::map<std::string, int> seen;
  for (const GameObject* o : siblings) {
    int k = seen[o->name]++;
    std::string p = prefix + o->name + (k ? "[" + std::to_string(k) + "]" : "");
    paths[o] = p;
    order.push_back(o);
    std::vector<const GameObject*> kids(o->children().begin(), o->children().end());
    collectPaths(kids, p + "/", paths, order);
  }
}

}  // namespace

json describeScene(const Scene& scene) {
  std::map<const GameObject*, std::string> paths;
  std::vector<const GameObject*> order, roots;
  for (auto& r : scene.roots()) roots.push_back(r.get());
  collectPaths(roots, "", paths, order);
  auto v3 = [](Vec3 v) { return json{num(v.x), num(v.y), num(v.z)}; };
  auto v2 = [](Vec2 v) { return json{num(v.x), num(v.y)}; };
  json out = json::array();
  for (const GameObject* o : order) {
    json d = {{"path", paths[o]},
              {"name", o->name},
              {"active", o->activeSelf()},
              {"tag", o->tag},
              {"layer", o->layer},
              {"position", v3(o->localPosition)},
              {"rotation", v3(o->localEuler)},
              {"scale", v3(o->localScale)},
              {"size", v2(o->size)},
              {"anchor", v2(o->anchor)}};
    json comps = json::array();
    for (auto& c : o->components()) {
      Describe f(paths, scene);
      c->fields(f);
      comps.push_back({{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", f.out}});
    }
    d["components"] = comps;
    out.push_back(d);
  }
  return out;
}

json describeSceneFile(World& world, const std::string& path, const std::string& name) {
  SceneBuildAccess::Suspend hold(world);
  auto scene = buildScene(world, path, name);
  return describeScene(*scene);
}

}  // namespace eng