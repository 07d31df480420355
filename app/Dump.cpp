/*
 * Builds the JSON picture of one object from its own state, the parts added by dumpParts, and its
 * remaining live components. dumpFields and dumpState both let a component describe itself to a
 * DumpFields writer, which decides how references and numbers look, and then take the writer's
 * result.
 */
#include "app/Dump.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/Modules.h"
#include "engine/core/Component.h"
#include "engine/core/FieldWriter.h"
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
json objName(const eng::GameObject* o) { return o ? json(o->name) : json(nullptr); }

// Objects (and components) by their name, numbers as doubles: the trace's form.
class DumpFields : public eng::FieldWriter {
 protected:
  json object(const eng::GameObject& o) const override { return o.name; }
  json number(float f) const override { return num(f); }
};

}  // namespace

json dumpFields(eng::Component& c) {
  DumpFields f;
  c.fields(f);
  return std::move(f.out);
}

json dumpState(eng::Component& c) {
  DumpFields f;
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
    // Images, texts and bodies were already written by dumpParts, so listing them here would
    // report them twice.
    if (!c->alive() || modules::isDedicated(*c)) continue;
    json b = {{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", dumpFields(*c)}};
    if (json st = dumpState(*c); !st.empty()) b["state"] = std::move(st);
    behaviours.push_back(std::move(b));
  }
  if (!behaviours.empty()) d["behaviours"] = behaviours;
  return d;
}

}  // namespace app
