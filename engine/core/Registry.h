/*
 * Ties a name to a factory that makes a fresh component, so data can pick a type at run time.
 */
#pragma once
// Component types by the name scene data uses.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Component;

class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  template <class T>
  void add() {
    factories_[T::kType] = [] { return std::make_unique<T>(); };
  }
  void add(const std::string& name, Factory f) { factories_[name] = std::move(f); }
  bool has(const std::string& name) const { return factories_.count(name) != 0; }
  std::unique_ptr<Component> create(const std::string& name) const;  // nullptr if unknown
  std::vector<std::string> names() const;

 private:
  // Both add forms assign by key, so adding a name again replaces its factory.
  std::map<std::string, Factory> factories_;
};

}  // namespace eng
