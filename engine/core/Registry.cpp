/*
 * Makes components through the factories stored by name; an unknown name yields null, and names
 * come out in sorted order.
 */
#include "engine/core/Registry.h"

#include "engine/core/Component.h"

namespace eng {

std::unique_ptr<Component> Registry::create(const std::string& name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [n, f] : factories_) out.push_back(n);
  return out;
}

}  // namespace eng
