#pragma once
#include <functional>
#include <string>

namespace eng {

class GameObject;

// Components that need the whole scene built before they can finish loading (buttons bind
// operations of other objects) implement this; the loader calls it after all references.
class LateBinding {
 public:
  virtual ~LateBinding() = default;
  // lookup finds an object by id as the component's own scene data sees it; problems are
  // reported through fail(what).
  virtual void bind(const std::function<GameObject*(const std::string&)>& lookup,
                    const std::function<void(const std::string&)>& fail) = 0;
};

}  // namespace eng
