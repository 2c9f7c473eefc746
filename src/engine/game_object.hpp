#pragma once
// Scene objects: name, tag, own active flag, parent and children, a
// transform and components.
//
// An object is active in the hierarchy when it and all its parents are.
// Objects are created, found and destroyed through the Engine; a GameObject*
// stays valid until the end of the frame in which it is destroyed, a
// Ref<GameObject> reads empty from then on.
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace engine {

class GameObject;

class Transform;

// A pose field of a Transform: reads as its value, and every write stamps the
// transform, so that whoever caches a world pose (the physics) can tell a moved
// object from a still one without recomputing it.
template <class T>
class PoseField {
 public:
  PoseField(Transform& owner, T value) : value_(value), owner_(&owner) {}
  PoseField(const PoseField&) = delete;
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assigns the value; itself is harmless
  PoseField& operator=(const PoseField& o) { return *this = o.value_; }
  PoseField& operator=(const T& v);
  PoseField& operator+=(const T& d) { return *this = value_ + d; }
  PoseField& operator-=(const T& d) { return *this = value_ - d; }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }
  template <class U>
  friend auto operator+(const PoseField& a, const U& b) {
    return a.value_ + b;
  }
  template <class U>
  friend auto operator-(const PoseField& a, const U& b) {
    return a.value_ - b;
  }
  template <class U>
  friend auto operator*(const PoseField& a, const U& b) {
    return a.value_ * b;
  }

 private:
  T value_;
  Transform* owner_;
};

// Position, rotation and scale relative to the parent.
class Transform {
 public:
  explicit Transform(GameObject& owner);
  Transform(const Transform&) = delete;
  PoseField<Vec3> localPosition{*this, Vec3{}};
  PoseField<Quat> localRotation{*this, Quat{}};
  PoseField<Vec3> localScale{*this, Vec3::one()};

  Vec3 position() const;  // world position
  void setPosition(Vec3 world);
  Quat rotation() const;  // world rotation
  void setRotation(Quat world);
  Vec3 lossyScale() const;
  Vec3 transformPoint(Vec3 local) const;  // local point to world
  Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
  Vec3 up() const { return rotation().rotate(Vec3::up()); }
  Vec3 right() const { return rotation().rotate(Vec3::right()); }
  inline Transform* parent() const;
  GameObject& gameObject() const { return *owner_; }
  GameObject* root() const;  // topmost ancestor (itself without parent)

  // When its pose (a local field, or its parent) last changed, on its engine's
  // pose clock: later than `since` means moved since the clock read `since`.
  uint64_t changedAt() const { return changedAt_; }
  bool changedSince(uint64_t since) const;  // it or an ancestor
  uint64_t poseClock() const { return *clock_; }
  void touch() { changedAt_ = ++*clock_; }

 private:
  GameObject* owner_;
  uint64_t* clock_;
  uint64_t changedAt_ = 0;
};

// Writing the value it already holds (bit for bit) is no change: per-frame
// posing that often leaves a part where it was does not mark it moved.
template <class T>
PoseField<T>& PoseField<T>::operator=(const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit on purpose (a -0 for +0 write counts as a move: harmless)
  if (std::memcmp(&value_, &v, sizeof(T)) == 0) return *this;
  value_ = v;
  owner_->touch();
  return *this;
}

class GameObject : public std::enable_shared_from_this<GameObject> {
  // What every frame reads of an object (a ref's destroyed check, the active
  // flags up the parents, the pose) first, beside the shared count that a
  // ref's check reads too: one or two cache lines per object, not four.
  Engine* engine_;
  bool active_ = true;
  bool template_ = false;
  bool destroyed_ = false;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
  GameObject* parent_ = nullptr;
  Transform transform_;

 public:
  GameObject(Engine& engine, std::string name);
  GameObject(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  std::string tag = "Untagged";

  Engine& engine() const { return *engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);  // runs onEnable/onDisable at once where the state changes

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  GameObject* findChild(std::string_view name) const;  // direct child by name, active or not
  void setParent(GameObject* parent, bool keepWorldPosition = false);
  GameObject* root();
  bool isTemplate() const { return template_; }
  bool isDestroyed() const { return destroyed_; }
  bool survivesLoads() const;  // this object or an ancestor was marked

  // Adds a component; its awake/onEnable run at once unless the scene is being
  // built or a template instantiated (then when that completes).
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  // Adds a component and sets it up with `init` before its awake runs.
  template <class T, class F>
  T* addComponentWith(F&& init);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // The first of its components of kind T (in order) for which `pred` is true, or
  // nullptr: getComponents without the list, for per-hit questions.
  template <class T, class Pred>
  T* findComponent(Pred&& pred) const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  uint64_t order() const { return order_; }

 private:
  friend class Engine;
  friend class Component;
  void attach(std::shared_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  uint64_t order_ = 0;
  std::vector<GameObject*> children_;
  std::vector<std::shared_ptr<Component>> components_;
};

// ---- templates ------------------------------------------------------------

inline Transform* Transform::parent() const {
  auto* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

inline bool Transform::changedSince(uint64_t since) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t->changedAt_ > since) return true;
  return false;
}

template <class T, class F>
T* GameObject::addComponentWith(F&& init) {
  auto c = std::make_shared<T>();
  init(*c);
  T* raw = c.get();
  attach(std::move(c));
  return raw;
}

// The component as a T, or nullptr: by kind for Behaviour classes, else by cast.
template <class T>
T* asComponent(Component* c) {
  if constexpr (HasComponentType<T>) {
    return c->isA(&T::staticComponentType()) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (!c->isDestroyed())
      if (auto* t = asComponent<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->isDestroyed())
      if (auto* t = asComponent<T>(c.get())) out.push_back(t);
  return out;
}

template <class T, class Pred>
T* GameObject::findComponent(Pred&& pred) const {
  for (auto& c : components_)
    if (!c->isDestroyed())
      if (auto* t = asComponent<T>(c.get()); t && pred(*t)) return t;
  return nullptr;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_) {
    if (c->isDestroyed()) continue;
    if (auto* t = asComponent<T>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (auto* ch : children_) {
    ch->collectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  // The object itself is searched even when inactive if asked to include inactive ones.
  collectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

// ---- Ref ------------------------------------------------------------------

template <class T>
T* Ref<T>::get() const {
  // A count above zero keeps the target alive, so raw_ may be read (main thread only).
  if (!raw_ || ptr_.expired() || raw_->isDestroyed()) return nullptr;
  return raw_;
}

template <class T>
void Ref<T>::assign(T* target) {
  if (!target) {
    ptr_.reset();
    raw_ = nullptr;
    return;
  }
  if constexpr (std::is_base_of_v<GameObject, T>) {
    set(target->weak_from_this().lock());
  } else {
    set(std::dynamic_pointer_cast<T>(static_cast<Component*>(target)->weak_from_this().lock()));
  }
}

template <class T>
void Ref<T>::registerFixup() {
  auto* ctx = CloneContext::active();
  if (!ctx || ptr_.expired()) return;
  ctx->add(this, [this, ctx] {
    auto old = ptr_.lock();
    if (!old) return;
    if constexpr (std::is_base_of_v<GameObject, T>) {
      if (auto copy = ctx->findObject(old.get())) set(copy);
    } else {
      if (auto copy = ctx->findComponent(static_cast<const Component*>(old.get())))
        set(std::dynamic_pointer_cast<T>(copy));
    }
  });
}

}  // namespace engine
