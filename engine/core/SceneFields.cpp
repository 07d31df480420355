#include <optional>

#include "engine/core/Errors.h"
#include "engine/core/SceneLoad.h"

namespace eng::sceneload {
namespace {

// ---- Reading fields from JSON -------------------------------------------------------------
class JsonFields : public Fields {
 public:
  JsonFields(World& w, const json& comp, std::string place, std::string scope, std::vector<std::string>& problems,
             std::vector<PendingRef>& refs)
      : w_(w), j_(comp), place_(std::move(place)), scope_(std::move(scope)), problems_(problems), refs_(refs) {}

  std::set<std::string> seen;

  void field(const char* n, bool& v) override {
    if (auto* x = get(n)) {
      if (x->is_boolean())
        v = x->get<bool>();
      else
        bad(n, "a boolean", *x);
    }
  }
  void field(const char* n, int& v) override {
    if (auto* x = get(n)) {
      if (!wholeInt(*x, v)) bad(n, "a whole number from -2147483648 to 2147483647", *x);
    }
  }
  void field(const char* n, float& v) override {
    if (auto* x = get(n)) {
      if (x->is_number())
        v = x->get<float>();
      else
        bad(n, "a number", *x);
    }
  }
  void field(const char* n, std::string& v) override {
    if (auto* x = get(n)) {
      if (x->is_string())
        v = x->get<std::string>();
      else
        bad(n, "a string", *x);
    }
  }
  void field(const char* n, Vec2& v) override {
    if (auto* x = get(n)) {
      if (x->is_array() && x->size() == 2 && (*x)[0].is_number() && (*x)[1].is_number())
        v = {(*x)[0].get<float>(), (*x)[1].get<float>()};
      else
        bad(n, "[x, y]", *x);
    }
  }
  void field(const char* n, Vec3& v) override {
    if (auto* x = get(n)) {
      if (x->is_array() && (x->size() == 2 || x->size() == 3) && (*x)[0].is_number() && (*x)[1].is_number() &&
          (x->size() == 2 || (*x)[2].is_number()))
        v = {(*x)[0].get<float>(), (*x)[1].get<float>(), x->size() == 3 ? (*x)[2].get<float>() : 0.f};
      else
        bad(n, "[x, y] or [x, y, z]", *x);
    }
  }
  void field(const char* n, Color& v) override {
    if (auto* x = get(n)) {
      if (auto c = color(*x))
        v = *c;
      else
        bad(n, "a colour \"#rrggbb[aa]\" or [r, g, b, a]", *x);
    }
  }
  void field(const char* n, Ref<GameObject>& v) override {
    if (auto* x = get(n)) {
      if (x->is_null())
        v.reset();
      else if (x->is_string())
        refs_.push_back({PendingRef::Object, &v, nullptr, 0, nullptr, x->get<std::string>(), scope_, at(n)});
      else
        bad(n, "an object id", *x);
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
      if (x->is_null())
        v.set(nullptr);
      else if (x->is_string())
        refs_.push_back({PendingRef::Comp, nullptr, nullptr, 0, &v, x->get<std::string>(), scope_, at(n)});
      else
        bad(n, "an object id", *x);
    }
  }
  void field(const char* n, Sprite& v) override {
    if (auto* x = get(n)) {
      if (x->is_null())
        v.reset();
      else if (x->is_string())
        v = sprite(n, x->get<std::string>());
      else
        bad(n, "a sprite reference", *x);
    }
  }
  void field(const char* n, std::vector<Sprite>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of sprite references", *x);
      v.clear();
      for (size_t i = 0; i < x->size(); ++i) {
        const json& e = (*x)[i];
        if (e.is_string())
          v.push_back(sprite(n, e.get<std::string>()));
        else
          bad((std::string(n) + "[" + std::to_string(i) + "]").c_str(), "a sprite reference", e);
      }
    }
  }
  void field(const char* n, AudioClip& v) override {
    if (auto* x = get(n)) {
      if (x->is_null())
        v.reset();
      else if (x->is_string())
        v = clip(n, x->get<std::string>());
      else
        bad(n, "a sound file under assets/", *x);
    }
  }
  void field(const char* n, std::vector<AudioClip>& v) override {
    if (auto* x = get(n)) {
      if (!x->is_array()) return bad(n, "a list of sound files", *x);
      v.clear();
      for (size_t i = 0; i < x->size(); ++i) {
        const json& e = (*x)[i];
        if (e.is_string())
          v.push_back(clip(n, e.get<std::string>()));
        else
          bad((std::string(n) + "[" + std::to_string(i) + "]").c_str(), "a sound file", e);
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
      problems_.push_back(at(n) + ": " + shown(value) + " is beyond the limit (" + shown(min) + " to " + shown(max) +
                          ")");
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

}  // namespace

std::set<std::string> readFields(Component& c, World& w, const json& comp, const std::string& place,
                                 const std::string& scope, std::vector<std::string>& problems,
                                 std::vector<PendingRef>& refs) {
  JsonFields f(w, comp, place, scope, problems, refs);
  c.fields(f);
  return std::move(f.seen);
}

}  // namespace eng::sceneload
