#pragma once
// Weak references: a handle reads as empty once its object or component is destroyed.
#include <memory>
#include <string>

#include "engine/core/Errors.h"

namespace eng {

// Every GameObject and Component owns a life token; handles watch it.
using LifeToken = std::shared_ptr<char>;

class RefBase {
 public:
  virtual ~RefBase() = default;
  bool empty() const { return !ptr_ || token_.expired(); }
  explicit operator bool() const { return !empty(); }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }
  void* raw() const { return empty() ? nullptr : ptr_; }

 protected:
  void* ptr_ = nullptr;
  std::weak_ptr<char> token_;
  void setRaw(void* p, const LifeToken& t) {
    ptr_ = p;
    token_ = t;
  }
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(T* p) { assign(p); }   // NOLINT: implicit by design, fields read like plain pointers
  Ref(T& p) { assign(&p); }  // NOLINT
  Ref& operator=(T* p) {
    assign(p);
    return *this;
  }
  T* get() const { return static_cast<T*>(raw()); }
  T& operator*() const { return deref(); }
  T* operator->() const { return &deref(); }
  T& deref() const {
    T* p = get();
    if (!p) missing("empty reference");
    return *p;
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }

 private:
  void assign(T* p) {
    if (p)
      setRaw(p, p->lifeToken());
    else
      reset();
  }
};

}  // namespace eng
