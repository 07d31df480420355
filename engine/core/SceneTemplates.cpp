/*
 * Loads template files, checks them against their declared parameters, and turns a placement in
 * scene data into a full object. TemplateLibrary::expand drives it: load() reads and caches the
 * template, paramValues() joins the given values with the defaults, Substitution writes them into
 * a copy of the body, and then the placement's "set" entries and own keys go on top. Mistakes in
 * the data are gathered as messages in a shared problem list, and several steps decide success by
 * whether that list grew. readSceneAhead() walks a scene and the templates it reaches without
 * building anything.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/SceneLoad.h"

namespace eng::sceneload {
namespace fs = std::filesystem;

// ---- Templates ----------------------------------------------------------------------------
//
// A template file declares its parameters:
//   "params": {"room": {"description": "...", "default": value (optional: without one it is required)}}
// and is either one OBJECT (the other keys) or a row of objects ("objects": [OBJECT...]).
// In its strings "$k" (the whole string) takes the value of k as it is, "${k}" its text; a
// list element "$k" whose value is a list is spliced into the list; an object member
// "...": "$k" whose value is an object merges its members in.

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A letter or underscore first, then letters, digits or underscores; empty is no name. The cast to
// unsigned char is needed because the ctype functions are undefined for negative values, which
// bytes of UTF-8 text can be.
bool ident(const std::string& s) {
  if (s.empty() || !identStart(s[0])) return false;
  for (char c : s)
    if (!identStart(c) && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The parameter names a string uses: "$k" as the whole string, and every "${k}".
void uses(const std::string& s, std::set<std::string>& out) {
  // The name test keeps prices and the like out: "$room" uses room, while "$5.00" is plain text.
  if (s.size() > 1 && s[0] == '$' && ident(s.substr(1))) out.insert(s.substr(1));
  // "${a}/${b}" gives a and b. Without a closing brace the rest of the string is taken as the
  // name.
  for (size_t p = s.find("${"); p != std::string::npos; p = s.find("${", p + 2)) {
    size_t end = s.find('}', p);
    out.insert(end == std::string::npos ? s.substr(p + 2) : s.substr(p + 2, end - p - 2));
  }
}
// Only values are searched, not member names, which matches Substitution::run(): it replaces
// nothing in names either.
void uses(const json& j, std::set<std::string>& out) {
  if (j.is_string())
    uses(j.get<std::string>(), out);
  else if (j.is_object())
    for (auto& [k, v] : j.items()) uses(v, out);
  else if (j.is_array())
    for (auto& e : j) uses(e, out);
}

// Holds references to the values and the problem list, so both must outlive it. The values are
// only read, and pointers from whole() lead into them.
class Substitution {
 public:
  Substitution(const json& values, std::vector<std::string>& problems, std::string place)
      : values_(values), problems_(problems), place_(std::move(place)) {}

  // Rewrites j in place, going down through lists and objects. A value put in whole is not run
  // again, so a "$x" inside it stays as written; paramValues() makes several passes for that
  // reason.
  void run(json& j) {
    if (j.is_string()) {
      j = text(j.get<std::string>());
    } else if (j.is_array()) {
      // Built anew because splicing changes the length: with list = [1, 2], ["a", "$list", "b"]
      // becomes ["a", 1, 2, "b"], and an empty list makes its element vanish.
      json out = json::array();
      for (auto& e : j) {
        // A list named alone as an element is spliced in; its own contents are the caller's.
        if (const json* v = whole(e); v && v->is_array()) {
          for (auto& x : *v) out.push_back(x);
          continue;
        }
        run(e);
        out.push_back(std::move(e));
      }
      j = std::move(out);
    } else if (j.is_object()) {
      // Stays null unless "..." names an object, and the is_object() test further down relies on
      // that.
      json merged;
      if (j.contains("...")) {
        const json* v = whole(j["..."]);
        if (v && v->is_object())
          merged = *v;
        else
          problems_.push_back(place_ + ": \"...\" takes \"$name\" of a parameter whose value is an object");
        // Taken out before the members are run, so the marker itself never reaches the finished
        // object.
        j.erase("...");
      }
      for (auto& [k, v] : j.items()) run(v);
      // Merged last, so the parameter's members win over those written beside "...": {"...": "$o",
      // "a": 1} with o = {"a": 2} ends with a = 2. They also go in without being run.
      if (merged.is_object())
        for (auto& [k, v] : merged.items()) j[k] = v;
    }
  }

 private:
  // The value a "$name" string stands for, or null when e is no such string or the name has no
  // value. "${" is refused here because that form is text replacement.
  const json* whole(const json& e) const {
    if (!e.is_string()) return nullptr;
    const std::string& s = e.get_ref<const std::string&>();
    if (s.size() < 2 || s[0] != '$' || s[1] == '{') return nullptr;
    auto it = values_.find(s.substr(1));
    return it == values_.end() ? nullptr : &*it;
  }
  // "$n" keeps the type of its value while "${n}" makes text: with n = 3, "$n" becomes the number
  // 3 and "${n}px" the string "3px". Names without a value are left standing.
  json text(std::string s) const {
    if (const json* v = whole(json(s))) return *v;
    if (s.find("${") == std::string::npos) return s;
    for (auto& [k, v] : values_.items()) {
      std::string key = "${" + k + "}";
      size_t p = s.find(key);
      if (p == std::string::npos) continue;
      // Strings go in without quotes, anything else as its JSON text, such as true or [1,2].
      std::string val = v.is_string() ? v.get<std::string>() : v.dump();
      // The search goes on behind the inserted text, so a value that contains its own "${k}"
      // cannot keep the loop going forever.
      for (; p != std::string::npos; p = s.find(key, p + val.size())) s.replace(p, key.size(), val);
    }
    return s;
  }
  const json& values_;
  std::vector<std::string>& problems_;
  std::string place_;
};

// Depth first, the object itself before its children; the first match wins.
json* findLocal(json& obj, const std::string& id) {
  if (textOf(obj, "id") == id) return &obj;
  if (obj.is_object() && obj.contains("children") && obj["children"].is_array())
    for (auto& c : obj["children"])
      if (json* f = findLocal(c, id)) return f;
  return nullptr;
}

}  // namespace

// The first "${...}" left in s, or "".
std::string unreplaced(const std::string& s) {
  size_t p = s.find("${");
  if (p == std::string::npos) return "";
  size_t end = s.find('}', p);
  // The closing brace is included: in "go ${room} now" p is 3 and end is 9, so 7 characters are
  // taken, "${room}". Unclosed, it runs to the end of the string.
  return s.substr(p, end == std::string::npos ? std::string::npos : end - p + 1);
}

// Names a placement in messages, as in: place (template door "Kitchen"). The label is the first
// text among the parameters name, door and room, otherwise the placement's id. The placement must
// already have a "template" that is a string.
std::string placementPlace(const std::string& place, const json& placement) {
  std::string out = place + " (template " + placement["template"].get<std::string>();
  const json* who = nullptr;
  if (placement.contains("params") && placement["params"].is_object())
    for (const char* k : {"name", "door", "room"})
      if (placement["params"].contains(k) && placement["params"][k].is_string()) {
        who = &placement["params"][k];
        break;
      }
  if (!who && placement.contains("id") && placement["id"].is_string()) who = &placement["id"];
  return out + (who ? " \"" + who->get<std::string>() + "\")" : ")");
}

// Returns a pointer into the cache, or null after reporting a problem at the place or in the
// template's file.
const Template* TemplateLibrary::load(const std::string& name, const std::string& place) {
  auto it = cache_.find(name);
  if (it != cache_.end()) {
    if (!it->second) problem(place, "template \"" + name + "\" is broken (see above)");
    return it->second ? &*it->second : nullptr;
  }
  // The empty slot is made before anything is read, so every early return below leaves the name
  // marked as broken. Later placements then get the short "see above" message instead of the whole
  // report again.
  std::optional<Template>& slot = cache_[name];
  // The scene's own templates first, then the game's (so test fixtures can place them).
  std::string path = (fs::path(dir_) / "templates" / (name + ".json")).string();
  std::string shared = (fs::path(world_.config().dataDir) / "scenes" / "templates" / (name + ".json")).string();
  if (!fs::exists(path) && fs::exists(shared)) path = shared;
  std::ifstream in(path);
  if (!in) {
    problem(place, "no template \"" + name + "\" (" + path + ")");
    return nullptr;
  }
  json doc;
  if (!readJson(path, in, doc, problems_)) return nullptr;
  if (!doc.is_object()) {
    problem(path, "a template is one object, or {\"params\", \"objects\": [...]}");
    return nullptr;
  }
  // From here on the checks go on after a mistake, so one run reports them all; the comparison
  // with this count at the end decides whether the template is usable.
  size_t before = problems_.size();
  Template t;
  t.path = path;
  if (doc.contains("params")) {
    t.params = doc["params"];
    doc.erase("params");
    if (!t.params.is_object()) {
      problem(path + ": params", "expected {\"name\": {\"description\": ..., \"default\": ...}}");
      t.params = json::object();
    }
    for (auto& [k, d] : t.params.items()) {
      if (!d.is_object() || !d.contains("description") || !d["description"].is_string())
        problem(path + ": params > " + k, "a parameter needs a \"description\" text");
      else
        for (auto& [dk, dv] : d.items())
          if (dk != "description" && dk != "default") problem(path + ": params > " + k, "unknown key \"" + dk + "\"");
    }
  } else {
    t.params = json::object();
  }
  t.row = doc.contains("objects");
  if (t.row) {
    for (auto& [k, v] : doc.items())
      if (k != "objects" && k != "comment")
        problem(path, "a row template holds only \"comment\", \"params\" and \"objects\"; found \"" + k + "\"");
    if (!doc["objects"].is_array()) problem(path + ": objects", "expected a list");
    t.body = std::move(doc["objects"]);
  } else {
    t.body = std::move(doc);
  }
  // Every parameter it uses is declared, so a placement can be held to the declarations.
  std::set<std::string> used;
  uses(t.body, used);
  // A default may name other parameters, so those have to be declared as well.
  for (auto& [k, d] : t.params.items())
    if (d.is_object() && d.contains("default")) uses(d["default"], used);
  for (auto& u : used)
    if (!t.params.contains(u)) problem(path, "uses parameter \"" + u + "\", which its \"params\" do not declare");
  if (problems_.size() != before) return nullptr;
  slot = std::move(t);
  return &*slot;
}

// Fills values with what the placement gives plus resolved defaults. False when a name is unknown,
// a required one is absent or "params" is not an object.
bool TemplateLibrary::paramValues(const Template& t, const std::string& name, const json& placement,
                                  const std::string& place, json& values) {
  size_t before = problems_.size();
  values = json::object();
  if (placement.contains("params")) {
    if (!placement["params"].is_object())
      problem(place + " > params", "expected {\"name\": value}");
    else
      values = placement["params"];
  }
  std::string takes;
  for (auto& [k, d] : t.params.items()) takes += (takes.empty() ? "" : ", ") + k;
  for (auto& [k, v] : values.items())
    if (!t.params.contains(k))
      problem(place, "template \"" + name + "\" has no parameter \"" + k +
                         "\" (it takes: " + (takes.empty() ? "none" : takes) + ")");
  // Kept apart from the given values because only defaults are run through Substitution; what the
  // placement wrote is left as it is.
  json defaults = json::object();
  for (auto& [k, d] : t.params.items()) {
    if (values.contains(k)) continue;
    if (d.contains("default"))
      defaults[k] = d["default"];
    else
      problem(place, "template \"" + name + "\" needs parameter \"" + k + "\": " + d["description"].get<std::string>());
  }
  // Defaults may be written in terms of other parameters.
  for (int pass = 0; pass < 4 && !defaults.empty(); ++pass) {
    // A snapshot, so the result does not depend on the order of the defaults. With a = "$b", b =
    // "$c" and c given as 1, the first pass makes a "$c" and b 1, the second makes a 1. The pass
    // limit ends defaults that name each other in a circle.
    json all = values;
    for (auto& [k, v] : defaults.items()) all[k] = v;
    Substitution sub(all, problems_, place);
    for (auto& [k, v] : defaults.items()) sub.run(v);
  }
  for (auto& [k, v] : defaults.items()) values[k] = v;
  // Objects handed in as a list keep the place they were written at, for messages.
  for (auto& [k, v] : values.items())
    if (v.is_array() && placement.contains("params") && placement["params"].contains(k))
      for (size_t i = 0; i < v.size(); ++i)
        if (v[i].is_object() && (v[i].contains("name") || v[i].contains("template")))
          v[i]["__place"] = place + " > params > " + k + "[" + std::to_string(i) + "]";
  return problems_.size() == before;
}

// Replaces obj by the finished template object. On a false return obj is as it was, since all the
// work is done on a copy.
bool TemplateLibrary::expand(json& obj, const std::string& place, std::string& rootLocalId) {
  std::string name = obj["template"].is_string() ? obj["template"].get<std::string>() : "";
  const Template* tp = load(name, place);
  if (!tp) return false;
  if (tp->row) {
    problem(place, "template \"" + name + "\" is a row of objects; place it in a list of objects");
    return false;
  }
  json values;
  if (!paramValues(*tp, name, obj, place, values)) return false;
  // A copy, because the cached body serves every placement of this template.
  json t = tp->body;
  // Read before the placement's own "id" can replace it at the end of this function.
  rootLocalId = textOf(t, "id");
  substitute(values, place, t);
  if (obj.contains("set")) {
    // Runs after substitution, so these values go in exactly as written. A bad entry is reported
    // and skipped; the others still apply and the expansion still succeeds.
    for (auto& [key, value] : obj["set"].items()) {
      // "[childId.]Type.field"
      std::vector<std::string> parts;
      std::stringstream ss(key);
      for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
      if (parts.size() != 2 && parts.size() != 3) {
        problem(place + " > set", "\"" + key + "\" is not [childId.]Type.field");
        continue;
      }
      // "hinge.Door.angle" looks for the child hinge, "Door.angle" means the template's root.
      json* target = parts.size() == 3 ? findLocal(t, parts[0]) : &t;
      if (!target) {
        problem(place + " > set", "template \"" + name + "\" has no object \"" + parts[0] + "\"");
        continue;
      }
      const std::string& type = parts[parts.size() - 2];
      // The loop does not stop at a match, so with two components of the type the last is changed.
      json* comp = nullptr;
      if (target->contains("components") && (*target)["components"].is_array())
        for (auto& c : (*target)["components"])
          if (textOf(c, "type") == type) comp = &c;
      if (!comp) {
        problem(place + " > set", "\"" + key + "\": no " + type + " there");
        continue;
      }
      (*comp)[parts.back()] = value;
    }
  }
  // The placement's keys come last and so win over the template and "set". Children and components
  // are appended to the template's; any other key replaces the whole value.
  for (auto& [k, v] : obj.items()) {
    if (k == "template" || k == "params" || k == "set") continue;
    if ((k == "children" || k == "components") && t.contains(k)) {
      // Added to the template's own; a list that is not one is reported where the object is built.
      if (!v.is_array() || !t[k].is_array())
        t[k] = v.is_array() ? t[k] : v;
      else
        for (auto& e : v) t[k].push_back(e);
    } else {
      t[k] = v;
    }
  }
  obj = std::move(t);
  return true;
}

void TemplateLibrary::substitute(const json& values, const std::string& place, json& j) {
  Substitution(values, problems_, place).run(j);
}

}  // namespace eng::sceneload

namespace eng {

std::set<std::string> readSceneAhead(World& world, const std::string& path) {
  return readSceneAhead(world.config().dataDir, path);
}

// Returns every string value in the scene file and in the templates it reaches. Reading through
// readJson() also keeps each sound file parsed, so a later build of the same text skips that work.
// It needs no World, and the store of parsed files is guarded by a mutex.
std::set<std::string> readSceneAhead(const std::string& dataDir, const std::string& path) {
  using sceneload::json;
  std::string dir = std::filesystem::path(path).parent_path().string();
  std::string shared = (std::filesystem::path(dataDir) / "scenes" / "templates").string();
  std::set<std::string> seen, texts;
  std::vector<std::string> problems;  // the build reports them
  // As TemplateLibrary::load finds a template: the scene's own first, then the game's.
  auto templatePath = [&](const std::string& name) {
    std::string own = (std::filesystem::path(dir) / "templates" / (name + ".json")).string();
    // With an error code exists() does not throw; a failed check falls to the shared path.
    std::error_code ec;
    return std::filesystem::exists(own, ec) ? own : (std::filesystem::path(shared) / (name + ".json")).string();
  };
  std::vector<std::string> files{path};
  while (!files.empty()) {
    std::string file = std::move(files.back());
    files.pop_back();
    // Templates that place each other would otherwise be read without end.
    if (!seen.insert(file).second) continue;
    std::ifstream in(file);
    json doc;
    // A file that is absent or broken is passed over, and the walk goes on with the rest.
    if (!in || !sceneload::readJson(file, in, doc, problems)) continue;
    // The pointers lead into doc, which must stay unchanged until the stack is empty.
    std::vector<const json*> stack{&doc};
    while (!stack.empty()) {
      const json* j = stack.back();
      stack.pop_back();
      if (j->is_object()) {
        if (auto t = j->find("template"); t != j->end() && t->is_string())
          files.push_back(templatePath(t->get<std::string>()));
        for (auto& v : *j) stack.push_back(&v);
      } else if (j->is_array()) {
        for (auto& v : *j) stack.push_back(&v);
      } else if (j->is_string()) {
        texts.insert(j->get<std::string>());
      }
    }
  }
  return texts;
}

}  // namespace eng
