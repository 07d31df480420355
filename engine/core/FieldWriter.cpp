/*
 * Collects a behaviour's declared fields into the JSON object `out`, one key per name; a name
 * declared twice keeps its last value. Whole numbers, flags and strings are stored directly, while
 * floats, vectors and colours pass through number(), and references through object() or
 * component(), so a subclass decides how those look. The fields arrive by non-const reference but
 * are only read here.
 */
#include "engine/core/FieldWriter.h"

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace eng {
using json = nlohmann::json;

void FieldWriter::field(const char* n, bool& v) { out[n] = v; }
void FieldWriter::field(const char* n, int& v) { out[n] = v; }
void FieldWriter::field(const char* n, float& v) { out[n] = number(v); }
void FieldWriter::field(const char* n, std::string& v) { out[n] = v; }
void FieldWriter::field(const char* n, Vec2& v) { out[n] = json::array({number(v.x), number(v.y)}); }
void FieldWriter::field(const char* n, Vec3& v) { out[n] = json::array({number(v.x), number(v.y), number(v.z)}); }
void FieldWriter::field(const char* n, Color& v) {
  out[n] = json::array({number(v.r), number(v.g), number(v.b), number(v.a)});
}
void FieldWriter::field(const char* n, Ref<GameObject>& v) { out[n] = objectOrNull(v.get()); }
void FieldWriter::field(const char* n, std::vector<Ref<GameObject>>& v) {
  json a = json::array();
  // A null reference still adds a null entry, so positions in the array match those in the field.
  for (auto& r : v) a.push_back(objectOrNull(r.get()));
  out[n] = a;
}
void FieldWriter::field(const char* n, CompRefBase& v) {
  Component* c = v.getBase();
  out[n] = c ? component(*c) : json(nullptr);
}
void FieldWriter::field(const char* n, Sprite& v) { out[n] = v ? json(v->ref) : json(nullptr); }
void FieldWriter::field(const char* n, std::vector<Sprite>& v) {
  json a = json::array();
  for (auto& s : v) a.push_back(s ? json(s->ref) : json(nullptr));
  out[n] = a;
}
void FieldWriter::field(const char* n, AudioClip& v) { out[n] = v ? json(v->name) : json(nullptr); }
void FieldWriter::field(const char* n, std::vector<AudioClip>& v) {
  json a = json::array();
  for (auto& c : v) a.push_back(c ? json(c->name) : json(nullptr));
  out[n] = a;
}
void FieldWriter::field(const char* n, std::vector<float>& v) {
  json a = json::array();
  for (float f : v) a.push_back(number(f));
  out[n] = a;
}
void FieldWriter::field(const char* n, json& v) { out[n] = data(n, v); }
void FieldWriter::enumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) {
  // The first matching name wins: with {"a", 1} and {"b", 1}, a value of 1 is written as "a".
  for (auto& [name, value] : names)
    if (value == v) {
      out[n] = name;
      return;
    }
  out[n] = v;
}

// Two components on one object come out alike here; a subclass that must tell them apart overrides
// this.
json FieldWriter::component(const Component& c) const { return object(c.gameObject()); }

}  // namespace eng
