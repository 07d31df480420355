/*
 * Turns a scene's JSON into a tree of live objects in two passes. buildInto reads and checks the
 * file, then buildList and build call each other down the tree, expanding templates and noting
 * ids, pending references, anchored positions and components in the Builder. Once the tree stands,
 * resolve uses those notes to fill in references, place anchored objects and answer late bindings.
 * Faults in the data are mostly gathered as text with their place instead of ending the build, so
 * one run can report many of them.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/SceneLoad.h"

namespace eng::sceneload {
namespace fs = std::filesystem;

// ---- Building -----------------------------------------------------------------------------
namespace {

// What one build shares: buildList and build add to these records while they recurse, and resolve
// reads them when the recursion is over, so a Builder serves a single file.
struct Builder {
  Builder(World& w, std::string path, std::string scenesDir, const SceneRules* r, std::vector<SceneUse>* uses)
      : world(w), file(std::move(path)), dir(std::move(scenesDir)), rules(r), sceneUses(uses) {}
  World& world;
  std::string file;
  std::string dir;  // scenes dir, for templates
  const SceneRules* rules = nullptr;
  std::vector<SceneUse>* sceneUses = nullptr;
  std::vector<std::string> problems;
  // Filled while components are read and settled in resolve, because a reference may name an
  // object that comes later in the file.
  std::vector<PendingRef> refs;
  // Keyed by scope and id joined with dots. A multimap, so that a repeated id keeps all its
  // holders until resolve can name them in its message.
  std::multimap<std::string, GameObject*> ids;
  std::vector<std::pair<Component*, std::string>> components;  // with their scope
  LateFound* found = nullptr;                                  // what the late bindings' ids found, when asked
  // Members are initialised in the order they are declared, so this must stay below the ones it is
  // built from.
  TemplateLibrary templates{world, dir, problems};

  void problem(const std::string& place, const std::string& what) { problems.push_back(place + ": " + what); }

  // A list of objects (a scene's, or an object's children): each built in turn, a row
  // template placed in it giving several.
  template <class Add>
  // Takes the objects out of the list as it builds them (each is built from its own copy
  // otherwise, and with it every object below it, once for each level above it).
  void buildList(json& list, const std::string& place, const std::string& scope, const Add& add) {
    for (size_t i = 0; i < list.size(); ++i) {
      json& e = list[i];
      // An element that brings its own "__place" is reported there; otherwise its place is the
      // list's with the index, such as "objects[3]". It is worked out now because the element is
      // moved away further down.
      std::string at = e.is_object() && e.contains("__place") && e["__place"].is_string()
                           ? e["__place"].get<std::string>()
                           : place + "[" + std::to_string(i) + "]";
      if (tooMany(at)) return;
      // Inside the loop, so that one bad element costs only itself and the next ones are still
      // built.
      try {
        if (e.is_object() && e.contains("template") && e["template"].is_string()) {
          // Loaded here to learn whether it is a row. A row gives several objects and goes to
          // placeRow; a one-object template falls through to build, which expands it in place.
          const Template* t = templates.load(e["template"].get<std::string>(), at);
          if (!t) continue;
          if (t->row) {
            placeRow(e, *t, at, scope, add);
            continue;
          }
        }
        // After the move nothing may read this element again. A null result adds nothing to the
        // list.
        if (auto o = build(std::move(e), at, scope)) add(std::move(o));
      } catch (const json::exception& ex) {
        // A value of a kind nothing above expected: still one problem with its place.
        problem(at, std::string("bad value: ") + ex.what());
      }
    }
  }

  // ---- Limits: what would exhaust the stack or the memory ----

  size_t objectCount = 0;
  // When the limit is reached, the lists still open further up run into it too; the flag keeps
  // that to one message.
  bool reportedTooMany = false;
  bool tooMany(const std::string& place) {
    if (objectCount < kMaxSceneObjects) return false;
    if (!reportedTooMany)
      problem(place, "the scene has more than " + std::to_string(kMaxSceneObjects) + " objects (the limit)");
    reportedTooMany = true;
    return true;
  }

  // The templates being placed, outermost first: one placing itself, directly or through
  // others, would never end.
  std::vector<std::string> placing;
  // Takes the name off the stack when it goes out of scope, on an early return or an exception
  // alike. The pointer stays null until enterTemplate has pushed a name, so a refused placement
  // pops nothing.
  struct Placing {
    std::vector<std::string>* stack = nullptr;
    ~Placing() {
      if (stack) stack->pop_back();
    }
  };
  // Pushes the name and arms the caller's hold, which must live as long as the template's contents
  // are being built. On refusal it reports why and leaves the stack as it was.
  bool enterTemplate(const std::string& name, const std::string& place, Placing& hold) {
    if (std::find(placing.begin(), placing.end(), name) != placing.end()) {
      std::string chain;
      // The chain starts at the first use of the name, not at the outermost template: with X, A
      // and B on the stack, placing A again reads "A > B > A".
      for (auto it = std::find(placing.begin(), placing.end(), name); it != placing.end(); ++it) chain += *it + " > ";
      problem(place, "template \"" + name + "\" places itself (" + chain + name + ")");
      return false;
    }
    if (placing.size() >= static_cast<size_t>(kMaxTemplateDepth)) {
      problem(place, "templates placed inside each other deeper than " + std::to_string(kMaxTemplateDepth) +
                         " levels (the limit)");
      return false;
    }
    placing.push_back(name);
    hold.stack = &placing;
    return true;
  }

  // Fills the parameters into a copy of the row's objects, shifts them by "at" and passes them to
  // buildList with the placement's id added to the scope. The hold lasts until that call returns,
  // so a row that places itself further down is caught.
  template <class Add>
  void placeRow(const json& placement, const Template& t, const std::string& place, const std::string& scope,
                const Add& add) {
    std::string name = placement["template"].get<std::string>();
    std::string here = placementPlace(place, placement);
    Placing hold;
    if (!enterTemplate(name, here, hold)) return;
    for (auto& [k, v] : placement.items())
      if (k != "template" && k != "id" && k != "params" && k != "at" && k != "comment" && k != "__place")
        problem(here, "a row template's placement takes \"id\", \"params\" and \"at\"; found \"" + k + "\"");
    json values;
    if (!templates.paramValues(t, name, placement, here, values)) return;
    // A copy, because substitution and the shift below change it while the template's own body
    // must serve other placements.
    json objs = t.body;
    templates.substitute(values, here, objs);
    // "at" moves the whole row: every object's position is relative to it.
    if (placement.contains("at")) {
      const json& a = placement["at"];
      if (!numbers(a, 2, 2))
        problem(here + " > at", "expected [x, y]");
      else
        for (auto& o : objs) {
          if (!o.is_object()) continue;
          // An object without a position of its own starts from where its template puts the root,
          // since the position written below stands in for that one. With "at" [100, 20], an
          // object at [10, 5, 2] moves to [110, 25, 2]: z is kept.
          json pos = o.contains("position") ? o["position"] : rootPosition(o, here);
          // A malformed position is left unchanged here; build tests for the same shape and
          // reports it.
          if (!numbers(pos, 2, 3)) continue;
          pos[0] = pos[0].get<double>() + a[0].get<double>();
          pos[1] = pos[1].get<double>() + a[1].get<double>();
          o["position"] = pos;
        }
    }
    // Scope "menu" and id "row" give "menu.row" for the objects inside. Without an id they share
    // the surrounding scope, so placing the same row twice there repeats its ids, which resolve
    // reports.
    std::string inner = scope;
    if (placement.contains("id")) {
      if (!placement["id"].is_string())
        problem(here + " > id", "expected a text");
      else
        inner = scope.empty() ? placement["id"].get<std::string>() : scope + "." + placement["id"].get<std::string>();
    }
    buildList(objs, here + " > objects", inner, add);
  }

  // Where a placed one-object template puts its root when the placement does not say.
  json rootPosition(const json& o, const std::string& place) {
    if (o.contains("template") && o["template"].is_string())
      if (const Template* t = templates.load(o["template"].get<std::string>(), place); t && !t->row)
        if (t->body.contains("position")) return t->body["position"];
    return json::array({0, 0});
  }
  // Parts that are not given keep the default's. A bare number means all three axes for a scale
  // and z alone otherwise. Entries that are not numbers would throw, so callers test the list with
  // numbers first.
  static Vec3 vec(const json& j, Vec3 dflt, bool scale = false) {
    if (j.is_number())
      return scale ? Vec3{j.get<float>(), j.get<float>(), j.get<float>()} : Vec3{dflt.x, dflt.y, j.get<float>()};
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

  // Builds one object with its components and everything below it. It returns null when there is
  // nothing to build from: no JSON object, or a template that cannot be named, entered or
  // expanded. Many other faults are noted and the object is still made, so that what lies inside
  // it gets checked too.
  std::unique_ptr<GameObject> build(json obj, const std::string& place, std::string scope) {
    if (!obj.is_object()) {
      problem(place, "an object must be a JSON object, found " + describe(obj));
      return nullptr;
    }
    obj.erase("__place");
    std::string here = place, where = place;
    // Two scopes matter from here on: the object itself is entered under the outer one, while its
    // components and children use the one its placement may open.
    std::string outerScope = scope, rootLocalId;
    bool placed = obj.contains("template");
    // Lives to the end of this function, so the children built below still count as inside this
    // template.
    Placing hold;
    if (placed) {
      // Read before expand, which is handed obj to change.
      std::string instanceId = textOf(obj, "id");
      if (!obj["template"].is_string()) {
        problem(place, "\"template\" takes a template's name");
        return nullptr;
      }
      where = here = placementPlace(place, obj);
      if (!enterTemplate(obj["template"].get<std::string>(), where, hold)) return nullptr;
      if (!templates.expand(obj, where, rootLocalId)) return nullptr;
      // Ids inside the placement are local to it.
      if (!instanceId.empty()) scope = scope.empty() ? instanceId : scope + "." + instanceId;
    }
    // Tested after expansion, so a placement key such as "template" or "params" that was still
    // there would be reported as unknown.
    static const std::set<std::string> keys = {"name",     "id",         "tag",      "layer",  "active",
                                               "position", "rotation",   "scale",    "size",   "anchor",
                                               "anchored", "components", "children", "comment"};
    for (auto& [k, v] : obj.items())
      if (!keys.count(k)) problem(here, "unknown key \"" + k + "\"");
    std::string name = textOf(obj, "name");
    if (!obj.contains("name") || !obj["name"].is_string()) problem(here, "an object needs a \"name\" string");
    // The name is added unless the place already quotes it: "objects[2]" becomes "objects[2]
    // "Door"" for an object called Door.
    here = where.find("\"" + name + "\"") != std::string::npos ? where : where + " \"" + name + "\"";
    // Left over from a template parameter nobody gave; the name is also a preference key.
    if (std::string left = unreplaced(name); !left.empty())
      problem(here, "the name holds an unreplaced \"" + left + "\"");
    auto o = std::make_unique<GameObject>(world, name);
    ++objectCount;
    // A value of the wrong kind ends the reading of these plain keys, and those after it keep
    // their defaults. The id, the components and the children below are still handled.
    try {
      if (obj.contains("id")) {
        std::string id = obj["id"].get<std::string>();
        o->id = id;
        // Dots join scopes and ids in the full names, so "a.b" could be mistaken for the object b
        // inside a placement a.
        if (id.find('.') != std::string::npos && !placed) problem(here, "an id must not contain '.'");
      }
      if (obj.contains("tag")) o->tag = obj["tag"].get<std::string>();
      if (obj.contains("layer") && !wholeInt(obj["layer"], o->layer))
        problem(here + " > layer",
                "expected a whole number from -2147483648 to 2147483647, found " + describe(obj["layer"]));
      if (obj.contains("active")) SceneBuildAccess::setActiveFlag(*o, obj["active"].get<bool>());
      if (obj.contains("position")) {
        if (!numbers(obj["position"], 2, 3))
          problem(here + " > position", "expected [x, y] or [x, y, z]");
        else
          o->localPosition = vec(obj["position"], {});
      }
      if (obj.contains("rotation")) {
        const json& r = obj["rotation"];
        // A single number turns about z, the usual rotation in a flat scene.
        if (r.is_number())
          o->localEuler = {0, 0, r.get<float>()};
        else if (numbers(r, 3, 3))
          o->localEuler = vec(r, {});
        else
          problem(here + " > rotation", "expected degrees or [x, y, z]");
      }
      if (obj.contains("scale")) {
        const json& s = obj["scale"];
        if (s.is_number() || numbers(s, 2, 3))
          o->localScale = vec(s, {1, 1, 1}, true);
        else
          problem(here + " > scale", "expected a number, [sx, sy] or [sx, sy, sz]");
        // A picture scaled to nothing or turned inside out cannot be seen or touched as drawn.
        if (!(o->localScale.x > 0 && o->localScale.y > 0))
          problem(here + " > scale", "must be positive, found " + describe(s));
      }
      if (obj.contains("size")) {
        if (!numbers(obj["size"], 2, 2))
          problem(here + " > size", "expected [w, h]");
        else
          o->size = {obj["size"][0].get<float>(), obj["size"][1].get<float>()};
        if (!(o->size.x >= 0 && o->size.y >= 0))
          problem(here + " > size", "must not be negative, found " + describe(obj["size"]));
      }
      if (obj.contains("anchor")) {
        if (!numbers(obj["anchor"], 2, 2))
          problem(here + " > anchor", "expected [ax, ay]");
        else
          o->anchor = {obj["anchor"][0].get<float>(), obj["anchor"][1].get<float>()};
      }
    } catch (const json::exception& e) {
      problem(here, std::string("bad value: ") + e.what());
    }
    // Entered under the scope around it: id "lock" in scope "hall.door" becomes "hall.door.lock",
    // the form lookup searches for.
    if (!o->id.empty()) ids.emplace(outerScope.empty() ? o->id : outerScope + "." + o->id, o.get());
    // Inside its own template the placed root keeps its template id.
    if (placed && !rootLocalId.empty() && scope != outerScope) ids.emplace(scope + "." + rootLocalId, o.get());
    if (obj.contains("components")) {
      const json& comps = obj["components"];
      if (!comps.is_array())
        problem(here + " > components", "expected a list");
      else
        for (size_t i = 0; i < comps.size(); ++i)
          buildComponent(*o, comps[i], here + " > components[" + std::to_string(i) + "]", scope);
    }
    if (obj.contains("children")) {
      // Not const, because buildList moves the children out; obj is this call's own copy, so
      // nobody else loses them.
      json& kids = obj["children"];
      if (!kids.is_array())
        problem(here + " > children", "expected a list");
      else
        buildList(kids, here + " > children", scope,
                  [&](std::unique_ptr<GameObject> c) { SceneBuildAccess::addChild(*o, std::move(c)); });
    }
    // The anchored position needs the parent's size, so it is applied by the parent.
    if (obj.contains("anchored")) anchored.emplace_back(o.get(), obj["anchored"]);
    return o;
  }
  // Held back until resolve, because an object has no parent yet while build is still working on
  // it.
  std::vector<std::pair<GameObject*, json>> anchored;

  // Makes a component by its type name, reads its fields and attaches it. One without a usable or
  // registered type is reported and left out, and the object stays.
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
    // The names that come back are what tells a real field from a misspelt one in the loop below.
    // References are not filled in yet; they are queued in refs for resolve.
    std::set<std::string> seen = readFields(*c, world, cj, here, scope, problems, refs);
    for (auto& [k, v] : cj.items()) {
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (v.is_boolean())
          SceneBuildAccess::setEnabledFlag(*c, v.get<bool>());
        else
          problem(here + " > enabled", "expected a boolean");
        continue;
      }
      if (!seen.count(k)) problem(here, "unknown field \"" + k + "\" for " + type);
    }
    if (rules && sceneUses) noteSceneNames(type, cj, here);
    // The pointer is noted before the next line gives the component away. Its scope is kept
    // because late ids must be searched from where the component was written.
    components.emplace_back(c.get(), scope);
    SceneBuildAccess::attachComponent(o, std::move(c));
  }

  // The scene names this component will load: bound operations that take one, fields that
  // hold one, and the names its code loads.
  void noteSceneNames(const std::string& type, const json& cj, const std::string& here) {
    if (cj.contains("onClick") && cj["onClick"].is_array())
      for (size_t i = 0; i < cj["onClick"].size(); ++i) {
        // Bindings of another shape are passed over without a message, as this step only collects
        // names.
        const json& b = cj["onClick"][i];
        if (!b.is_object() || !b.contains("op") || !b["op"].is_string() || !b.contains("arg") || !b["arg"].is_string())
          continue;
        const std::string op = b["op"].get<std::string>();
        if (std::find(rules->sceneOps.begin(), rules->sceneOps.end(), op) != rules->sceneOps.end())
          sceneUses->push_back(
              {b["arg"].get<std::string>(), here + " > onClick[" + std::to_string(i) + "]", op + " leads to"});
      }
    // An empty text counts as naming no scene.
    for (auto& [t, f] : rules->sceneFields)
      if (t == type && cj.contains(f) && cj[f].is_string() && !cj[f].get<std::string>().empty())
        sceneUses->push_back({cj[f].get<std::string>(), here + " > " + f, f + " names"});
    for (auto& [t, name] : rules->loadedByCode)
      if (t == type) sceneUses->push_back({name, here, type + " loads (in code)"});
  }

  // From scope "hall.door" the id "lock" is tried as "hall.door.lock", "hall.lock" and "lock", and
  // then gives null. A dotted id such as "door.lock" reaches into a placement from outside. If
  // several objects hold the same full id, which one is found is not specified.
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

  // Must run after the whole tree is built. Late bindings come last, so the code they call can
  // find references filled in and anchored objects in position.
  void resolve() {
    // upper_bound jumps past all holders of the current id, so an id used three times gives one
    // message naming the three.
    for (auto it = ids.begin(); it != ids.end(); it = ids.upper_bound(it->first))
      if (size_t n = ids.count(it->first); n > 1) {
        std::string who;
        for (auto [a, b] = ids.equal_range(it->first); a != b; ++a)
          who += (who.empty() ? "\"" : ", \"") + a->second->name + "\"";
        problem(file, "id \"" + it->first + "\" is used by " + std::to_string(n) + " objects: " + who);
      }
    for (auto& r : refs) {
      GameObject* target = lookup(r.id, r.scope);
      if (!target) {
        problem(r.place, "no object with id \"" + r.id + "\"");
        continue;
      }
      switch (r.kind) {
        case PendingRef::Object:
          *r.objRef = target;
          break;
        // Written by index, so the list must already have its full length and must not have moved
        // since the reference was queued.
        case PendingRef::ObjectInList:
          (*r.list)[r.index] = target;
          break;
        case PendingRef::Comp: {
          // Hides the member of the same name inside this case. The first component the field
          // accepts is taken, in the order the object lists them.
          Component* found = nullptr;
          for (auto& c : target->components())
            if (r.compRef->accepts(c.get())) {
              found = c.get();
              break;
            }
          if (!found)
            problem(r.place, "object \"" + r.id + "\" has no " + r.compRef->wantedType());
          else
            r.compRef->set(found);
          break;
        }
      }
    }
    for (auto& [o, a] : anchored) {
      if (!numbers(a, 2, 2))
        problem(file + ": \"" + o->name + "\" > anchored", "expected [x, y]");
      else
        o->setAnchoredPosition({a[0].get<float>(), a[1].get<float>()});
    }
    for (auto& [c, scope] : components)
      if (auto* lb = dynamic_cast<LateBinding*>(c)) {
        // Plain copies, because lambdas could not capture structured bindings before C++20. Both
        // callbacks refer to this local and to the builder, so a component must use them during
        // bind and not keep them.
        std::string sc = scope;
        lb->bind(
            [&, c = c](const std::string& id) {
              GameObject* o = lookup(id, sc);
              // Misses are recorded too, as null, under the component and the id, so that a copy
              // of the scene can be given the same answers without a new search.
              if (found) (*found)[{c, id}] = o;
              return o;
            },
            [&, c = c](const std::string& what) {
              problem(file + ": \"" + c->gameObject().name + "\" (" + c->typeName() + ")", what);
            });
      }
  }
};

}  // namespace

// At most 50 problems are written out: 53 of them give 50 lines and then "(3 more)".
std::string joinProblems(const std::vector<std::string>& p) {
  std::string out;
  for (size_t i = 0; i < p.size() && i < 50; ++i) out += (i ? "\n" : "") + p[i];
  if (p.size() > 50) out += "\n(" + std::to_string(p.size() - 50) + " more)";
  return out;
}

// Hands back a scene even when the file cannot be read or is faulty, empty or partly built, so the
// caller has to look at problems to tell. Scene names are collected when both rules and uses are
// given, and late answers when found is.
std::unique_ptr<Scene> buildInto(World& world, const std::string& path, const std::string& name,
                                 std::vector<std::string>& problems, bool catalogued, const SceneRules* rules,
                                 std::vector<SceneUse>* uses, LateFound* found) {
  // The file's own folder serves as the scenes folder that templates are looked up from.
  Builder b(world, path, fs::path(path).parent_path().string(), rules, uses);
  b.found = found;
  auto scene = std::make_unique<Scene>(name);
  std::ifstream in(path);
  if (!in) {
    problems.push_back(path + ": cannot open the scene file");
    return scene;
  }
  json doc;
  if (!readJson(path, in, doc, problems)) return scene;
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    problems.push_back(path + ": expected {\"scene\": name, \"objects\": [...]}");
    return scene;
  }
  for (auto& [k, v] : doc.items())
    if (k != "scene" && k != "objects" && k != "comment")
      problems.push_back(path + ": unknown key \"" + k +
                         "\" (a scene file holds \"scene\", \"objects\" and \"comment\")");
  // A file loaded under its catalogue name says that name (files built for tests go by theirs).
  if (catalogued) {
    if (!doc.contains("scene") || !doc["scene"].is_string())
      problems.push_back(path + ": \"scene\": expected the scene's name, \"" + name + "\"");
    else if (doc["scene"].get<std::string>() != name)
      problems.push_back(path + ": \"scene\": says \"" + doc["scene"].get<std::string>() +
                         "\", but the catalogue names it \"" + name + "\"");
  }
  // buildList deals with JSON errors in its elements itself. Another exception from it lands in
  // the handler below and skips resolve, but the problems gathered so far are still passed on.
  try {
    b.buildList(doc["objects"], path + ": objects", "",
                [&](std::unique_ptr<GameObject> o) { SceneBuildAccess::addRoot(*scene, std::move(o)); });
    b.resolve();
  } catch (const std::exception& e) {
    // Whatever it was, it is this file's problem; the check goes on with the others.
    b.problems.push_back(path + ": cannot be built: " + e.what());
  }
  // rfind from position 0 tests just the start of the text, so a message that already begins with
  // the path does not get it twice.
  for (auto& p : b.problems) problems.push_back(p.rfind(path, 0) == 0 ? p : path + ": " + p);
  return scene;
}

}  // namespace eng::sceneload
