#include "app/Dump.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/Modules.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace app {
using nlohmann::json;

double num(float f) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

namespace {

json vec(eng::Vec2 v) { return json::array({num(v.x), num(v.y)}); }
json vec(eng::Vec3 v) { return json::array({num(v.x), num(v.y), num(v.z)}); }
json color(eng::Color c) { return json::array({num(c.r), num(c.g), num(c.b), num(c.a)}); }
json objName(const eng::GameObject* o) { return o ? json(o->name) : json(nullptr); }
json spriteRef(const eng::Sprite& s) { return s ? json(s->ref) : json(nullptr); }
json clipName(const eng::AudioClip& c) { return c ? json(c->name) : json(nullptr); }

class JsonFields : public eng::Fields {
 public:
  json out = json::object();
  void field(const char* n, bool& v) override { out[n] = v; }
  void field(const char* n, int& v) override { out[n] = v; }
  void field(const char* n, float& v) override { out[n] = num(v); }
  void field(const char* n, std::string& v) override { out[n] = v; }
  void field(const char* n, eng::Vec2& v) override { out[n] = vec(v); }
  void field(const char* n, eng::Vec3& v) override { out[n] = vec(v); }
  void field(const char* n, eng::Color& v) override { out[n] = color(v); }
  void field(const char* n, eng::Ref<eng::GameObject>& v) override { out[n] = objName(v.get()); }
  void field(const char* n, std::vector<eng::Ref<eng::GameObject>>& v) override {
    json a = json::array();
    for (auto& r : v) a.push_back(objName(r.get()));
    out[n] = a;
  }
  void field(const char* n, eng::CompRefBase& v) override {
    eng::Component* c = v.getBase();
    out[n] = c ? objName(&c->gameObject()) : json(nullptr);
  }
  void field(const char* n, eng::Sprite& v) override { out[n] = spriteRef(v); }
  void field(const char* n, std::vector<eng::Sprite>& v) override {
    json a = json::array();
    for (auto& s : v) a.push_back(spriteRef(s));
    out[n] = a;
  }
  void field(const char* n, eng::AudioClip& v) override { out[n] = clipName(v); }
  void field(const char* n, std::vector<eng::AudioClip>& v) override {
    json a = json::array();
    for (auto& c : v) a.push_back(clipName(c));
    out[n] = a;
  }
  void field(const char* n, std::vector<float>& v) override {
    json a = json::array();
    for (float f : v) a.push_back(num(f));
    out[n] = a;
  }
  void field(const char* n, json& v) override { out[n] = v; }
  void enumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) override {
    for (auto& [name, value] : names)
      if (value == v) {
        out[n] = name;
        return;
      }
    out[n] = v;
  }
};

}  // namespace

json dumpFields(eng::Component& c) {
  JsonFields f;
  c.fields(f);
  return std::move(f.out);
}

json dumpState(eng::Component& c) {
  JsonFields f;
  c.privateState(f);
  return std::move(f.out);
}

json dumpObject(const eng::GameObject& o) {
  json d;
  d["name"] = o.name;
  d["active"] = o.activeSelf();
  d["activeInHierarchy"] = o.activeInHierarchy();
  d["tag"] = o.tag;
  d["layer"] = o.layer;
  d["parent"] = objName(o.parent());
  json kids = json::array();
  for (const eng::GameObject* k : o.children()) kids.push_back(k->name);
  d["children"] = kids;
  d["position"] = vec(o.position().xy());
  d["localScale"] = vec(o.localScale.xy());
  d["rotationZ"] = num(o.rotationZ());
  modules::dumpParts(o, d);
  json behaviours = json::array();
  for (auto& c : o.components()) {
    if (!c->alive() || modules::isDedicated(*c)) continue;
    json b = {{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", dumpFields(*c)}};
    if (json st = dumpState(*c); !st.empty()) b["state"] = std::move(st);
    behaviours.push_back(std::move(b));
  }
  if (!behaviours.empty()) d["behaviours"] = behaviours;
  return d;
}

}  // namespace app
