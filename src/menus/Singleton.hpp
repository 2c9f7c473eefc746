#pragma once
// Singleton<T>: the one component of type T, found in the scene or created
// on first use. T derives from Singleton<T>:
//
//   class StorePageOpenerPlugin : public Singleton<StorePageOpenerPlugin> { ... };
//   if (auto* p = StorePageOpenerPlugin::Instance()) p->openStorePage(id);
//
// Per T and per engine (engine_slots.hpp) there are the instance and the
// application-is-quitting flag; a lock per T guards the lookup. A new engine
// starts with neither. Instance():
//   - once any Singleton<T> component was destroyed: a warning, null, for the
//     rest of the run (a component created after shutdown began would leak);
//   - else, under the lock: records the first T in the scene if none is
//     recorded; more than one T in the scene logs an error; none at all
//     creates "~<T>" with a T on it, surviving scene loads; otherwise logs
//     which object is used.
// Main thread (the lock only guards the lookup); needs a running engine. A T
// that overrides onDestroy calls Singleton<T>::onDestroy too.
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/ref.hpp"

template <class T>
class Singleton : public engine::Behaviour<T> {
 public:
  static T* Instance();

  void onDestroy() override { *applicationIsQuitting = true; }

  static std::string typeName() { return engine::demangle(typeid(T).name()); }

 private:
  static inline engine::EngineRef<T> _instance;
  static inline std::recursive_mutex _lock;  // re-entrant: a new T's awake may ask for Instance()
  static inline engine::PerEngine<bool> applicationIsQuitting;
};

template <class T>
T* Singleton<T>::Instance() {
  if (*applicationIsQuitting) {
    engine::log().warning("[Singleton] Instance '" + typeName() +
                          "' already destroyed on application quit. Won't create again - returning null.");
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> hold(_lock);  // released on every way out, exceptions included
  auto* e = engine::Engine::current();
  if (!e) {
    engine::log().error("[Singleton] No engine is running; create the Engine before asking for " + typeName());
    return nullptr;
  }
  if (!_instance) _instance = e->findObjectOfType<T>();
  if (e->findObjectsOfType<T>().size() > 1) {
    engine::log().error(
        "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning the "
        "scene might fix it.");
  } else if (!_instance) {
    auto* holder = e->createObject("~" + typeName());
    _instance = holder->template addComponent<T>();
    e->dontDestroyOnLoad(holder);
    engine::log().info("[Singleton] An instance of " + typeName() + " is needed in the scene, so '" + holder->name +
                       "' was created with DontDestroyOnLoad.");
  } else {
    engine::log().info("[Singleton] Using instance already created: " + _instance->gameObject().name);
  }
  return _instance.get();
}
