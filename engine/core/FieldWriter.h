#pragma once
// Writes a behaviour's declared fields as JSON: the one writer behind the script's `dump` and
// the scene describer (golden dumps). The two differ only in how an object, a component and a
// number are rendered, and in whether click bindings name their target by place; each is a
// subclass.
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"

namespace eng {

class GameObject;
class Component;

class FieldWriter : public Fields {
 public:
  nlohmann::json out = nlohmann::json::object();

  void field(const char* n, bool& v) override;
  void field(const char* n, int& v) override;
  void field(const char* n, float& v) override;
  void field(const char* n, std::string& v) override;
  void field(const char* n, Vec2& v) override;
  void field(const char* n, Vec3& v) override;
  void field(const char* n, Color& v) override;
  void field(const char* n, Ref<GameObject>& v) override;
  void field(const char* n, std::vector<Ref<GameObject>>& v) override;
  void field(const char* n, CompRefBase& v) override;
  void field(const char* n, Sprite& v) override;
  void field(const char* n, std::vector<Sprite>& v) override;
  void field(const char* n, AudioClip& v) override;
  void field(const char* n, std::vector<AudioClip>& v) override;
  void field(const char* n, std::vector<float>& v) override;
  void field(const char* n, nlohmann::json& v) override;
  // By name, or the number when no name has it.
  void enumField(const char* n, int& v, std::initializer_list<std::pair<const char*, int>> names) override;

 protected:
  // An object referred to (never null).
  virtual nlohmann::json object(const GameObject& o) const = 0;
  // A component referred to; by default, its object.
  virtual nlohmann::json component(const Component& c) const;
  virtual nlohmann::json number(float f) const = 0;
  // A JSON field as it is written; by default as it is.
  virtual nlohmann::json data(const char* n, const nlohmann::json& v) const { return v; }

 private:
  nlohmann::json objectOrNull(const GameObject* o) const { return o ? object(*o) : nlohmann::json(nullptr); }
};

}  // namespace eng
