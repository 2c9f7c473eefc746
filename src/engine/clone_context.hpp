#pragma once
// Remapping of refs while a template tree is copied.
//
// While a CloneContext is active on the thread, every Ref that is copy- or
// move-constructed registers itself; when the copy is complete, resolve()
// points each registered ref whose target lies inside the copied tree at the
// target's copy. A ref destroyed before resolve() unregisters itself.
#include <functional>
#include <memory>
#include <unordered_map>

namespace engine {

class GameObject;
class Component;

class CloneContext {
 public:
  CloneContext();
  ~CloneContext();
  CloneContext(const CloneContext&) = delete;
  CloneContext& operator=(const CloneContext&) = delete;

  static CloneContext* active();
  void mapObject(const GameObject* original, std::shared_ptr<GameObject> copy) { objects_[original] = std::move(copy); }
  void mapComponent(const Component* original, std::shared_ptr<Component> copy) {
    components_[original] = std::move(copy);
  }
  std::shared_ptr<GameObject> findObject(const GameObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? nullptr : it->second;
  }
  std::shared_ptr<Component> findComponent(const Component* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? nullptr : it->second;
  }
  void add(void* ref, std::function<void()> fix) { fixups_[ref] = std::move(fix); }
  static void forget(void* ref) {
    if (auto* c = active()) c->fixups_.erase(ref);
  }
  void resolve();  // runs every fix-up once, then deactivates the context

 private:
  std::unordered_map<const GameObject*, std::shared_ptr<GameObject>> objects_;
  std::unordered_map<const Component*, std::shared_ptr<Component>> components_;
  std::unordered_map<void*, std::function<void()>> fixups_;
  CloneContext* previous_;
  bool resolved_ = false;
};

}  // namespace engine
