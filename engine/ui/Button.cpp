/*
 * Turns the onClick list of scene data into ready calls and runs them on a click. bind() looks up
 * each target by id, asks its components for the named operation through OpFinder and stores a
 * Binding when the argument fits. bindInScene() supplies the lookup over the loaded scenes and
 * gathers the failures into one DataError. invoke() runs only what is stored, so a list given to
 * setOnClick() does nothing until it is bound. The pressed flag, which the event system sets,
 * reaches the screen through shadePressed().
 */
#include "engine/ui/Button.h"

#include <nlohmann/json.hpp>

#include "engine/core/Draw.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {
using nlohmann::json;

namespace {

// Reads only the operations a component declares.
class OpFinder : public FieldVisitor {
 public:
  // Keeps a reference to the name, not a copy, so the string must outlive the finder; a temporary
  // would dangle.
  explicit OpFinder(const std::string& name) : name_(name) {}
  void op(const char* n, Op0 fn) override {
    if (name_ == n) op0 = std::move(fn);
  }
  void op(const char* n, OpS fn) override {
    if (name_ == n) opS = std::move(fn);
  }
  void op(const char* n, OpF fn) override {
    if (name_ == n) opF = std::move(fn);
  }
  // One name may be declared for several argument kinds. Each lands in its own slot, and bind()
  // picks the slot by the argument.
  bool found() const { return op0 || opS || opF; }
  Op0 op0;
  OpS opS;
  OpF opF;

 private:
  const std::string& name_;
};

}  // namespace

Button::Button() : onClick_(std::make_unique<json>(json::array())) {}
Button::~Button() = default;

void Button::fields(Fields& f) {
  f.field("interactable", interactable_);
  f.field("onClick", *onClick_);
  f.enumOf("transition", transition_, {{"none", 0}, {"tint", 1}});
}

// Switching off also drops the held-down look at once, without waiting for the release.
void Button::setInteractable(bool on) {
  interactable_ = on;
  if (!on) pressed_ = false;
}

void Button::setOnClick(const json& bindings) {
  *onClick_ = bindings;
  // The old calls belong to the old list, so they go with it. Clearing bound_ lets a later awake()
  // resolve the new one.
  bindings_.clear();
  bound_ = false;
}

void Button::awake() {
  if (!bound_) bindInScene();
}

void Button::bindInScene() {
  std::string problems;
  GameObject& self = gameObject();
  bind(
      [&](const std::string& id) -> GameObject* {
        // The button's own scene first, then the others (the objects kept across loads).
        if (Scene* own = self.scene())
          if (GameObject* o = own->findById(id)) return o;
        for (auto& s : self.world().scenes())
          if (GameObject* o = s->findById(id)) return o;
        return nullptr;
      },
      [&](const std::string& what) { problems += (problems.empty() ? "" : "; ") + what; });
  // Thrown only after the whole list was tried, so one error names every bad entry, joined by ";
  // ". Entries that did resolve stay bound.
  if (!problems.empty()) throw DataError("\"" + self.name + "\" (Button): " + problems);
}

