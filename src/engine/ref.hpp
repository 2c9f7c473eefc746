#pragma once
// Weak handles to scene objects and components.
//
// A Ref reads as empty once its target has been destroyed (at the end of the
// frame in which destroy was requested). Refs are what components keep of
// each other; they never keep a target alive.
//
// Instantiating a template remaps refs: a ref inside the copied tree that
// pointed into the template's tree points to the matching copy afterwards
// (see clone_context.hpp); refs to objects outside the tree stay as they are.
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/clone_context.hpp"

namespace engine {

class GameObject;
class Component;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { assign(target); }
  Ref(const std::shared_ptr<T>& target) : ptr_(target), raw_(target.get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.weak()), raw_(other.weak().expired() ? nullptr : other.raw()) {
    registerFixup();
  }

  Ref(const Ref& other) : ptr_(other.ptr_), raw_(other.raw_) { registerFixup(); }
  Ref(Ref&& other) noexcept : ptr_(std::move(other.ptr_)), raw_(other.raw_) {
    other.raw_ = nullptr;
    registerFixup();
  }
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): a weak pointer copies onto itself safely
  Ref& operator=(const Ref& other) {
    ptr_ = other.ptr_;
    raw_ = other.raw_;
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    ptr_ = std::move(other.ptr_);
    raw_ = other.raw_;
    if (&other != this) other.raw_ = nullptr;
    return *this;
  }
  Ref& operator=(T* target) {
    assign(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    ptr_.reset();
    raw_ = nullptr;
    return *this;
  }
  ~Ref() { CloneContext::forget(this); }

  T* get() const;                          // nullptr once destroyed
  T* operator->() const { return get(); }  // check first: a destroyed target reads null
  T& operator*() const;                    // aborts, naming the type, on an empty ref
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  const std::weak_ptr<T>& weak() const { return ptr_; }
  T* raw() const { return raw_; }  // the target as last set, alive or not: for conversions only

 private:
  void assign(T* target);
  void registerFixup();
  void set(std::shared_ptr<T> target) {
    raw_ = target.get();
    ptr_ = std::move(target);
  }
  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;  // what ptr_ points to; valid while ptr_ has not expired
};

[[noreturn]] void failEmptyRef(const char* type);

template <class T>
T& Ref<T>::operator*() const {
  T* target = get();
  if (!target) failEmptyRef(typeid(T).name());
  return *target;
}

}  // namespace engine
