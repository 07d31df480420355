#include "engine/core/SceneData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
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

// ---- Reading files --------------------------------------------------------------------------
// Every file of scene data (scene, template, catalogue) is read here, so each one broken in any
// way gives one problem naming the file and the place, and nothing after this reads a value
// that the loader's own recursion or a float cannot hold.

// "line 3, column 14" of a byte offset.
std::string lineAndColumn(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
  size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  size_t column = start == std::string::npos || offset == 0 ? offset + 1 : offset - start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the brackets nest deeper than the limit (outside strings), or npos.
size_t tooDeepAt(const std::string& text) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// The JSON parser, remembering where it failed: nlohmann reports a number too large for a
// double without its place.
struct PlacedParser : nlohmann::detail::json_sax_dom_parser<json> {
  explicit PlacedParser(json& out) : json_sax_dom_parser(out, false) {}
  size_t errorAt = 0;
  std::string error;
  template <class Exception>
  bool parse_error(size_t position, const std::string&, const Exception& e) {
    errorAt = position;
    error = e.what();
    return false;
  }
};

// Numbers beyond a float (scene values are read as floats), each with its place in the file.
void checkNumbers(const json& j, const std::string& path, const std::string& place, std::vector<std::string>& problems) {
  if (j.is_number_float() && !(std::fabs(j.get<double>()) <= std::numeric_limits<float>::max())) {
    if (problems.size() < 20)
      problems.push_back(path + ": " + (place.empty() ? "" : place + ": ") + describe(j) +
                         " is beyond the largest number scene data may hold (" +
                         describe(json(std::numeric_limits<float>::max())) + ")");
  } else if (j.is_object()) {
    for (auto& [k, v] : j.items()) checkNumbers(v, path, place.empty() ? k : place + " > " + k, problems);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) checkNumbers(j[i], path, place + "[" + std::to_string(i) + "]", problems);
  }
}

// Parses a file of scene data; false with its problems ("path: place: what") added.
bool readJson(const std::string& path, std::istream& in, json& out, std::vector<std::string>& problems) {
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= kMaxSceneFileBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    text.append(chunk, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    problems.push_back(path + ": cannot be read");
    return false;
  }
  if (text.size() > kMaxSceneFileBytes) {
    problems.push_back(path + ": larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB (the limit)");
    return false;
  }
  if (size_t at = tooDeepAt(text); at != std::string::npos) {
    problems.push_back(path + ": " + lineAndColumn(text, at) + ": nested deeper than " + std::to_string(kMaxNesting) +
                       " levels (the limit)");
    return false;
  }
  out = json();
  PlacedParser parser(out);
  if (!json::sax_parse(text, &parser)) {
    problems.push_back(path + ": not valid JSON at " + lineAndColumn(text, parser.errorAt) + ": " + parser.error);
    return false;
  }
  size_t before = problems.size();
  checkNumbers(out, path, "", problems);
  return problems.size() == before;
}

// An integer that fits an int.
bool wholeInt(const json& j, int& out) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
  } else if (!j.is_number_integer()) {
    return false;
  } else if (int64_t v = j.get<int64_t>(); v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    return false;
  }
  out = j.get<int>();
  return true;
}

