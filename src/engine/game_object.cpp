/*
 * World poses are worked out on each call by walking up the parents, and the setters turn a world
 * pose back into local fields. Changing the active flag or the parent compares the state in the
 * hierarchy before and after. Only a real difference refreshes the engine's live lists, and after
 * that the engine activates or deactivates the object.
 */
#include "engine/game_object.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.hpp"

namespace engine {

// ---- Transform --------------------------------------------------------------

Transform::Transform(GameObject& owner) : owner_(&owner), clock_(&owner.engine().poseClock()) { touch(); }

GameObject* Transform::root() const { return owner_->root(); }

Quat Transform::rotation() const {
  auto* p = parent();
  return p ? p->rotation() * localRotation : localRotation;
}

// Rotations along the chain are left out of the result.
Vec3 Transform::lossyScale() const {
  auto* p = parent();
  return p ? scale(p->lossyScale(), localScale) : localScale;
}

// Scale, then rotate, then move, then the same in each parent. Unrotated at x = 10 with scale 2,
// local x = 1 gives 12.
Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 p = localPosition + localRotation->rotate(scale(localScale, local));
  auto* par = parent();
  return par ? par->transformPoint(p) : p;
}

Vec3 Transform::position() const {
  auto* p = parent();
  return p ? p->transformPoint(localPosition) : localPosition;
}

// Undoes the parent's steps in reverse. With an unrotated parent at x = 10 and scale 2, world x =
// 14 becomes 4, then local 2.
void Transform::setPosition(Vec3 world) {
  auto* p = parent();
  if (!p) {
    localPosition = world;
    return;
  }
  Vec3 rel = p->rotation().inverse().rotate(world - p->position());
  Vec3 s = p->lossyScale();
  // An axis scaled to zero cannot be inverted, so its local coordinate becomes 0 instead of a
  // division by zero.
  localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

void Transform::setRotation(Quat world) {
  auto* p = parent();
  localRotation = p ? p->rotation().inverse() * world : world;
}

// ---- GameObject -------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string n) : engine_(&engine), transform_(*this), name(std::move(n)) {}
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  // A template reads as inactive even with its flags set.
  return !template_;
}

bool GameObject::survivesLoads() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o->dontDestroyOnLoad_) return true;
  return false;
}

void GameObject::setActive(bool active) {
  if (active == active_) return;
  bool was = activeInHierarchy();
  active_ = active;
  bool now = activeInHierarchy();
  // Under an inactive parent the flag changes but no hook runs.
  if (was == now || destroyed_) return;
  engine_->refreshLiveTree(*this);  // findable as it now is before any hook runs
  if (now)
    engine_->activate(*this, was);
  else
    engine_->deactivate(*this);
}

GameObject* GameObject::findChild(std::string_view n) const {
  for (auto* c : children_)
    if (c->name == n) return c;
  return nullptr;
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

// A null parent makes the object a root. World scale is not preserved, even with
// keepWorldPosition.
void GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
  if (parent == parent_) return;
  // Read before relinking, since both depend on the old parent.
  Vec3 world = transform_.position();
  Quat worldRot = transform_.rotation();
  bool was = activeInHierarchy();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // The local fields may keep their values, and then no field write would stamp the move.
  transform_.touch();  // a new parent is a new world pose
  if (keepWorldPosition) {
    transform_.setPosition(world);
    transform_.setRotation(worldRot);
  }
  bool now = activeInHierarchy();
  if (was != now && !destroyed_) {
    engine_->refreshLiveTree(*this);
    if (now)
      engine_->activate(*this, was);
    else
      engine_->deactivate(*this);
  }
}

void GameObject::attach(std::shared_ptr<Component> c) { engine_->attachComponent(*this, std::move(c)); }

}  // namespace engine

namespace engine {

void failEmptyRef(const char* type) {
  std::fprintf(stderr, "fatal: dereferenced an empty Ref<%s> (its target is gone or was never set); check it first\n",
               demangle(type).c_str());
  std::abort();
}

}  // namespace engine
