#pragma once
// Physics: box colliders, trigger contacts, rigid bodies that fall and rest
// on the ground, and ray casts. Simple on purpose: what a sniper game needs.
//
//   Collider                 base of every collider; onTriggerEnter(Collider&) receives one
//   BoxCollider              centre and size in the object's local units
//   Rigidbody                isKinematic / useGravity; falls and rests on the ground
//   raycast(e, o, d, max)    nearest enabled, non-trigger collider along a ray
//   PhysicsWorld::of(e)      the engine's physics step (registered for the run on first use)
//
// Boxes are axis-aligned in world space: the centre is the transformed local
// centre (rotation included), the extent is size × lossy scale with the
// object's rotation ignored. A rotated box therefore reads as its unrotated
// twin around the same centre; dragons, zones and targets are upright.
//
// The physics step (frame step 4) runs, in this order:
//   1. navigation agents of the scene's World advance (see world.hpp)
//   2. non-kinematic rigid bodies integrate their velocity (gravity if
//      useGravity) and come to rest on the ground: the World's terrain under
//      them when there is one, else PhysicsWorld::floorY (0)
//   3. trigger contacts: each pair of active, enabled colliders that overlaps
//      now and did not at the previous physics step, at least one of them a
//      trigger, calls onTriggerEnter on every active, enabled component of
//      the first collider's object (with the other collider), then of the
//      second's. Pairs in creation order. A contact ends when the boxes
//      separate or either collider is disabled, deactivated or destroyed; a
//      later overlap is a new contact. Colliders of one object, or under one
//      rigid body, never touch each other.
// Main thread only. Cost: O(colliders²) box tests per frame, fine for the
// few dozen colliders of a level.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class Engine;

struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  bool overlaps(const Bounds& o) const;  // open boxes: touching faces do not overlap
  bool contains(Vec3 p) const;           // closed box
};

class Collider : public Behaviour<Collider> {
 public:
  Collider();
  Collider(const Collider& other);
  bool isTrigger = false;                   // a contact zone: reports entries, stops no ray

  virtual Bounds worldBounds() const = 0;   // see "Boxes" above
  void awake() override;                    // makes sure the engine runs the physics step
  uint64_t id() const { return id_; }       // unique per collider, never reused
 private:
  uint64_t id_;
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  Vec3 center;                              // local units, from the object's origin
  Vec3 size = Vec3::one();                  // local units, scaled by the lossy scale
  Bounds worldBounds() const override;
};

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  bool isKinematic = false;                 // true: moved by code only (dragons until they die)
  bool useGravity = true;
  Vec3 velocity;                            // units per second
  float mass = 1;                           // for addImpulse
  void addImpulse(Vec3 impulse) { velocity += impulse / (mass > 0 ? mass : 1); }
  bool grounded() const { return grounded_; }  // rested on the ground at the last physics step
  void awake() override;                    // makes sure the engine runs the physics step
 private:
  friend class PhysicsWorld;
  bool grounded_ = false;
};

struct RaycastHit {
  Vec3 point;                  // world position of the entry point
  Vec3 normal;                 // outward normal of the face hit (-direction when starting inside)
  float distance = 0;          // from the origin along the unit direction
  Collider* collider = nullptr;  // nullptr when the ground (terrain or floor) was hit
  bool ground() const { return collider == nullptr; }
};

// What a ray query may stop on besides solid colliders.
struct RayQuery {
  float maxDistance = std::numeric_limits<float>::infinity();
  bool hitTriggers = false;    // trigger zones count as hits
  bool hitGround = false;      // the World's terrain (or the floor) ends the ray with a ground hit
};

// Nearest enabled collider on an active object along the ray within
// maxDistance; triggers are skipped unless hitTriggers. A ray starting inside
// a box hits it at distance 0. A zero direction hits nothing.
std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  bool hitTriggers = false);

// Nearest hit for a query: as raycast, and with hitGround the ground in front
// of every collider ends the ray (a hit whose collider is nullptr).
std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query);

// Every hit along the ray, nearest first: each collider once (its entry), and
// with hitGround the ground hit last (nothing beyond the ground is reported).
// Ties keep creation order. What a spear flying on through its targets meets.
std::vector<RaycastHit> raycastAll(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query = {});

// Ray against one box: entry distance along a unit direction, or nullopt.
std::optional<float> rayBox(const Bounds& box, Vec3 origin, Vec3 unitDirection, float maxDistance,
                            Vec3* normal = nullptr);

class PhysicsWorld {
 public:
  static PhysicsWorld& of(Engine& engine);   // created and registered (for the run) on first use
  static PhysicsWorld* find(Engine& engine); // nullptr when none was created yet

  Vec3 gravity{0, -9.81f, 0};                // units per second²
  float floorY = 0;                          // ground height where no terrain is known

  void step(float scaledDelta);              // the physics step; the engine runs it in step 4
  float groundHeight(float x, float z) const;
  size_t contacts() const { return touching_.size(); }

  explicit PhysicsWorld(Engine& engine) : engine_(engine) {}
 private:
  void moveBodies(float dt);
  void findContacts();
  Engine& engine_;
  std::set<std::pair<uint64_t, uint64_t>> touching_;  // collider ids, smaller first
};

}  // namespace engine
