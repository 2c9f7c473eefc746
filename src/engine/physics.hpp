#pragma once
// Physics: oriented box colliders, trigger contacts, rigid bodies that fall
// and rest on the ground, and ray casts, on Bullet's collision world.
//
//   Collider                 base of every collider; onTriggerEnter(Collider&) receives one
//   BoxCollider              centre and size in the object's local units; turns with the object
//   Rigidbody                isKinematic / useGravity; falls and rests on the ground
//   raycast(e, o, d, ...)    nearest enabled collider (and, if asked, the ground) along a ray
//   raycastAll(e, o, d, q)   every hit along a ray, nearest first, the ground last
//   PhysicsWorld::of(e)      the engine's physics step (registered for the run on first use)
//   RayQueryBatch            many rays at a scene that holds still: one collider sync for all
//
// Boxes are oriented: the centre is the transformed local centre, the axes
// are the object's world rotation, the extent is size × lossy scale along
// those axes. worldBounds() is the axis-aligned box around that.
//
// Behind it (physics.cpp): two btDbvtBroadphases. Every collider that is enabled
// on an active object is in the rays' one, with the other colliders under its root
// object (a ray meets a dragon's padded bounds first, then tests its boxes), from
// onEnable to onDisable (so to deactivation and destroy too); the ones that can
// touch something are also in the contact phase's. The World's terrain is walked
// by rays cell by cell (physics_ground.hpp), as the triangles of Bullet's
// height-field shape over it, with the same cells and triangle split as its
// navigation mesh. The broad phases only
// narrow the candidates: entry points and overlaps are computed exactly on
// the oriented boxes (a ray at a box's face reports that face's plane, and
// boxes whose faces merely touch do not overlap), where Bullet's own convex
// tests round box corners by a margin.
//
// The physics step (frame step 4) runs, in this order:
//   1. navigation agents of the scene's World advance (see world.hpp)
//   2. non-kinematic rigid bodies integrate their velocity (gravity if
//      useGravity) and come to rest on the ground: the World's terrain under
//      them when there is one, else PhysicsWorld::floorY (0)
//   3. moved colliders are synced into the collision world (a collider whose
//      world pose and size did not change costs one pose comparison)
//   4. trigger contacts: each pair of colliders that overlaps now and did
//      not at the previous physics step, at least one of them a trigger,
//      calls onTriggerEnter on every active, enabled component of the first
//      collider's object (with the other collider), then of the second's.
//      Pairs in creation order. A contact ends when the boxes separate or
//      either collider is disabled, deactivated or destroyed; a later overlap
//      is a new contact. Colliders of one object, or under one rigid body,
//      never touch each other. Only broad-phase pairs with a trigger in them
//      are tested: two solid boxes never make a pair, nor two colliders whose
//      layers do not react to each other.
// Ray queries sync moved colliders first, so they see every change made
// since the last step; inside a RayQueryBatch only the batch's first query
// does. Main thread only.
// Cost per step: O(colliders) pose checks, plus O(log n) broad-phase work per
// moved collider and one exact test per overlapping pair with a trigger.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/watched_field.hpp"

namespace engine {

class Engine;
struct PhysicsProxy;

struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  bool overlaps(const Bounds& o) const;  // open boxes: touching faces do not overlap
  bool contains(Vec3 p) const;           // closed box
};

// A box in world space: centre, rotation (its local axes) and half-size.
struct OrientedBox {
  Vec3 center;
  Quat rotation;
  Vec3 halfExtents;
  bool axisAligned() const { return rotation.x == 0 && rotation.y == 0 && rotation.z == 0; }
  Bounds bounds() const;                      // the axis-aligned box around it
  bool contains(Vec3 p) const;                // closed box
  bool overlaps(const OrientedBox& o) const;  // open boxes (separating axes)
};

// Collision layers: bits of a 32-bit mask. A collider sits in `layers` and
// reacts to the colliders in `reactsTo`; two colliders can touch (a trigger
// contact) only when each sits in a layer the other reacts to, so a pair that
// neither cares about never reaches the broad phase's pair list. Rays see
// every layer.
inline constexpr uint32_t kDefaultLayer = 1;
inline constexpr uint32_t kAllLayers = ~uint32_t{0};

class Collider : public Behaviour<Collider> {
 public:
  Collider();
  Collider(const Collider& other);
  // Plain fields to game code; the physics world notices a write to any of them
  // at its next step without reading every collider's fields every frame.
  WatchedField<bool> isTrigger = false;           // a contact zone: reports entries, stops no ray
  WatchedField<uint32_t> layers = kDefaultLayer;  // the layers it sits in
  WatchedField<uint32_t> reactsTo = kAllLayers;   // the layers it touches (see "Collision layers")

