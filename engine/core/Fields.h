#pragma once
// A behaviour declares its fields once, in fields(Fields&); the same declaration fills them from
// scene data, copies them into template copies, dumps them for traces and binds operations.
// So fields() only declares: no registration, no clamping, no state changed beside the fields
// a visitor writes. Work that follows from the values belongs where they are used.
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class GameObject;
class Component;

// Component references are typed; the loader checks the component type when it resolves them.
class CompRefBase {
 public:
  virtual ~CompRefBase() = default;
  virtual bool accepts(Component* c) const = 0;
  virtual void set(Component* c) = 0;
  virtual Component* getBase() const = 0;
  virtual const char* wantedType() const = 0;
};

template <class T>
class CompRef : public CompRefBase, public Ref<T> {
 public:
  using Ref<T>::Ref;
  using Ref<T>::operator=;
  bool accepts(Component* c) const override { return dynamic_cast<T*>(c) != nullptr; }
  void set(Component* c) override { Ref<T>::operator=(dynamic_cast<T*>(c)); }
  Component* getBase() const override { return Ref<T>::get(); }
  const char* wantedType() const override { return T::kType; }
};

using Op0 = std::function<void()>;
using OpS = std::function<void(const std::string&)>;
using OpF = std::function<void(float)>;

class Fields {
 public:
  virtual ~Fields() = default;
  virtual void field(const char* name, bool& v) = 0;
  virtual void field(const char* name, int& v) = 0;
  virtual void field(const char* name, float& v) = 0;
  virtual void field(const char* name, std::string& v) = 0;
  virtual void field(const char* name, Vec2& v) = 0;
  virtual void field(const char* name, Vec3& v) = 0;
  virtual void field(const char* name, Color& v) = 0;
  virtual void field(const char* name, Ref<GameObject>& v) = 0;
  virtual void field(const char* name, std::vector<Ref<GameObject>>& v) = 0;
  virtual void field(const char* name, CompRefBase& v) = 0;
  virtual void field(const char* name, Sprite& v) = 0;
  virtual void field(const char* name, std::vector<Sprite>& v) = 0;
  virtual void field(const char* name, AudioClip& v) = 0;
  virtual void field(const char* name, std::vector<AudioClip>& v) = 0;
  virtual void field(const char* name, std::vector<float>& v) = 0;
  // Structured data (animation clips, emitter settings) kept as JSON by its component.
  virtual void field(const char* name, nlohmann::json& v) = 0;
  // An enumeration stored as an int, written in scene data by one of its names (or its number).
  virtual void enumField(const char* name, int& v, std::initializer_list<std::pair<const char*, int>> names) = 0;
  template <class E>
  void enumOf(const char* name, E& v, std::initializer_list<std::pair<const char*, int>> names) {
    int i = static_cast<int>(v);
    enumField(name, i, names);
    v = static_cast<E>(i);
  }
  // The same for an enumeration whose other whole numbers mean something too (its type has a
  // fixed int underneath): scene data may give any of them.
  virtual void openEnumField(const char* name, int& v, std::initializer_list<std::pair<const char*, int>> names) {
    enumField(name, v, names);
  }
  template <class E>
  void openEnumOf(const char* name, E& v, std::initializer_list<std::pair<const char*, int>> names) {
    int i = static_cast<int>(v);
    openEnumField(name, i, names);
    v = static_cast<E>(i);
  }
  // A value the component cannot run with outside [min, max], because it would hang a frame or
  // exhaust memory: the loader reports it as a problem naming the limit; other visitors ignore it.
  // name is the field's, or says what of it is held ("text length").
  virtual void limit(const char* name, double value, double min, double max) {}
  // Public operations that scene data may bind to controls.
  virtual void op(const char* name, Op0 fn) {}
  virtual void op(const char* name, OpS fn) {}
  virtual void op(const char* name, OpF fn) {}
};

// A visitor that cares about some kinds of declaration only: everything it does not override
// is skipped. Visitors that must see every field (the loader, copies, dumps) derive from
// Fields itself, so a new kind of field cannot be forgotten there. A visitor that overrides
// some field() overloads brings the rest in with `using FieldVisitor::field;`.
class FieldVisitor : public Fields {
 public:
  void field(const char*, bool&) override {}
  void field(const char*, int&) override {}
  void field(const char*, float&) override {}
  void field(const char*, std::string&) override {}
  void field(const char*, Vec2&) override {}
  void field(const char*, Vec3&) override {}
  void field(const char*, Color&) override {}
  void field(const char*, Ref<GameObject>&) override {}
  void field(const char*, std::vector<Ref<GameObject>>&) override {}
  void field(const char*, CompRefBase&) override {}
  void field(const char*, Sprite&) override {}
  void field(const char*, std::vector<Sprite>&) override {}
  void field(const char*, AudioClip&) override {}
  void field(const char*, std::vector<AudioClip>&) override {}
  void field(const char*, std::vector<float>&) override {}
  void field(const char*, nlohmann::json&) override {}
  void enumField(const char*, int&, std::initializer_list<std::pair<const char*, int>>) override {}
};

}  // namespace eng
