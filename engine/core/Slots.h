#pragma once
// Class-wide slots ("instance", class-wide flags) that belong to the current world, so a new
// world starts as a clean game and tests need no manual resets. A slot is declared as a
// static member and used like the value it holds:
//   static eng::WorldSlot<eng::Ref<SchoolCorridor>> instance;   // in the class
//   SchoolCorridor::instance = this;  SchoolCorridor::instance->costume;
// A slot may name the value each world starts with: `eng::WorldSlot<bool> flag{true};`.
// Each declaration's address is its key in the world's store.
#include <map>
#include <memory>
#include <utility>

namespace eng {

class SlotStore {
 public:
  template <class T>
  T& get(const void* key, const T& first) {
    auto& p = values_[key];
    if (!p) p = std::make_unique<Holder<T>>(first);
    return static_cast<Holder<T>*>(p.get())->value;
  }
  void clear() { values_.clear(); }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder : Base {
    explicit Holder(const T& first) : value(first) {}
    T value;
  };
  std::map<const void*, std::unique_ptr<Base>> values_;
};

// The current world's store; throws Missing when there is no world.
SlotStore& currentSlots();

template <class T>
class WorldSlot {
 public:
  WorldSlot() = default;
  explicit WorldSlot(T first) : first_(std::move(first)) {}
  T& get() const { return currentSlots().get<T>(this, first_); }
  operator T&() const { return get(); }  // NOLINT: reads like the value it holds
  template <class V>
  WorldSlot& operator=(V&& v) {
    get() = std::forward<V>(v);
    return *this;
  }
  // Chains to the held value's own operator-> (Ref, shared_ptr).
  T& operator->() const { return get(); }
  decltype(auto) operator*() const { return *get(); }
  explicit operator bool() const { return static_cast<bool>(get()); }
  bool operator!() const { return !static_cast<bool>(get()); }
  void reset() const { get().reset(); }

 private:
  T first_{};
};

}  // namespace eng