// A member that is a string, or "".
std::string textOf(const json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string shown(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  std::ostringstream o;
  o << v;
  return o.str();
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
      if (!wholeInt(*x, v)) bad(n, "a whole number from -2147483648 to 2147483647", *x);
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
      // By name, or by the number of one of them.
      if (int i; wholeInt(*x, i))
        for (auto& [name, value] : names)
          if (value == i) {
            v = i;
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

  void openEnumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) override {
    if (auto* x = get(n); x && wholeInt(*x, v)) return;
    enumField(n, v, names);
  }
  void limit(const char* n, double value, double min, double max) override {
    if (!(value >= min && value <= max))
      problems_.push_back(at(n) + ": " + shown(value) + " is beyond the limit (" + shown(min) + " to " + shown(max) + ")");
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
//
// A template file declares its parameters:
//   "params": {"room": {"description": "...", "default": value (optional: without one it is required)}}
// and is either one OBJECT (the other keys) or a row of objects ("objects": [OBJECT...]).
// In its strings "$k" (the whole string) takes the value of k as it is, "${k}" its text; a
// list element "$k" whose value is a list is spliced into the list; an object member
// "...": "$k" whose value is an object merges its members in.

struct Template {
  std::string path;
  json body;    // the OBJECT, or the row's list
  json params;  // the declarations
  bool row = false;
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident(const std::string& s) {
  if (s.empty() || !identStart(s[0])) return false;
  for (char c : s)
    if (!identStart(c) && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The parameter names a string uses: "$k" as the whole string, and every "${k}".
void uses(const std::string& s, std::set<std::string>& out) {
  if (s.size() > 1 && s[0] == '$' && ident(s.substr(1))) out.insert(s.substr(1));
  for (size_t p = s.find("${"); p != std::string::npos; p = s.find("${", p + 2)) {
    size_t end = s.find('}', p);
    out.insert(end == std::string::npos ? s.substr(p + 2) : s.substr(p + 2, end - p - 2));
  }
}
void uses(const json& j, std::set<std::string>& out) {
  if (j.is_string()) uses(j.get<std::string>(), out);
  else if (j.is_object())
    for (auto& [k, v] : j.items()) uses(v, out);
  else if (j.is_array())
    for (auto& e : j) uses(e, out);
}

// The first "${...}" left in s, or "".
std::string unreplaced(const std::string& s) {
  size_t p = s.find("${");
  if (p == std::string::npos) return "";
  size_t end = s.find('}', p);
  return s.substr(p, end == std::string::npos ? std::string::npos : end - p + 1);
}

class Substitution {
 public:
  Substitution(const json& values, std::vector<std::string>& problems, std::string place)
      : values_(values), problems_(problems), place_(std::move(place)) {}

  void run(json& j) {
    if (j.is_string()) {
      j = text(j.get<std::string>());
    } else if (j.is_array()) {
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
      json merged;
      if (j.contains("...")) {
        const json* v = whole(j["..."]);
        if (v && v->is_object()) merged = *v;
        else problems_.push_back(place_ + ": \"...\" takes \"$name\" of a parameter whose value is an object");
        j.erase("...");
      }
      for (auto& [k, v] : j.items()) run(v);
      if (merged.is_object())
        for (auto& [k, v] : merged.items()) j[k] = v;
    }
  }

 private:
  const json* whole(const json& e) const {
    if (!e.is_string()) return nullptr;
    const std::string& s = e.get_ref<const std::string&>();
    if (s.size() < 2 || s[0] != '$' || s[1] == '{') return nullptr;
    auto it = values_.find(s.substr(1));
    return it == values_.end() ? nullptr : &*it;
  }
  json text(std::string s) const {
    if (const json* v = whole(json(s))) return *v;
    if (s.find("${") == std::string::npos) return s;
    for (auto& [k, v] : values_.items()) {
      std::string key = "${" + k + "}";
      size_t p = s.find(key);
      if (p == std::string::npos) continue;
      std::string val = v.is_string() ? v.get<std::string>() : v.dump();
      for (; p != std::string::npos; p = s.find(key, p + val.size())) s.replace(p, key.size(), val);
    }
    return s;
  }
  const json& values_;
  std::vector<std::string>& problems_;
  std::string place_;
};

json* findLocal(json& obj, const std::string& id) {
  if (textOf(obj, "id") == id) return &obj;
  if (obj.is_object() && obj.contains("children") && obj["children"].is_array())
    for (auto& c : obj["children"])
      if (json* f = findLocal(c, id)) return f;
  return nullptr;
}

// "objects[3] (template iconButton "bellButton")": where a placement is, by its template and
// the name or id it gives.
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

// ---- Building -----------------------------------------------------------------------------

// A scene name the built scene may load, where it was written and how it is used.
struct SceneUse {
  std::string scene, place, how;
};

struct Builder {
  Builder(World& w, std::string path, std::string scenesDir, const SceneRules* r, std::vector<SceneUse>* uses)
      : world(w), file(std::move(path)), dir(std::move(scenesDir)), rules(r), sceneUses(uses) {}
  World& world;
  std::string file;
  std::string dir;  // scenes dir, for templates
  const SceneRules* rules = nullptr;
  std::vector<SceneUse>* sceneUses = nullptr;
  std::vector<std::string> problems;
  std::vector<PendingRef> refs;
  std::multimap<std::string, GameObject*> ids;
  std::vector<std::pair<Component*, std::string>> components;  // with their scope
  std::map<std::string, std::optional<Template>> templateCache;

  void problem(const std::string& place, const std::string& what) { problems.push_back(place + ": " + what); }

  const Template* loadTemplate(const std::string& name, const std::string& place) {
    auto it = templateCache.find(name);
    if (it != templateCache.end()) {
      if (!it->second) problem(place, "template \"" + name + "\" is broken (see above)");
      return it->second ? &*it->second : nullptr;
    }
    std::optional<Template>& slot = templateCache[name];
    // The scene's own templates first, then the game's (so test fixtures can place them).
    std::string path = (fs::path(dir) / "templates" / (name + ".json")).string();
    std::string shared = (fs::path(world.config().dataDir) / "scenes" / "templates" / (name + ".json")).string();
    if (!fs::exists(path) && fs::exists(shared)) path = shared;
    std::ifstream in(path);
    if (!in) {
      problem(place, "no template \"" + name + "\" (" + path + ")");
      return nullptr;
    }
    json doc;
    if (!readJson(path, in, doc, problems)) return nullptr;
    if (!doc.is_object()) {
      problem(path, "a template is one object, or {\"params\", \"objects\": [...]}");
      return nullptr;
    }
    size_t before = problems.size();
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
        if (k != "objects" && k != "comment") problem(path, "a row template holds only \"comment\", \"params\" and \"objects\"; found \"" + k + "\"");
      if (!doc["objects"].is_array()) problem(path + ": objects", "expected a list");
      t.body = doc["objects"];
    } else {
      t.body = std::move(doc);
    }
    // Every parameter it uses is declared, so a placement can be held to the declarations.
    std::set<std::string> used;
    uses(t.body, used);
    for (auto& [k, d] : t.params.items())
      if (d.is_object() && d.contains("default")) uses(d["default"], used);
    for (auto& u : used)
      if (!t.params.contains(u)) problem(path, "uses parameter \"" + u + "\", which its \"params\" do not declare");
    if (problems.size() != before) return nullptr;
    slot = std::move(t);
    return &*slot;
  }

  // The values a placement gives a template: its params, checked against the declarations,
  // and the defaults of those it leaves out.
  bool paramValues(const Template& t, const std::string& name, const json& placement, const std::string& place,
                   json& values) {
    size_t before = problems.size();
    values = json::object();
    if (placement.contains("params")) {
      if (!placement["params"].is_object()) problem(place + " > params", "expected {\"name\": value}");
      else values = placement["params"];
    }
    std::string takes;
    for (auto& [k, d] : t.params.items()) takes += (takes.empty() ? "" : ", ") + k;
    for (auto& [k, v] : values.items())
      if (!t.params.contains(k))
        problem(place, "template \"" + name + "\" has no parameter \"" + k + "\" (it takes: " +
                           (takes.empty() ? "none" : takes) + ")");
    json defaults = json::object();
    for (auto& [k, d] : t.params.items()) {
      if (values.contains(k)) continue;
      if (d.contains("default")) defaults[k] = d["default"];
      else problem(place, "template \"" + name + "\" needs parameter \"" + k + "\": " + d["description"].get<std::string>());
    }
    // Defaults may be written in terms of other parameters.
    for (int pass = 0; pass < 4 && !defaults.empty(); ++pass) {
      json all = values;
      for (auto& [k, v] : defaults.items()) all[k] = v;
      Substitution sub(all, problems, place);
      for (auto& [k, v] : defaults.items()) sub.run(v);
    }
    for (auto& [k, v] : defaults.items()) values[k] = v;
    // Objects handed in as a list keep the place they were written at, for messages.
    for (auto& [k, v] : values.items())
      if (v.is_array() && placement.contains("params") && placement["params"].contains(k))
        for (size_t i = 0; i < v.size(); ++i)
          if (v[i].is_object() && (v[i].contains("name") || v[i].contains("template")))
            v[i]["__place"] = place + " > params > " + k + "[" + std::to_string(i) + "]";
    return problems.size() == before;
  }

  // Expands a placed one-object template into a plain OBJECT; returns false on problems.
  bool expand(json& obj, const std::string& place, std::string& rootLocalId) {
    std::string name = obj["template"].is_string() ? obj["template"].get<std::string>() : "";
    const Template* tp = loadTemplate(name, place);
    if (!tp) return false;
    if (tp->row) {
      problem(place, "template \"" + name + "\" is a row of objects; place it in a list of objects");
      return false;
    }
    json values;
    if (!paramValues(*tp, name, obj, place, values)) return false;
    json t = tp->body;
    rootLocalId = textOf(t, "id");
    Substitution(values, problems, place).run(t);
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
    for (auto& [k, v] : obj.items()) {
      if (k == "template" || k == "params" || k == "set") continue;
      if ((k == "children" || k == "components") && t.contains(k)) {
        // Added to the template's own; a list that is not one is reported where the object is built.
        if (!v.is_array() || !t[k].is_array()) t[k] = v.is_array() ? t[k] : v;
        else
          for (auto& e : v) t[k].push_back(e);
      } else {
        t[k] = v;
      }
    }
    obj = std::move(t);
    return true;
  }

  // A list of objects (a scene's, or an object's children): each built in turn, a row
  // template placed in it giving several.
  template <class Add>
  void buildList(const json& list, const std::string& place, const std::string& scope, const Add& add) {
    for (size_t i = 0; i < list.size(); ++i) {
      const json& e = list[i];
      std::string at = e.is_object() && e.contains("__place") && e["__place"].is_string()
                           ? e["__place"].get<std::string>()
                           : place + "[" + std::to_string(i) + "]";
      if (tooMany(at)) return;
      try {
        if (e.is_object() && e.contains("template") && e["template"].is_string()) {
          const Template* t = loadTemplate(e["template"].get<std::string>(), at);
          if (!t) continue;
          if (t->row) {
            placeRow(e, *t, at, scope, add);
            continue;
          }
        }
        if (auto o = build(e, at, scope)) add(std::move(o));
      } catch (const json::exception& ex) {
        // A value of a kind nothing above expected: still one problem with its place.
        problem(at, std::string("bad value: ") + ex.what());
      }
    }
  }

  // ---- Limits: what would exhaust the stack or the memory ----

  size_t objectCount = 0;
  bool reportedTooMany = false;
  bool tooMany(const std::string& place) {
    if (objectCount < kMaxSceneObjects) return false;
    if (!reportedTooMany) problem(place, "the scene has more than " + std::to_string(kMaxSceneObjects) + " objects (the limit)");
    reportedTooMany = true;
    return true;
  }

  // The templates being placed, outermost first: one placing itself, directly or through
  // others, would never end.
  std::vector<std::string> placing;
  struct Placing {
    std::vector<std::string>* stack = nullptr;
    ~Placing() {
      if (stack) stack->pop_back();
    }
  };
  bool enterTemplate(const std::string& name, const std::string& place, Placing& hold) {
    if (std::find(placing.begin(), placing.end(), name) != placing.end()) {
      std::string chain;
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
    if (!paramValues(t, name, placement, here, values)) return;
    json objs = t.body;
    Substitution(values, problems, here).run(objs);
    // "at" moves the whole row: every object's position is relative to it.
    if (placement.contains("at")) {
      const json& a = placement["at"];
      if (!numbers(a, 2, 2)) problem(here + " > at", "expected [x, y]");
      else
        for (auto& o : objs) {
          if (!o.is_object()) continue;
          json pos = o.contains("position") ? o["position"] : rootPosition(o, here);
          if (!numbers(pos, 2, 3)) continue;
          pos[0] = pos[0].get<double>() + a[0].get<double>();
          pos[1] = pos[1].get<double>() + a[1].get<double>();
          o["position"] = pos;
        }
    }
    std::string inner = scope;
    if (placement.contains("id")) {
      if (!placement["id"].is_string()) problem(here + " > id", "expected a text");
      else inner = scope.empty() ? placement["id"].get<std::string>() : scope + "." + placement["id"].get<std::string>();
    }
    buildList(objs, here + " > objects", inner, add);
  }

  // Where a placed one-object template puts its root when the placement does not say.
  json rootPosition(const json& o, const std::string& place) {
    if (o.contains("template") && o["template"].is_string())
      if (const Template* t = loadTemplate(o["template"].get<std::string>(), place); t && !t->row)
        if (t->body.contains("position")) return t->body["position"];
    return json::array({0, 0});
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
    obj.erase("__place");
    std::string here = place, where = place;
    std::string outerScope = scope, rootLocalId;
    bool placed = obj.contains("template");
    Placing hold;
    if (placed) {
      std::string instanceId = textOf(obj, "id");
      if (!obj["template"].is_string()) {
        problem(place, "\"template\" takes a template's name");
        return nullptr;
      }
      where = here = placementPlace(place, obj);
      if (!enterTemplate(obj["template"].get<std::string>(), where, hold)) return nullptr;
      if (!expand(obj, where, rootLocalId)) return nullptr;
      // Ids inside the placement are local to it.
      if (!instanceId.empty()) scope = scope.empty() ? instanceId : scope + "." + instanceId;
    }
    static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale",
                                               "size", "anchor", "anchored", "components", "children", "comment"};
    for (auto& [k, v] : obj.items())
      if (!keys.count(k)) problem(here, "unknown key \"" + k + "\"");
    std::string name = textOf(obj, "name");
    if (!obj.contains("name") || !obj["name"].is_string()) problem(here, "an object needs a \"name\" string");
    here = where.find("\"" + name + "\"") != std::string::npos ? where : where + " \"" + name + "\"";
    // Left over from a template parameter nobody gave; the name is also a preference key.
    if (std::string left = unreplaced(name); !left.empty()) problem(here, "the name holds an unreplaced \"" + left + "\"");
    auto o = std::make_unique<GameObject>(world, name);
    ++objectCount;
    try {
      if (obj.contains("id")) {
        std::string id = obj["id"].get<std::string>();
        o->id = id;
        if (id.find('.') != std::string::npos && !placed) problem(here, "an id must not contain '.'");
      }
      if (obj.contains("tag")) o->tag = obj["tag"].get<std::string>();
      if (obj.contains("layer") && !wholeInt(obj["layer"], o->layer))
        problem(here + " > layer", "expected a whole number from -2147483648 to 2147483647, found " + describe(obj["layer"]));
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
        buildList(kids, here + " > children", scope,
                  [&](std::unique_ptr<GameObject> c) { SceneBuildAccess::addChild(*o, std::move(c)); });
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
    if (rules && sceneUses) noteSceneNames(type, cj, here);
    components.emplace_back(c.get(), scope);
    SceneBuildAccess::attachComponent(o, std::move(c));
  }

  // The scene names this component will load: bound operations that take one, fields that
  // hold one, and the names its code loads.
  void noteSceneNames(const std::string& type, const json& cj, const std::string& here) {
    if (cj.contains("onClick") && cj["onClick"].is_array())
      for (size_t i = 0; i < cj["onClick"].size(); ++i) {
        const json& b = cj["onClick"][i];
        if (!b.is_object() || !b.contains("op") || !b["op"].is_string() || !b.contains("arg") || !b["arg"].is_string())
          continue;
        const std::string op = b["op"].get<std::string>();
        if (std::find(rules->sceneOps.begin(), rules->sceneOps.end(), op) != rules->sceneOps.end())
          sceneUses->push_back({b["arg"].get<std::string>(), here + " > onClick[" + std::to_string(i) + "]", op + " leads to"});
      }
    for (auto& [t, f] : rules->sceneFields)
      if (t == type && cj.contains(f) && cj[f].is_string() && !cj[f].get<std::string>().empty())
        sceneUses->push_back({cj[f].get<std::string>(), here + " > " + f, f + " names"});
    for (auto& [t, name] : rules->loadedByCode)
      if (t == type) sceneUses->push_back({name, here, type + " loads (in code)"});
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
    for (auto it = ids.begin(); it != ids.end(); it = ids.upper_bound(it->first))
      if (size_t n = ids.count(it->first); n > 1) {
        std::string who;
        for (auto [a, b] = ids.equal_range(it->first); a != b; ++a) who += (who.empty() ? "\"" : ", \"") + a->second->name + "\"";
        problem(file, "id \"" + it->first + "\" is used by " + std::to_string(n) + " objects: " + who);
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
                                 std::vector<std::string>& problems, bool catalogued,
                                 const SceneRules* rules = nullptr, std::vector<SceneUse>* uses = nullptr) {
  Builder b(world, path, fs::path(path).parent_path().string(), rules, uses);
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
      problems.push_back(path + ": unknown key \"" + k + "\" (a scene file holds \"scene\", \"objects\" and \"comment\")");
  // A file loaded under its catalogue name says that name (files built for tests go by theirs).
  if (catalogued) {
    if (!doc.contains("scene") || !doc["scene"].is_string())
      problems.push_back(path + ": \"scene\": expected the scene's name, \"" + name + "\"");
    else if (doc["scene"].get<std::string>() != name)
      problems.push_back(path + ": \"scene\": says \"" + doc["scene"].get<std::string>() +
                         "\", but the catalogue names it \"" + name + "\"");
  }
  try {
    b.buildList(doc["objects"], path + ": objects", "",
                [&](std::unique_ptr<GameObject> o) { SceneBuildAccess::addRoot(*scene, std::move(o)); });
    b.resolve();
  } catch (const std::exception& e) {
    // Whatever it was, it is this file's problem; the check goes on with the others.
    b.problems.push_back(path + ": cannot be built: " + e.what());
  }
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
  auto scene = buildInto(world, path, name, problems, world.hasScene(name));
  if (!problems.empty()) throw DataError(joinProblems(problems));
  return scene;
}

std::vector<SceneEntry> readCatalogue(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw DataError(path + ": cannot open the scene catalogue");
  json doc;
  std::vector<std::string> problems;
  if (!readJson(path, in, doc, problems)) throw DataError(problems.front());
  std::vector<SceneEntry> out;
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
    throw DataError(path + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& e = doc["scenes"][i];
    if (!e.is_object() || !e.contains("name") || !e.contains("file") || !e["name"].is_string() || !e["file"].is_string())
      throw DataError(path + ": scenes[" + std::to_string(i) + "]: needs \"name\" and \"file\" strings");
    // Scene files sit in the catalogue's own folder, beside their templates/, where the check finds them.
    fs::path file(e["file"].get<std::string>());
    if (file.has_parent_path() || file.extension() != ".json")
      throw DataError(path + ": scenes[" + std::to_string(i) + "]: \"file\" must name a .json file in " +
                      fs::path(path).parent_path().string() + ", not " + describe(e["file"]));
    out.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
  }
  if (out.empty()) throw DataError(path + ": the catalogue lists no scene");
  return out;
}

std::vector<std::string> checkScenes(World& world, const std::string& scenesDir, const SceneRules& rules) {
  std::vector<std::string> problems;
  SceneBuildAccess::Suspend hold(world);
  std::map<std::string, std::string> nameOfFile;
  std::set<std::string> names;
  std::string cat = (fs::path(scenesDir) / "catalogue.json").string();
  bool haveCatalogue = false;
  try {
    for (auto& e : readCatalogue(cat)) {
      if (!names.insert(e.name).second) problems.push_back(cat + ": scene \"" + e.name + "\" is listed twice");
      nameOfFile[fs::path(e.file).lexically_normal().string()] = e.name;
      if (!fs::exists(fs::path(scenesDir) / e.file)) problems.push_back(cat + ": scene \"" + e.name + "\": no file " + e.file);
    }
    haveCatalogue = true;
  } catch (const DataError& e) {
    problems.push_back(e.what());
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(scenesDir, ec))
    if (entry.path().extension() == ".json" && entry.path().filename() != "catalogue.json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    // A listed file is built under its catalogue name, which its "scene" must repeat.
    auto listed = nameOfFile.find(f.filename().string());
    std::string name = listed != nameOfFile.end() ? listed->second : f.stem().string();
    std::vector<SceneUse> uses;
    auto scene = buildInto(world, f.string(), name, problems, listed != nameOfFile.end(), &rules, &uses);
    if (!haveCatalogue) continue;
    for (auto& u : uses)
      if (!names.count(u.scene))
        problems.push_back(u.place + ": " + u.how + " scene \"" + u.scene + "\", which " + cat + " does not list");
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

// ---- Describing a built scene ---------------------------------------------------------------

namespace {

// A float as it prints in shortest form, so that 1.05f reads 1.05 and not 1.0499999523.
json num(float f) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return json::parse(std::string(buf, r.ptr));
}

class Describe : public Fields {
 public:
  Describe(const std::map<const GameObject*, std::string>& paths, const Scene& scene) : paths_(paths), scene_(scene) {}
  json out = json::object();

  void field(const char* n, bool& v) override { out[n] = v; }
  void field(const char* n, int& v) override { out[n] = v; }
  void field(const char* n, float& v) override { out[n] = num(v); }
  void field(const char* n, std::string& v) override { out[n] = v; }
  void field(const char* n, Vec2& v) override { out[n] = {num(v.x), num(v.y)}; }
  void field(const char* n, Vec3& v) override { out[n] = {num(v.x), num(v.y), num(v.z)}; }
  void field(const char* n, Color& v) override { out[n] = {num(v.r), num(v.g), num(v.b), num(v.a)}; }
  void field(const char* n, Ref<GameObject>& v) override { out[n] = path(v.get()); }
  void field(const char* n, std::vector<Ref<GameObject>>& v) override {
    json a = json::array();
    for (auto& r : v) a.push_back(path(r.get()));
    out[n] = a;
  }
  void field(const char* n, CompRefBase& v) override {
    Component* c = v.getBase();
    out[n] = c ? json(path(&c->gameObject()).get<std::string>() + "#" + c->typeName()) : json(nullptr);
  }
  void field(const char* n, Sprite& v) override { out[n] = v ? json(v->ref) : json(nullptr); }
  void field(const char* n, std::vector<Sprite>& v) override {
    json a = json::array();
    for (auto& s : v) a.push_back(s ? json(s->ref) : json(nullptr));
    out[n] = a;
  }
  void field(const char* n, AudioClip& v) override { out[n] = v ? json(v->name) : json(nullptr); }
  void field(const char* n, std::vector<AudioClip>& v) override {
    json a = json::array();
    for (auto& c : v) a.push_back(c ? json(c->name) : json(nullptr));
    out[n] = a;
  }
  void field(const char* n, std::vector<float>& v) override {
    json a = json::array();
    for (float f : v) a.push_back(num(f));
    out[n] = a;
  }
  void field(const char* n, json& v) override {
    json copy = v;
    // Click bindings name their target by id; the scene knows it by its place.
    if (std::string(n) == "onClick" && copy.is_array())
      for (auto& b : copy)
        if (b.is_object() && b.contains("target") && b["target"].is_string())
          if (GameObject* t = scene_.findById(b["target"].get<std::string>())) b["target"] = path(t);
    out[n] = copy;
  }
  void enumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) override {
    for (auto& [name, value] : names)
      if (value == v) {
        out[n] = name;
        return;
      }
    out[n] = v;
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
    json d = {{"path", paths[o]},          {"name", o->name},          {"active", o->activeSelf()},
              {"tag", o->tag},             {"layer", o->layer},        {"position", v3(o->localPosition)},
              {"rotation", v3(o->localEuler)}, {"scale", v3(o->localScale)}, {"size", v2(o->size)},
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
