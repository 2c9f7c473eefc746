#pragma once
// Components: the behaviour attached to scene objects.
//
// Lifecycle (one dispatcher, Engine; see engine.hpp for the frame):
//   awake        once, when the component exists on an object that is active
//                in the hierarchy (at once, or when a scene build or an
//                instantiation completes, after every field was set);
//   onEnable     each time it becomes enabled and active in the hierarchy;
//   start        once, before its first update, in the frame's start step;
//                a component created after that step starts next frame;
//   update / lateUpdate   every frame while enabled and active, once started;
//   onTriggerEnter        when one of the object's colliders starts touching another;
//   onGUI        while the window draws immediate GUI (front end only);
//   onDisable    each time it stops being enabled or active;
//   onDestroy    once, when it (or its object) is destroyed at the end of a frame.
// Activating or deactivating an object runs onEnable/onDisable at once, parents
// before children. Deactivating an object stops its components' routines.
//
// Operations called by name (delayed calls, buttons, sliders) are registered
// per class: a class derived from Behaviour<T> declares
//   static void declareOperations(engine::Operations<T>& ops) { ops.add("GameOver", &T::GameOver); }
//
// Kinds: every Behaviour<T> class has a ComponentType (a dense index, its
// Behaviour base's type, and which per-frame hooks it overrides). The engine
// keeps, per type, the list of live components (enabled, on an object active
// in the hierarchy, not destroyed), so finding components of a kind and the
// frame's update passes never scan every component or dynamic_cast. A class
// derived from a Behaviour without its own Behaviour<> counts as its base's
// kind and runs every hook; looking it up by its own name falls back to a scan.
#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/invoke_arg.hpp"
#include "engine/ref.hpp"

namespace engine {

class GameObject;
class Engine;
class Collider;
class Transform;
class RoutineHandle;
class Routine;

// Which per-frame hooks a class overrides (a pass only visits those that do).
enum ComponentHooks : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookGui = 4, kAllHooks = 7 };

struct ComponentType {
  const ComponentType* base = nullptr;  // the Behaviour base's type; nullptr under Component
  uint32_t index = 0;                   // dense, assigned on first use
  uint8_t hooks = kAllHooks;            // ComponentHooks the class overrides
};
uint32_t nextComponentTypeIndex();

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component& other);  // copies fields, never engine state
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& name() const;  // the object's name
  const std::string& tag() const;   // the object's tag

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);  // runs onEnable/onDisable at once when it changes the state
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }
  uint64_t order() const { return order_; }  // creation order across the scene (attach order)

  // Delayed calls by name, in scaled time. An unknown name logs an error.
  void invoke(std::string_view operation, float delaySeconds);
  void invokeRepeating(std::string_view operation, float delaySeconds, float rateSeconds);
  void cancelInvoke(std::string_view operation);
  void cancelInvoke();  // every delayed call of this component
  bool isInvoking(std::string_view operation) const;

  // Timed routines owned by this component (see routine.hpp).
  RoutineHandle startRoutine(Routine routine);
  void stopAllRoutines();

  // Calls a registered operation now. False (and an error on the log) if the name is unknown.
  bool callOperation(std::string_view operation, const InvokeArg& arg = {});
  virtual bool hasOperation(std::string_view operation) const;
  virtual std::string className() const;

  // Component lookups on the same object, shortcuts of GameObject's.
  template <class T>
  T* getComponent() const;

  // Hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onGUI() {}

  virtual std::shared_ptr<Component> clone() const = 0;

  // The class's kind (nullptr for a class not built on Behaviour) and its hooks.
  virtual const ComponentType* componentType() const { return nullptr; }
  virtual uint8_t hookMask() const { return kAllHooks; }
  bool isA(const ComponentType* type) const {  // this component's kind is `type` or derives from it
    for (const ComponentType* k = type_; k; k = k->base)
      if (k == type) return true;
    return false;
  }

 protected:
  virtual bool dispatchOperation(std::string_view /*operation*/, const InvokeArg& /*arg*/) { return false; }

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // onEnable ran and onDisable has not yet
  bool destroyed_ = false;
  bool destroyPending_ = false;
  uint64_t order_ = 0;                   // creation order across the scene
  uint64_t startFrame_ = 0;              // first frame whose start step may start it
  const ComponentType* type_ = nullptr;  // set when attached
  uint8_t hooks_ = kAllHooks;            // set when attached
  bool listed_ = false;                  // in the engine's lists of its kind (attached, not destroyed)
  bool live_ = false;                    // in the lists of live components
};

