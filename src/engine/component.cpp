/*
 * Hands timed calls, routines and enable or disable notices to the engine reached through the
 * component's object. Those paths dereference the object, so the component must be attached first;
 * setEnabled and isActiveAndEnabled check for it and also work unattached. Calling an operation
 * that no class in the chain registered logs an error and returns false.
 */
#include "engine/component.hpp"

#include <atomic>

#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace engine {

// The object, order and lifecycle flags keep their defaults, so a copy of a started component is
// unattached and not yet awake.
Component::Component(const Component& other) : std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::name() const { return object_->name; }
const std::string& Component::tag() const { return object_->tag; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

uint32_t nextComponentTypeIndex() {
  static std::atomic<uint32_t> next{0};
  return next++;
}

void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (object_) engine().refreshLive(*this);  // findable at once, hooks or not
  if (!object_ || !awoken_ || destroyed_) return;
  // Enabling under an inactive parent sends no notice; disabling sends one whatever the object's
  // state.
  if (e && object_->activeInHierarchy())
    engine().notifyEnable(*this);
  else if (!e)
    engine().notifyDisable(*this);
}

void Component::invoke(std::string_view op, float delay) { engine().scheduleInvoke(*this, op, delay, -1); }
void Component::invokeRepeating(std::string_view op, float delay, float rate) {
  // A rate of -1 is what invoke passes for a single call, so negative rates become 0 here.
  engine().scheduleInvoke(*this, op, delay, rate < 0 ? 0 : rate);
}
void Component::cancelInvoke(std::string_view op) { engine().cancelInvoke(*this, op, false); }
void Component::cancelInvoke() { engine().cancelInvoke(*this, {}, true); }
bool Component::isInvoking(std::string_view op) const { return engine().isInvoking(*this, op); }

RoutineHandle Component::startRoutine(Routine r) { return engine().startRoutine(*this, std::move(r)); }
void Component::stopAllRoutines() { engine().stopRoutines(*this); }

bool Component::hasOperation(std::string_view) const { return false; }
std::string Component::className() const { return demangle(typeid(*this).name()); }

bool Component::callOperation(std::string_view op, const InvokeArg& arg) {
  if (dispatchOperation(op, arg)) return true;
  log().error("operation '" + std::string(op) + "' is not registered for " + className() +
              "; declare it in declareOperations");
  return false;
}

std::string demangle(const char* mangled) {
  int status = 0;
  // The result is malloc'ed, hence std::free, which also accepts the null of a failure.
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : mangled;
  std::free(d);
  return out;
}

}  // namespace engine