  virtual OrientedBox worldBox() const = 0;  // see "Boxes" above
  // Its own shape fields, whose change moves its box as a pose change does: the
  // physics re-places a collider only when these or its transform chain changed.
  virtual std::pair<Vec3, Vec3> localShape() const { return {}; }
  Bounds worldBounds() const { return worldBox().bounds(); }
  void awake() override;               // makes sure the engine runs the physics step
  void onEnable() override;            // joins the collision world
  void onDisable() override;           // leaves it (deactivation and destroy included)
  uint64_t id() const { return id_; }  // unique per collider, never reused
 private:
  friend class PhysicsWorld;
  uint64_t id_;
  PhysicsProxy* proxy_ = nullptr;  // owned by the PhysicsWorld while joined
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  Vec3 center;              // local units, from the object's origin
  Vec3 size = Vec3::one();  // local units, scaled by the lossy scale
  OrientedBox worldBox() const override;
  std::pair<Vec3, Vec3> localShape() const override { return {center, size}; }
};

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  bool isKinematic = false;  // true: moved by code only (dragons until they die)
  bool useGravity = true;
  Vec3 velocity;   // units per second
  float mass = 1;  // for addImpulse
  void addImpulse(Vec3 impulse) { velocity += impulse / (mass > 0 ? mass : 1); }
  bool grounded() const { return grounded_; }  // rested on the ground at the last physics step
  void awake() override;                       // makes sure the engine runs the physics step
 private:
  friend class PhysicsWorld;
  bool grounded_ = false;
};

struct RaycastHit {
  Vec3 point;                    // world position of the entry point
  Vec3 normal;                   // outward normal of the face hit (-direction when starting inside)
  float distance = 0;            // from the origin along the unit direction
  Collider* collider = nullptr;  // nullptr when the ground (terrain or floor) was hit
  bool ground() const { return collider == nullptr; }
};

// What a ray query may stop on besides solid colliders.
struct RayQuery {
  float maxDistance = std::numeric_limits<float>::infinity();
  bool hitTriggers = false;  // trigger zones count as hits
  bool hitGround = false;    // the World's terrain (or the floor) ends the ray with a ground hit
  // With hitGround: the ground is looked for only as far as the colliders the ray
  // meets (the farthest for raycastAll, the nearest for raycast), so a ray that meets
  // none reports no ground. For a caller asking which colliders the ground hides,
  // not where the ray lands; a long sight line over empty land then costs no
  // terrain walk.
  bool groundOnlyInFrontOfColliders = false;
};

// Nearest enabled collider on an active object along the ray within
// maxDistance; triggers are skipped unless hitTriggers. A ray starting inside
// a box hits it at distance 0. A zero direction hits nothing. Ties go to the
// collider created first.
std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = false);

// Nearest hit for a query: as raycast, and with hitGround the ground in front
// of every collider ends the ray (a hit whose collider is nullptr). A ray
// starting under the ground hits it at distance 0.
std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query);

// Every hit along the ray, nearest first: each collider once (its entry), and
// with hitGround the ground hit last (nothing beyond the ground is reported).
// Ties keep creation order. What a spear flying on through its targets meets.
std::vector<RaycastHit> raycastAll(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query = {});

// Ray against one axis-aligned box: entry distance along a unit direction, or nullopt.
std::optional<float> rayBox(const Bounds& box, Vec3 origin, Vec3 unitDirection, float maxDistance,
                            Vec3* normal = nullptr);
// The same against an oriented box; the normal is in world space.
std::optional<float> rayBox(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float maxDistance,
                            Vec3* normal = nullptr);

class PhysicsWorld;

// While one is held, ray queries sync moved colliders once, at the first of
// them, instead of at each: for a caller that casts many rays between two
// changes to the scene (the bot judging its lines). The holder promises that
// no collider moves, turns, resizes or changes its trigger flag meanwhile
// (colliders joining or leaving are always seen). Nests; main thread only.
class RayQueryBatch {
 public:
  explicit RayQueryBatch(Engine& engine);
  ~RayQueryBatch();
  RayQueryBatch(const RayQueryBatch&) = delete;
  RayQueryBatch& operator=(const RayQueryBatch&) = delete;

 private:
  PhysicsWorld& world_;
};

class PhysicsWorld {
 public:
  static PhysicsWorld& of(Engine& engine);    // created and registered (for the run) on first use
  static PhysicsWorld* find(Engine& engine);  // nullptr when none was created yet

  Vec3 gravity{0, -9.81f, 0};  // units per second²
  float floorY = 0;            // ground height where no terrain is known

  void step(float scaledDelta);                // the physics step; the engine runs it in step 4
  float groundHeight(float x, float z) const;  // the World's terrain (bilinear), floorY off it
  size_t contacts() const;                     // trigger contacts touching after the last step
  size_t colliders() const;                    // colliders in the collision world
  size_t pairTests() const;                    // exact overlap tests of the last step (broad phase at work)
  size_t boxesTaken() const;                   // colliders whose box the last sync re-took (moved or reshaped)

  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 unitDirection, const RayQuery& query);
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 unitDirection, const RayQuery& query);

  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  struct Impl;

 private:
  friend class Collider;
  friend class RayQueryBatch;
  void add(Collider& c);
  void remove(Collider& c);
  // Moved colliders (all for rays; for contacts those in the contact phase),
  // trigger flags and layers, and the terrain.
  void sync(bool forRays);
  void syncForQuery();  // sync(true), once per batch while one is held
  int batchDepth_ = 0;
  bool batchSynced_ = false;
  void moveBodies(float dt);
  void findContacts();
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