void Button::bind(const std::function<GameObject*(const std::string&)>& lookup,
                  const std::function<void(const std::string&)>& fail) {
  // Set before any check, so an empty or faulty list also counts as bound and awake() does not
  // resolve it again.
  bound_ = true;
  bindings_.clear();
  const json& list = *onClick_;
  if (list.is_null()) return;
  if (!list.is_array()) {
    fail("onClick: expected a list of {\"target\", \"op\"} bindings");
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const json& b = list[i];
    std::string at = "onClick[" + std::to_string(i) + "]";
    if (!b.is_object() || !b.contains("target") || !b["target"].is_string() || !b.contains("op") ||
        !b["op"].is_string()) {
      fail(at + ": expected {\"target\": \"<object id>\", \"op\": \"<operation>\"}");
      continue;
    }
    std::string id = b["target"].get<std::string>(), op = b["op"].get<std::string>();
    std::string type = b.contains("component") && b["component"].is_string() ? b["component"].get<std::string>() : "";
    GameObject* target = lookup(id);
    if (!target) {
      fail(at + ": no object with id \"" + id + "\" (operation \"" + op + "\")");
      continue;
    }
    const json* arg = b.contains("arg") ? &b["arg"] : nullptr;
    if (arg && !arg->is_string() && !arg->is_number()) {
      fail(at + ": \"arg\" of operation \"" + op + "\" must be a text or a number");
      continue;
    }
    Component* owner = nullptr;
    Op0 op0;
    OpS opS;
    OpF opF;
    bool typeSeen = false;
    // The first live component that declares the operation wins. A "component" type in the data
    // narrows the search, and typeSeen lets the error tell a missing component from a missing
    // operation.
    for (auto& c : target->components()) {
      if (!c->alive() || (!type.empty() && type != c->typeName())) continue;
      typeSeen = true;
      OpFinder f(op);
      c->fields(f);
      if (f.found()) {
        owner = c.get();
        op0 = std::move(f.op0);
        opS = std::move(f.opS);
        opF = std::move(f.opF);
        break;
      }
    }
    if (!owner) {
      if (!type.empty() && !typeSeen)
        fail(at + ": object \"" + target->name + "\" has no component " + type + " (operation \"" + op + "\")");
      else
        fail(at + ": object \"" + target->name + "\" has no operation \"" + op + "\"" +
             (type.empty() ? "" : " on " + type));
      continue;
    }
    std::string what = std::string(owner->typeName()) + "." + op;
    std::function<void()> call;
    // The argument's kind must match the operation: none needs Op0, "hi" needs OpS, 3 needs OpF.
    // There is no conversion, so "3" in quotes does not reach a number operation.
    if (!arg) {
      if (op0)
        call = op0;
      else
        fail(at + ": operation \"" + op + "\" of object \"" + target->name + "\" needs an \"arg\"");
    } else if (arg->is_string()) {
      if (opS)
        call = [fn = opS, s = arg->get<std::string>()] { fn(s); };
      else
        fail(at + ": operation \"" + op + "\" of object \"" + target->name + "\" takes " +
             (opF ? "a number" : "no argument"));
    } else {
      if (opF)
        call = [fn = opF, v = arg->get<float>()] { fn(v); };
      else
        fail(at + ": operation \"" + op + "\" of object \"" + target->name + "\" takes " +
             (opS ? "a text" : "no argument"));
    }
    // call is still empty when the argument did not fit, and that entry is left out. The Ref lets
    // invoke() notice a target that has gone since.
    if (call) bindings_.push_back({Ref<Component>(owner), std::move(call), what});
  }
}

void Button::invoke() {
  if (!interactable()) return;
  // The list may be replaced by a handler; run what was bound when the click came.
  std::vector<Binding> now = bindings_;
  for (auto& b : now) {
    if (!b.target) {
      log::debug("click: the target of " + b.what + " is gone");
      continue;
    }
    World::guard("onClick", b.call);
  }
  // Copied only now, after the bindings ran: a listener that a binding adds runs in this same
  // click, while one added by a listener waits for the next.
  auto listeners = listeners_;
  for (auto& fn : listeners) World::guard("onClick", fn);
}

namespace {

// A pressed button is drawn a little darker, together with its children.
constexpr float kPressedShade = 0.8f;

Color shadePressed(Component& c, Color tint) {
  auto& b = static_cast<Button&>(c);
  if (!b.pressed() || b.transition() != Button::Transition::Tint) return tint;
  // Only the colour is scaled, so 0.5 becomes 0.4; alpha stays, and a pressed button is no more
  // transparent than before.
  return {tint.r * kPressedShade, tint.g * kPressedShade, tint.b * kPressedShade, tint.a};
}

const bool kRegistered = registerDrawStep(Button::kType, [] {
  DrawStep d;
  d.firstOnly = true;
  d.shade = shadePressed;
  return d;
}());

}  // namespace

}  // namespace eng