// A class with its own Behaviour<>: found through the engine's lists by kind.
template <class T>
concept HasComponentType = requires {
  typename T::ComponentSelf;
}
&&std::is_same_v<typename T::ComponentSelf, T>;

// Which hooks T overrides: &T::update names Component::update unless some
// class down to T declares its own (an inaccessible one counts as declared).
template <class T>
constexpr uint8_t overriddenHooks() {
  uint8_t h = 0;
  if constexpr (requires { &T::update; }) {
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= kHookUpdate;
  } else {
    h |= kHookUpdate;
  }
  if constexpr (requires { &T::lateUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
  } else {
    h |= kHookLateUpdate;
  }
  if constexpr (requires { &T::onGUI; }) {
    if constexpr (!std::is_same_v<decltype(&T::onGUI), void (Component::*)()>) h |= kHookGui;
  } else {
    h |= kHookGui;
  }
  return h;
}

std::string demangle(const char* mangled);

// The registered operations of one component class.
template <class T>
class Operations {
 public:
  using Fn = std::function<void(T&, const InvokeArg&)>;
  void add(std::string name, void (T::*fn)()) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg&) { (self.*fn)(); };
  }
  void add(std::string name, void (T::*fn)(std::string)) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg& a) { (self.*fn)(text(a)); };
  }
  void add(std::string name, void (T::*fn)(const std::string&)) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg& a) { (self.*fn)(text(a)); };
  }
  void add(std::string name, void (T::*fn)(float)) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg& a) { (self.*fn)(number(a)); };
  }
  void add(std::string name, void (T::*fn)(int)) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg& a) { (self.*fn)(static_cast<int>(number(a))); };
  }
  void add(std::string name, void (T::*fn)(bool)) {
    table_[std::move(name)] = [fn](T& self, const InvokeArg& a) { (self.*fn)(flag(a)); };
  }
  const Fn* find(std::string_view name) const {
    auto it = table_.find(name);
    return it == table_.end() ? nullptr : &it->second;
  }

 private:
  static std::string text(const InvokeArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* f = std::get_if<float>(&a)) return std::to_string(*f);
    if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&a)) return *b ? "True" : "False";
    return {};
  }
  static float number(const InvokeArg& a) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1.f : 0.f;
    if (auto* s = std::get_if<std::string>(&a)) return std::strtof(s->c_str(), nullptr);
    return 0;
  }
  static bool flag(const InvokeArg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b;
    return number(a) != 0;
  }
  std::map<std::string, Fn, std::less<>> table_;
};

// Base of every component class: copying for templates and the table of
// operations callable by name. `Base` is Component or another Behaviour-derived
// class (operations of the base stay callable); abstract classes may use it too.
template <class T, class Base = Component>
class Behaviour : public Base {
 public:
  using Base::Base;
  using ComponentSelf = T;
  static const ComponentType& staticComponentType() {
    static const ComponentType type{baseComponentType(), nextComponentTypeIndex(), overriddenHooks<T>()};
    return type;
  }
  const ComponentType* componentType() const override { return &staticComponentType(); }
  // A subclass without its own Behaviour<> may override any hook.
  uint8_t hookMask() const override {
    return typeid(*this) == typeid(T) ? staticComponentType().hooks : uint8_t{kAllHooks};
  }
  std::shared_ptr<Component> clone() const override {
    if constexpr (std::is_abstract_v<T>) {
      return nullptr;
    } else {
      return std::make_shared<T>(static_cast<const T&>(*this));
    }
  }
  bool hasOperation(std::string_view operation) const override {
    return operations().find(operation) != nullptr || Base::hasOperation(operation);
  }
  std::string className() const override { return demangle(typeid(T).name()); }

 protected:
  bool dispatchOperation(std::string_view operation, const InvokeArg& arg) override {
    if (auto* fn = operations().find(operation)) {
      (*fn)(static_cast<T&>(*this), arg);
      return true;
    }
    return Base::dispatchOperation(operation, arg);
  }

 private:
  static const ComponentType* baseComponentType() {
    if constexpr (requires { Base::staticComponentType(); })
      return &Base::staticComponentType();
    else
      return nullptr;
  }
  static const Operations<T>& operations() {
    static const Operations<T> ops = [] {
      Operations<T> o;
      if constexpr (requires(Operations<T> & x) { T::declareOperations(x); }) T::declareOperations(o);
      return o;
    }();
    return ops;
  }
};

}  // namespace engine
