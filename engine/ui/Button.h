#pragma once
// A clickable control. Scene data binds its click to public operations of other components:
//   "onClick": [{"target": "<object id>", "component": "<Type>" (optional), "op": "<name>",
//                "arg": "<text>" | <number> (optional)}, ...]
// Bindings are resolved once the whole scene exists (the loader's late binding); an unknown
// object, component or operation, or an argument of the wrong kind, is a scene-data error.
// A click (press and release on the control, see EventSystem) selects the control first and
// then runs the bindings in order, each on its own, then any listeners added by code.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LateBinding.h"

namespace eng {

class Button : public Component, public LateBinding {
  LS_COMPONENT(Button)
 public:
  enum class Transition { None, Tint };
  Button();
  ~Button() override;
  void fields(Fields& f) override;
  void awake() override;

  // A switched-off button component responds no more than a non-interactable one: it still
  // takes the hit, and calls nothing.
  bool interactable() const { return interactable_ && enabled(); }
  void setInteractable(bool on);
  Transition transition() const { return transition_; }
  // Held down by the pointer right now (drawn a little darker, with its children).
  bool pressed() const { return pressed_; }

  // The bindings as scene data wrote them. Setting them from code needs bindInScene().
  const nlohmann::json& onClick() const { return *onClick_; }
  void setOnClick(const nlohmann::json& bindings);
  // Resolves the bindings by object id against the loaded scenes; throws DataError naming
  // the object, the binding and what is wrong. Called by awake() when the loader has not.
  void bindInScene();
  void bind(const std::function<GameObject*(const std::string&)>& lookup,
            const std::function<void(const std::string&)>& fail) override;
  size_t bindingCount() const { return bindings_.size(); }
  // The component the i-th bound operation runs on.
  Component* bindingTarget(size_t i) const { return bindings_.at(i).target.get(); }

  // Code listeners, run after the bound operations. Not copied into template copies.
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  // What a click does once the control is selected: every bound operation, each guarded.
  // Nothing when the button is not interactable.
  void invoke();

 private:
  friend class EventSystem;
  struct Binding {
    Ref<Component> target;
    std::function<void()> call;
    std::string what;  // "Type.op" for logs
  };
  std::unique_ptr<nlohmann::json> onClick_;
  std::vector<Binding> bindings_;
  std::vector<std::function<void()>> listeners_;
  bool interactable_ = true;
  Transition transition_ = Transition::Tint;
  bool bound_ = false;
  bool pressed_ = false;
};

}  // namespace eng
