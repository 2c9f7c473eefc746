// Colliders, bodies, rays and contacts (physics.hpp has the contract).
//
// Index:
//   the world per engine   the registry of one PhysicsWorld per engine, colliders'
//                          creation order
//   boxes                  bounds and oriented boxes: contains, overlaps (separating
//                          axes), a collider's hooks and its world box
//   rays against one box   the slab test, world-space and oriented
//   the collision world    Bullet proxies, the layer filter, PhysicsWorld::Impl (the
//                          broad phase, the contact phase, the ground, ray walks);
//                          add, remove, sync, query batches
//   rays                   raycast and raycastAll, on the world and the free functions
//   the world              find or make an engine's world, ground height, the step:
//                          moving bodies, then contacts and their hooks
#include "engine/physics.hpp"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics_ground.hpp"
#include "engine/terrain.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {
std::atomic<uint64_t> nextColliderId{1};

// One physics world per engine. The engine owns it through the registered
// step, so it goes when the engine goes; the map only keeps weak handles.
std::map<Engine*, std::weak_ptr<PhysicsWorld>>& registry() {
  static std::map<Engine*, std::weak_ptr<PhysicsWorld>> worlds;
  return worlds;
}

// Collision filter groups: a broad-phase pair needs a trigger in it. The ground
// is no collision object at all: rays walk it on their own (physics_ground.hpp).
constexpr int kSolidGroup = 1, kTriggerGroup = 2;
constexpr int kSolidMask = kTriggerGroup, kTriggerMask = kSolidGroup | kTriggerGroup;
constexpr float kBroadphasePad = 4.0f;  // units of room around a box in the broad phase

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }

// Creation order of a collider: its object's, then its own on that object
// (the order findObjectsOfType reports them in).
struct Order {
  uint64_t object, component;
  bool operator<(const Order& o) const { return object != o.object ? object < o.object : component < o.component; }
  bool operator==(const Order&) const = default;
};
Order orderOf(const Collider& c) { return {c.gameObject().order(), c.order()}; }

}  // namespace

// ---- boxes --------------------------------------------------------------------

bool Bounds::overlaps(const Bounds& o) const {
  return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z && o.min.z < max.z;
}

bool Bounds::contains(Vec3 p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

Bounds OrientedBox::bounds() const {
  if (axisAligned()) return {center - halfExtents, center + halfExtents};
  const Vec3 ax = rotation.rotate(Vec3::right()), ay = rotation.rotate(Vec3::up()),
             az = rotation.rotate(Vec3::forward());
  const Vec3 h{std::abs(ax.x) * halfExtents.x + std::abs(ay.x) * halfExtents.y + std::abs(az.x) * halfExtents.z,
               std::abs(ax.y) * halfExtents.x + std::abs(ay.y) * halfExtents.y + std::abs(az.y) * halfExtents.z,
               std::abs(ax.z) * halfExtents.x + std::abs(ay.z) * halfExtents.y + std::abs(az.z) * halfExtents.z};
  return {center - h, center + h};
}

bool OrientedBox::contains(Vec3 p) const {
  if (axisAligned()) return bounds().contains(p);
  const Vec3 l = rotation.inverse().rotate(p - center);
  return std::abs(l.x) <= halfExtents.x && std::abs(l.y) <= halfExtents.y && std::abs(l.z) <= halfExtents.z;
}

namespace {
void axesOf(const Quat& q, Vec3 out[3]) {
  out[0] = q.rotate(Vec3::right());
  out[1] = q.rotate(Vec3::up());
  out[2] = q.rotate(Vec3::forward());
}

// Separating axes: three face normals of each box and the nine edge crosses,
// worked in p's frame from the nine axis cosines (Gottschalk's OBB test), so a
// pair costs a fraction of projecting every corner axis anew. Touching (a gap
// of exactly zero) counts as apart, as for Bounds.
bool separatingAxesOverlap(const OrientedBox& p, const Vec3 a[3], const OrientedBox& q, const Vec3 b[3]) {
  const float ha[3] = {p.halfExtents.x, p.halfExtents.y, p.halfExtents.z};
  const float hb[3] = {q.halfExtents.x, q.halfExtents.y, q.halfExtents.z};
  const Vec3 d = q.center - p.center;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a[i], b[j]);
      absR[i][j] = std::abs(r[i][j]);
    }
  const float t[3] = {dot(d, a[0]), dot(d, a[1]), dot(d, a[2])};
  for (int i = 0; i < 3; ++i)
    if (std::abs(t[i]) >= ha[i] + hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (std::abs(dot(d, b[j])) >= ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j] + hb[j]) return false;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      if (cross(a[i], b[j]).lengthSquared() < 1e-10f) continue;  // parallel edges: covered by the face axes
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) >= ra + rb) return false;
    }
  }
  return true;
}
}  // namespace

bool OrientedBox::overlaps(const OrientedBox& o) const {
  if (!bounds().overlaps(o.bounds())) return false;  // the cheap test first; exact for unturned pairs
  if (axisAligned() && o.axisAligned()) return true;
  Vec3 a[3], b[3];
  axesOf(rotation, a);
  axesOf(o.rotation, b);
  return separatingAxesOverlap(*this, a, o, b);
}

Collider::Collider() : id_(nextColliderId++) {}
Collider::Collider(const Collider& other)
    : Behaviour<Collider>(other),
      isTrigger(other.isTrigger),
      layers(other.layers),
      reactsTo(other.reactsTo),
      id_(nextColliderId++) {}

void Collider::awake() { PhysicsWorld::of(engine()); }
void Collider::onEnable() { PhysicsWorld::of(engine()).add(*this); }
void Collider::onDisable() {
  if (auto* w = PhysicsWorld::find(engine())) w->remove(*this);
}
void Rigidbody::awake() { PhysicsWorld::of(engine()); }

OrientedBox BoxCollider::worldBox() const {
  // One walk up the hierarchy for the centre, rotation and scale (the physics step
  // asks every collider each frame), with Transform's own arithmetic in its order:
  // the point from the object upward, rotation and scale from the root down.
  constexpr int kDeep = 16;
  const Transform* chain[kDeep];
  int n = 0;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (n == kDeep) {  // deeper than any scene of ours: Transform answers as ever
      const Vec3 s = scale(size, transform().lossyScale());
      return {transform().transformPoint(center),
              transform().rotation(),
              {std::abs(s.x) * 0.5f, std::abs(s.y) * 0.5f, std::abs(s.z) * 0.5f}};
    }
    chain[n++] = t;
  }
  Vec3 point = center;
  for (int i = 0; i < n; ++i)
    point = chain[i]->localPosition + chain[i]->localRotation->rotate(scale(chain[i]->localScale, point));
  Quat rotation = chain[n - 1]->localRotation;
  Vec3 lossy = chain[n - 1]->localScale;
  for (int i = n - 2; i >= 0; --i) {
    rotation = rotation * chain[i]->localRotation;
    lossy = scale(lossy, chain[i]->localScale);
  }
  const Vec3 s = scale(size, lossy);
  return {point, rotation, {std::abs(s.x) * 0.5f, std::abs(s.y) * 0.5f, std::abs(s.z) * 0.5f}};
}

// ---- rays against one box ---------------------------------------------------------

std::optional<float> rayBox(const Bounds& box, Vec3 origin, Vec3 dir, float maxDistance, Vec3* normal) {
  if (box.contains(origin)) {
    if (normal) *normal = -dir;
    return 0.0f;
  }
  float tMin = 0, tMax = maxDistance;
  int axisHit = -1;
  float sign = 0;
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  for (int a = 0; a < 3; ++a) {
    if (std::abs(d[a]) < 1e-12f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
      continue;
    }
    float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
    float s = -1;  // entering through the low face: its normal points down the axis
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tMin) {
      tMin = t1;
      axisHit = a;
      sign = s;
    }
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return std::nullopt;
  }
  if (normal) {
    Vec3 n;
    if (axisHit == 0) n.x = sign;
    if (axisHit == 1) n.y = sign;
    if (axisHit == 2) n.z = sign;
    *normal = n;
  }
  return tMin;
}

std::optional<float> rayBox(const OrientedBox& box, Vec3 origin, Vec3 dir, float maxDistance, Vec3* normal) {
  // Unturned boxes take the world-space test as it is (same numbers as ever).
  if (box.axisAligned()) return rayBox(box.bounds(), origin, dir, maxDistance, normal);
  const Quat inv = box.rotation.inverse();
  Vec3 localNormal;
  auto t = rayBox(Bounds{-box.halfExtents, box.halfExtents}, inv.rotate(origin - box.center), inv.rotate(dir),
                  maxDistance, normal ? &localNormal : nullptr);
  if (t && normal) *normal = *t == 0 && box.contains(origin) ? -dir : box.rotation.rotate(localNormal);
  return t;
}

// Whether a ray can meet a box whose bounds these are: the bounds, widened far beyond
// the rounding of the exact test, crossed ahead of the origin. A cheap first test for
// a turned box (its exact test works in the box's own frame); never false where the
// exact test hits.
namespace {
bool mayMeet(const Bounds& b, Vec3 origin, Vec3 dir) {
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
  float tMin = 0, tMax = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    const float room = 1e-3f + 1e-4f * (std::abs(lo[a]) + std::abs(hi[a]) + std::abs(o[a]));
    const float l = lo[a] - room, h = hi[a] + room;
    if (std::abs(d[a]) < 1e-12f) {
      if (o[a] < l || o[a] > h) return false;
      continue;
    }
    float t1 = (l - o[a]) / d[a], t2 = (h - o[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return false;
  }
  return true;
}
}  // namespace

// ---- the collision world -------------------------------------------------------------

struct RayGroup;

// A collider's collision object; lives while the collider is enabled on an active object.
struct PhysicsProxy {
  Collider* collider = nullptr;
  RayGroup* group = nullptr;  // its rays' group while joined
  size_t groupIndex = 0;      // in group->members
  OrientedBox box;
  Vec3 axes[3];               // box's rotated x, y and z, kept while in the contact phase
  Bounds bounds;              // box.bounds()
  Bounds fat;                 // what the contact phase holds: the box's bounds with room to move
  Rigidbody* body = nullptr;  // the rigid body above it, looked up once per contact pass
  uint64_t bodyPass = 0;
  Order order{};
  bool trigger = false;
  uint32_t layers = kDefaultLayer, reactsTo = kAllLayers;  // as joined
  btBroadphaseProxy* contact = nullptr;                    // in the contact phase, when it can touch anything
  uint64_t syncedAt = 0;                                   // the pose clock when its box was last taken
  std::pair<Vec3, Vec3> localShape;                        // the collider's then
  size_t index = 0;                                        // in Impl::proxies and Impl::watch
  size_t contactIndex = 0;                                 // in Impl::contactMembers while in the contact phase
};

// The colliders under one root object (a dragon's body, head and hit zones): the
// rays' broad phase holds the group, with the bounds of all its boxes padded, and a
// ray that meets those tests the members' boxes one by one. The padded bounds always
// hold every member's box (they grow as soon as one leaves them, and are shrunk to
// fit again when that happens).
struct RayGroup {
  const GameObject* root;  // its key in Impl::groups
  std::vector<PhysicsProxy*> members;
  btBroadphaseProxy* proxy = nullptr;
  Bounds fat;
  bool dirty = false;     // a member left `fat`: listed in Impl::dirtyGroups
  size_t dirtyIndex = 0;  // ... at this place
};

// Bullet's group and mask test, then the colliders' layers: each must sit in a
// layer the other reacts to. The contact phase's proxies carry the PhysicsProxy.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    const auto* pa = static_cast<const PhysicsProxy*>(a->m_clientObject);
    const auto* pb = static_cast<const PhysicsProxy*>(b->m_clientObject);
    return (pa->layers & pb->reactsTo) && (pb->layers & pa->reactsTo);
  }
};

// Two broad phases. The rays' one holds every collider, by root object (RayGroup): it
// never looks for pairs (deferred, and never asked), so a moving group costs a tree
// update and nothing more; no Bullet collision object or shape stands behind it, as
// the exact tests are ours. The contact phase, whose proxies carry the PhysicsProxy,
// holds only the colliders that can touch something: every trigger, and the solid
// colliders in a layer some trigger
// reacts to; its pairs are the candidate contacts.
struct PhysicsWorld::Impl {
  // The dispatcher is only what Bullet's broad phases take to clean pairs: no narrow
  // phase of Bullet's runs (the exact tests are ours), so its manifold and algorithm
  // pools stay small (Bullet's defaults reserve 4,096 of each, about 4 MB at start;
  // past a pool Bullet allocates from the heap).
  static btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return info;
  }
  btDefaultCollisionConfiguration config{smallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btDbvtBroadphase contactPhase;
  LayerFilter layerFilter;
  uint32_t triggerReach = 0;  // the layers any trigger joined so far reacts to (never shrinks)
  std::vector<std::unique_ptr<PhysicsProxy>> proxies;
  // Beside each proxy, its collider and the flags it joined with: the per-frame
  // check for changed flags reads these and the collider, not the proxy.
  struct Watch {
    Collider* collider;
    PhysicsProxy* proxy;
    uint32_t layers, reactsTo;
    bool trigger;
  };
  std::vector<Watch> watch;
  uint64_t watchedWrites = ~uint64_t{0};  // watchedFieldWrites() at the last look at the watch list
  std::vector<PhysicsProxy*> contactMembers;  // the proxies in the contact phase

  Impl() {
    broadphase.m_deferedcollide = true;
    contactPhase.getOverlappingPairCache()->setOverlapFilterCallback(&layerFilter);
  }

  static Bounds padded(const Bounds& b) {
    const Vec3 pad = Vec3::one() * kBroadphasePad;
    return {b.min - pad, b.max + pad};
  }

  // The trigger ground rules in Bullet's groups: a pair needs a trigger in it.
  static int groupOf(const PhysicsProxy& p) { return p.trigger ? kTriggerGroup : kSolidGroup; }
  static int maskOf(const PhysicsProxy& p) { return p.trigger ? kTriggerMask : kSolidMask; }

  void enterContactPhase(PhysicsProxy& p) {
    if (p.contact) return;
    axesOf(p.box.rotation, p.axes);
    p.contact = contactPhase.createProxy(bt(p.fat.min), bt(p.fat.max), BOX_SHAPE_PROXYTYPE, &p, groupOf(p), maskOf(p),
                                         &dispatcher);
    p.contactIndex = contactMembers.size();
    contactMembers.push_back(&p);
  }
  void leaveContactPhase(PhysicsProxy& p) {
    if (!p.contact) return;
    contactPhase.destroyProxy(p.contact, &dispatcher);
    p.contact = nullptr;
    const size_t i = p.contactIndex;
    std::swap(contactMembers[i], contactMembers.back());
    contactMembers[i]->contactIndex = i;
    contactMembers.pop_back();
  }
  void leave(PhysicsProxy& p) {
    leaveContactPhase(p);
    RayGroup* g = p.group;
    if (!g) return;
    p.group = nullptr;
    const size_t i = p.groupIndex;
    std::swap(g->members[i], g->members.back());
    g->members[i]->groupIndex = i;
    g->members.pop_back();
    if (!g->members.empty()) return;  // its bounds still hold the rest
    broadphase.destroyProxy(g->proxy, &dispatcher);
    // Its place in the dirty list is emptied, not erased: a scene's teardown removes
    // every group, and erasing each from the list moved the rest each time.
    if (g->dirty) dirtyGroups[g->dirtyIndex] = nullptr;
    groups.erase(g->root);
  }

  // The rays' groups by root object, and those a member left the bounds of since the
  // last ray sync.
  std::unordered_map<const GameObject*, std::unique_ptr<RayGroup>> groups;
  std::vector<RayGroup*> dirtyGroups;  // in the order they went dirty; null: left since

  // The group's bounds fitted to its members' boxes again, padded.
  void refit(RayGroup& g) {
    Bounds all = g.members.front()->bounds;
    for (const PhysicsProxy* m : g.members) {
      all.min = {std::min(all.min.x, m->bounds.min.x), std::min(all.min.y, m->bounds.min.y),
                 std::min(all.min.z, m->bounds.min.z)};
      all.max = {std::max(all.max.x, m->bounds.max.x), std::max(all.max.y, m->bounds.max.y),
                 std::max(all.max.z, m->bounds.max.z)};
    }
    g.fat = padded(all);
    broadphase.setAabb(g.proxy, bt(g.fat.min), bt(g.fat.max), &dispatcher);
    // Off the dirty list too (a joining member refits at once): a group refitted here
    // and then left by all its members must not stay listed after it is gone.
    if (g.dirty) dirtyGroups[g.dirtyIndex] = nullptr;
    g.dirty = false;
  }
  void refitDirtyGroups() {
    for (RayGroup* g : dirtyGroups)
      if (g) refit(*g);
    dirtyGroups.clear();
  }
  static bool holds(const Bounds& outer, const Bounds& b) {
    return b.min.x >= outer.min.x && b.min.y >= outer.min.y && b.min.z >= outer.min.z && b.max.x <= outer.max.x &&
           b.max.y <= outer.max.y && b.max.z <= outer.max.z;
  }

  // The ground: the scene World's terrain, walked cell by cell by rays.
  std::shared_ptr<const Terrain> terrain;
  std::shared_ptr<const GroundWalk> ground;              // terrain's walk
  std::vector<std::shared_ptr<const GroundWalk>> walks;  // the lands' walks met so far
  float groundMinY = 0, groundMaxY = 0;
  // The ground height under the spots bodies rest on: a body lying still asks for the
  // same spot step after step. Keyed by the spot's exact coordinates (the answer is a
  // function of them and the terrain), emptied when the terrain changes.
  struct GroundSpot {
    uint32_t x = 0, z = 0;
    float ground = 0;
    bool known = false;
  };
  std::array<GroundSpot, 64> spots{};

  size_t touching = 0;  // pairs touching after the last pass
  size_t pairTests = 0;
  size_t boxesTaken = 0;     // by the last sync
  uint64_t contactPass = 1;  // 0 marks a pair never seen touching

  Rigidbody* bodyOf(PhysicsProxy& p) {
    if (p.bodyPass != contactPass) {
      p.body = p.collider->gameObject().getComponentInParent<Rigidbody>();
      p.bodyPass = contactPass;
    }
    return p.body;
  }

  ~Impl() {
    for (auto& p : proxies) leave(*p);
  }

  void place(PhysicsProxy& p, const OrientedBox& box) {
    const Bounds b = box.bounds();
    p.box = box;
    if (p.contact) axesOf(box.rotation, p.axes);  // for the contact tests only
    p.bounds = b;
    // Our own bounds rather than the shape's, padded so that a walking or
    // flying dragon stays inside them for several frames: the broad phase is
    // touched only when a box leaves them (the exact tests need no padding).
    if (!p.group) return;  // joining: its bounds are set next
    if (!holds(p.fat, b)) {
      p.fat = padded(b);
      if (p.contact) contactPhase.setAabb(p.contact, bt(p.fat.min), bt(p.fat.max), &dispatcher);
    }
    if (!p.group->dirty && !holds(p.group->fat, b)) {
      p.group->dirty = true;
      p.group->dirtyIndex = dirtyGroups.size();
      dirtyGroups.push_back(p.group);
    }
  }

  void join(PhysicsProxy& p) {
    p.trigger = p.collider->isTrigger;
    p.layers = p.collider->layers;
    p.reactsTo = p.collider->reactsTo;
    if (p.index < watch.size()) watch[p.index] = {p.collider, &p, p.layers, p.reactsTo, p.trigger};
    p.syncedAt = p.collider->transform().poseClock();
    p.localShape = p.collider->localShape();
    place(p, p.collider->worldBox());
    p.fat = padded(p.bounds);
    const GameObject* root = &p.collider->gameObject();
    while (root->parent()) root = root->parent();
    auto& g = groups[root];
    if (!g) {
      g = std::make_unique<RayGroup>();
      g->root = root;
      g->fat = p.fat;
      g->proxy = broadphase.createProxy(bt(g->fat.min), bt(g->fat.max), BOX_SHAPE_PROXYTYPE, g.get(), kSolidGroup,
                                        kSolidMask, &dispatcher);
    }
    p.group = g.get();
    p.groupIndex = g->members.size();
    g->members.push_back(&p);
    // Seen by the very next ray, also inside a query batch.
    if (!holds(g->fat, p.bounds)) refit(*g);
    if (p.trigger) {
      if (p.reactsTo & ~triggerReach) {
        // Solid colliders of the layers it newly reaches can now touch something.
        triggerReach |= p.reactsTo;
        for (auto& q : proxies)
          if (!q->trigger && (q->layers & triggerReach)) enterContactPhase(*q);
      }
      enterContactPhase(p);
    } else if (p.layers & triggerReach) {
      enterContactPhase(p);
    }
  }

  // The scene World's terrain (none without a World); called every step, so the
  // terrain's handle is only copied when it changed.
  void setTerrain(const World* w) {
    const Terrain* now = w ? w->terrain.get() : nullptr;
    if (now == terrain.get()) return;
    terrain = w ? w->terrain : nullptr;
    ground.reset();
    spots = {};
    if (!terrain) return;
    const TerrainBounds b = terrain->bounds();
    groundMinY = b.minY;
    groundMaxY = b.maxY;
    // The lands come back level after level: their walks are kept (a handful at most).
    for (auto& w : walks)
      if (w->terrain() == terrain) ground = w;
    if (!ground) {
      if (walks.size() >= 4) walks.erase(walks.begin());
      ground = walks.emplace_back(std::make_shared<const GroundWalk>(terrain));
    }
  }

  // The terrain's height at (x, z), which must be on it, as a ray straight down finds
  // it: its triangles, or the bilinear surface where the ray finds none. (The floor
  // cannot answer on the terrain, so the spot's answer does not depend on floorY.)
  float groundUnder(float x, float z, float floorY) {
    const uint32_t bx = std::bit_cast<uint32_t>(x), bz = std::bit_cast<uint32_t>(z);
    GroundSpot& spot = spots[((bx * 2654435761u) ^ (bz * 2246822519u)) >> 26];
    if (spot.known && spot.x == bx && spot.z == bz) return spot.ground;
    float y;
    const Vec3 from{x, groundMaxY + 1, z};
    if (auto hit = rayGround(from, {0, -1, 0}, groundMaxY - groundMinY + 2, floorY))
      y = hit->point.y;
    else
      y = terrain->heightAt(x, z);
    spot = {bx, bz, y, true};
    return y;
  }

  // Nearest hit of the ray with the ground within maxDistance (finite).
  std::optional<RaycastHit> rayGround(Vec3 origin, Vec3 dir, float maxDistance, float floorY) const {
    if (!(maxDistance >= 0)) return std::nullopt;
    const auto onTerrain = [&](float x, float z) { return terrain && terrain->contains(x, z); };
    const float under = onTerrain(origin.x, origin.z) ? terrain->heightAt(origin.x, origin.z) : floorY;
    if (origin.y <= under) return RaycastHit{origin, {0, 1, 0}, 0, nullptr};
    std::optional<RaycastHit> best;
    if (ground) {
      // Clip the ray to the field's height range: the walk's fraction is relative
      // to the segment, so a short one keeps it precise.
      float t0 = 0, t1 = maxDistance;
      if (std::abs(dir.y) > 1e-12f) {
        float ta = (groundMaxY + 1 - origin.y) / dir.y, tb = (groundMinY - 1 - origin.y) / dir.y;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
      } else if (origin.y > groundMaxY + 1 || origin.y < groundMinY - 1) {
        t1 = -1;
      }
      const TerrainBounds b = terrain->bounds();
      for (int axis : {0, 2}) {  // and to its x/z extent
        const float o = axis == 0 ? origin.x : origin.z, d = axis == 0 ? dir.x : dir.z;
        const float lo = axis == 0 ? b.minX : b.minZ, hi = axis == 0 ? b.maxX : b.maxZ;
        if (std::abs(d) < 1e-12f) {
          if (o < lo || o > hi) t1 = -1;
          continue;
        }
        float ta = (lo - o) / d, tb = (hi - o) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
      }
      if (t0 <= t1) {
        if (auto hit = ground->cast(origin + dir * t0, origin + dir * t1)) {
          const float t = t0 + (t1 - t0) * hit->fraction;
          Vec3 n = hit->normal.normalized();
          if (dot(n, dir) > 0) n = -n;  // hit from below: the face seen
          best = RaycastHit{origin + dir * t, n, t, nullptr};
        }
      }
    }
    // The floor: everywhere without a terrain, around it with one.
    if (dir.y < 0) {
      const float t = (floorY - origin.y) / dir.y;
      const Vec3 p = origin + dir * t;
      if (t >= 0 && t <= maxDistance && !onTerrain(p.x, p.z) && (!best || t < best->distance))
        best = RaycastHit{p, {0, 1, 0}, t, nullptr};
    }
    return best;
  }

  // How far a ray must reach to leave everything in the broad phase.
  float reach(Vec3 origin) const {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float far = 0;
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner{(i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z()};
      far = std::max(far, distance(origin, corner));
    }
    return far + 1;
  }

  // Every box the ray enters within maxDistance, in no particular order.
  template <class F>
  void rayBoxes(Vec3 origin, Vec3 dir, float maxDistance, bool hitTriggers, F&& onHit) {
    if (proxies.empty()) return;
    struct Boxes : btBroadphaseRayCallback {
      Vec3 origin, dir;
      float limit;
      bool triggers;
      F* onHit;
      // The exact tests run here, for every box of a group whose padded bounds the ray meets.
      bool process(const btBroadphaseProxy* proxy) override {
        for (PhysicsProxy* p : static_cast<RayGroup*>(proxy->m_clientObject)->members) {
          if (p->trigger && !triggers) continue;
          if (!p->box.axisAligned() && !mayMeet(p->bounds, origin, dir)) continue;
          Vec3 normal;
          if (auto t = rayBox(p->box, origin, dir, limit, &normal)) (*onHit)(*p, *t, normal);
        }
        return true;
      }
    } cb;
    cb.origin = origin;
    cb.dir = dir;
    cb.limit = maxDistance;
    cb.triggers = hitTriggers;
    cb.onHit = &onHit;
    const float length = std::min(maxDistance, reach(origin));
    // The tree walk's ray as Bullet's collision world sets it up.
    const btVector3 from = bt(origin), to = bt(origin + dir * length);
    btVector3 unit = to - from;
    unit.normalize();
    for (int i = 0; i < 3; ++i) {
      cb.m_rayDirectionInverse[i] = unit[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / unit[i];
      cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    cb.m_lambda_max = unit.dot(to - from);
    broadphase.rayTest(from, to, cb);
  }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() {
  for (auto& p : impl_->proxies) p->collider->proxy_ = nullptr;
}

size_t PhysicsWorld::contacts() const { return impl_->touching; }
size_t PhysicsWorld::colliders() const { return impl_->proxies.size(); }
size_t PhysicsWorld::boxesTaken() const { return impl_->boxesTaken; }
size_t PhysicsWorld::pairTests() const { return impl_->pairTests; }

void PhysicsWorld::add(Collider& c) {
  if (c.proxy_) return;
  auto p = std::make_unique<PhysicsProxy>();
  p->collider = &c;
  p->order = orderOf(c);
  p->index = impl_->proxies.size();
  c.proxy_ = p.get();
  impl_->watch.push_back({&c, p.get(), 0, 0, false});
  impl_->join(*p);
  impl_->proxies.push_back(std::move(p));
}

void PhysicsWorld::remove(Collider& c) {
  PhysicsProxy* p = c.proxy_;
  if (!p) return;
  c.proxy_ = nullptr;
  impl_->leave(*p);
  auto& all = impl_->proxies;
  const size_t i = p->index;
  std::swap(all[i], all.back());
  std::swap(impl_->watch[i], impl_->watch.back());
  all[i]->index = i;
  all.pop_back();
  impl_->watch.pop_back();
}

void PhysicsWorld::sync(bool forRays) {
  World* w = World::find(engine_);
  Impl& im = *impl_;
  im.setTerrain(w);
  // A collider's trigger and layer fields are looked at again only after some
  // such field was written anywhere (see WatchedField): most frames none was.
  if (const uint64_t writes = watchedFieldWrites(); writes != im.watchedWrites) {
    im.watchedWrites = writes;
    for (auto& v : im.watch) {
      const Collider& c = *v.collider;
      if (v.trigger != c.isTrigger || v.layers != c.layers || v.reactsTo != c.reactsTo) {
        im.leave(*v.proxy);
        im.join(*v.proxy);
      }
    }
  }
  // A collider that can touch nothing matters to rays only: the contact pass
  // leaves its box to the next ray query.
  const uint64_t now = engine_.poseClock();
  im.boxesTaken = 0;
  auto retake = [&](PhysicsProxy& p) {
    const Collider& c = *p.collider;
    // Still colliders (no pose or shape field written since) keep their box.
    auto shape = c.localShape();
    if (!c.transform().changedSince(p.syncedAt) && shape == p.localShape) return;
    p.syncedAt = now;
    p.localShape = shape;
    ++im.boxesTaken;
    const OrientedBox box = c.worldBox();
    if (!(box.center == p.box.center) || !(box.rotation == p.box.rotation) || !(box.halfExtents == p.box.halfExtents))
      im.place(p, box);
  };
  if (forRays) {
    for (auto& p : im.proxies) retake(*p);
    im.refitDirtyGroups();
  } else {
    for (PhysicsProxy* p : im.contactMembers) retake(*p);
  }
}

void PhysicsWorld::syncForQuery() {
  if (batchDepth_ > 0 && batchSynced_) return;
  sync(true);
  batchSynced_ = batchDepth_ > 0;
}

RayQueryBatch::RayQueryBatch(Engine& engine) : world_(PhysicsWorld::of(engine)) { ++world_.batchDepth_; }
RayQueryBatch::~RayQueryBatch() {
  if (--world_.batchDepth_ == 0) world_.batchSynced_ = false;
}

// ---- rays -----------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 dir, const RayQuery& query) {
  if (dir.lengthSquared() == 0 || !(query.maxDistance >= 0)) return std::nullopt;
  syncForQuery();
  if (query.hitGround && query.groundOnlyInFrontOfColliders) {
    RayQuery boxes = query;
    boxes.hitGround = false;
    auto box = raycast(origin, dir, boxes);
    if (!box) return box;
    // The ground in front of it, or at its distance (a box exactly at the ground is
    // in front of it, as below).
    auto ground = impl_->rayGround(origin, dir, box->distance, floorY);
    return ground && ground->distance < box->distance ? ground : box;
  }
  std::optional<RaycastHit> best;
  Order bestOrder{};
  float limit = query.maxDistance;
  if (query.hitGround) {
    const float reachGround = std::isfinite(limit) ? limit : std::max(impl_->reach(origin), 20000.0f);
    best = impl_->rayGround(origin, dir, reachGround, floorY);
    if (best) limit = best->distance;
  }
  bool boxHit = false;
  impl_->rayBoxes(origin, dir, limit, query.hitTriggers, [&](PhysicsProxy& p, float t, Vec3 normal) {
    // The ground ends the ray: a box exactly at it is still in front of it.
    if (best && (t > best->distance || (boxHit && t == best->distance && !(p.order < bestOrder)))) return;
    best = RaycastHit{origin + dir * t, normal, t, p.collider};
    bestOrder = p.order;
    boxHit = true;
  });
  return best;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 dir, const RayQuery& query) {
  std::vector<RaycastHit> hits;
  if (dir.lengthSquared() == 0 || !(query.maxDistance >= 0)) return hits;
  syncForQuery();
  float limit = query.maxDistance;
  std::optional<RaycastHit> ground;
  if (query.hitGround && query.groundOnlyInFrontOfColliders) {
    RayQuery boxes = query;
    boxes.hitGround = false;
    hits = raycastAll(origin, dir, boxes);
    if (hits.empty()) return hits;
    ground = impl_->rayGround(origin, dir, hits.back().distance, floorY);
    if (ground) {
      // Boxes beyond the ground are hidden; one exactly at it is in front of it.
      std::erase_if(hits, [&](const RaycastHit& h) { return h.distance > ground->distance; });
      hits.push_back(*ground);
    }
    return hits;
  }
  if (query.hitGround) {
    const float reachGround = std::isfinite(limit) ? limit : std::max(impl_->reach(origin), 20000.0f);
    ground = impl_->rayGround(origin, dir, reachGround, floorY);
    if (ground) limit = ground->distance;
  }
  std::vector<std::pair<Order, RaycastHit>> found;
  impl_->rayBoxes(origin, dir, limit, query.hitTriggers, [&](PhysicsProxy& p, float t, Vec3 normal) {
    found.push_back({p.order, RaycastHit{origin + dir * t, normal, t, p.collider}});
  });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second.distance != b.second.distance ? a.second.distance < b.second.distance : a.first < b.first;
  });
  hits.reserve(found.size() + 1);
  for (auto& f : found) hits.push_back(f.second);
  if (ground) hits.push_back(*ground);
  return hits;
}

std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
  RayQuery q;
  q.maxDistance = maxDistance;
  q.hitTriggers = hitTriggers;
  return PhysicsWorld::of(engine).raycast(origin, direction.normalized(), q);
}

std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query) {
  return PhysicsWorld::of(engine).raycast(origin, direction.normalized(), query);
}

std::vector<RaycastHit> raycastAll(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query) {
  return PhysicsWorld::of(engine).raycastAll(origin, direction.normalized(), query);
}

// ---- the world ------------------------------------------------------------------

PhysicsWorld* PhysicsWorld::find(Engine& engine) {
  auto& worlds = registry();
  auto it = worlds.find(&engine);
  if (it == worlds.end()) return nullptr;
  return it->second.lock().get();
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  if (auto* w = find(engine)) return *w;
  auto& worlds = registry();
  std::erase_if(worlds, [](const auto& kv) { return kv.second.expired(); });
  auto world = std::make_shared<PhysicsWorld>(engine);
  worlds[&engine] = world;
  engine.addPhysicsStep([world](float dt) { world->step(dt); }, /*forTheRun=*/true);
  return *world;
}

float PhysicsWorld::groundHeight(float x, float z) const {
  if (World* w = World::find(engine_)) return w->groundHeight(x, z);
  return floorY;
}

void PhysicsWorld::step(float dt) {
  if (World* w = World::find(engine_)) w->stepAgents(dt);
  moveBodies(dt);
  findContacts();
}

void PhysicsWorld::moveBodies(float dt) {
  World* world = nullptr;
  bool worldLooked = false;
  for (Rigidbody* body : engine_.findObjectsOfType<Rigidbody>()) {
    if (body->isKinematic) {
      body->grounded_ = false;
      continue;
    }
    if (!worldLooked) {
      world = World::find(engine_);
      impl_->setTerrain(world);
      worldLooked = true;
    }
    if (body->useGravity) body->velocity += gravity * dt;
    Transform& t = body->transform();
    Vec3 p = t.position() + body->velocity * dt;
    t.setPosition(p);
    // The body's lowest point: its solid box when it has one, else its origin.
    float bottom = p.y;
    if (auto* box = body->gameObject().findComponent<BoxCollider>(
            [](const BoxCollider& b) { return b.enabled() && !b.isTrigger; }))
      bottom = box->worldBounds().min.y;
    // The ground a shot would strike there: the terrain's triangles (their bilinear
    // height where the ray finds none), the floor around them.
    float ground = floorY;
    if (impl_->terrain && impl_->terrain->contains(p.x, p.z)) ground = impl_->groundUnder(p.x, p.z, floorY);
    body->grounded_ = bottom <= ground + 1e-4f && body->velocity.y <= 0;
    if (bottom < ground) {
      p.y += ground - bottom;
      t.setPosition(p);
    }
    if (body->grounded_) body->velocity = {};  // no bounce, no slide: it rests
  }
}

void PhysicsWorld::findContacts() {
  sync(false);
  Impl& w = *impl_;
  w.contactPhase.calculateOverlappingPairs(&w.dispatcher);
  btOverlappingPairCache* cache = w.contactPhase.getOverlappingPairCache();
  const int n = cache->getNumOverlappingPairs();
  btBroadphasePair* pairs = n > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
  size_t touchingNow = 0;
  struct Entered {
    Order first, second;
    Collider *a, *b;
  };
  std::vector<Entered> entered;
  w.pairTests = 0;
  ++w.contactPass;
  for (int i = 0; i < n; ++i) {
    auto* pa = static_cast<PhysicsProxy*>(pairs[i].m_pProxy0->m_clientObject);
    auto* pb = static_cast<PhysicsProxy*>(pairs[i].m_pProxy1->m_clientObject);
    Collider* a = pa->collider;
    Collider* b = pb->collider;
    if (&a->gameObject() == &b->gameObject()) continue;
    // Parts of one body never touch: ruled out before the exact test (a
    // dragon's body, head and zones share their padded bounds every frame).
    Rigidbody* ra = w.bodyOf(*pa);
    if (ra && ra == w.bodyOf(*pb)) continue;
    ++w.pairTests;
    if (!pa->bounds.overlaps(pb->bounds)) continue;
    if (!(pa->box.axisAligned() && pb->box.axisAligned()) &&
        !separatingAxesOverlap(pa->box, pa->axes, pb->box, pb->axes))
      continue;
    // The pair remembers the last pass it touched in: a pair that left the
    // cache (its padded bounds parted, or a collider left) starts afresh.
    const bool wasTouching = pairs[i].m_internalTmpValue == static_cast<int>(w.contactPass - 1);
    pairs[i].m_internalTmpValue = static_cast<int>(w.contactPass);
    ++touchingNow;
    if (!wasTouching) {
      if (pb->order < pa->order) {
        std::swap(a, b);
        std::swap(pa, pb);
      }
      entered.push_back({pa->order, pb->order, a, b});
    }
  }
  w.touching = touchingNow;
  std::sort(entered.begin(), entered.end(), [](const Entered& x, const Entered& y) {
    return x.first == y.first ? x.second < y.second : x.first < y.first;
  });
  // Hooks run after the sweep, so what they change (a collider disabled, an
  // object moved) is seen at the next physics step.
  auto tell = [](Collider& self, Collider& other) {
    const auto components = self.gameObject().components();  // a hook may add components
    for (auto& comp : components)
      if (comp->isActiveAndEnabled()) comp->onTriggerEnter(other);
  };
  for (auto& e : entered) {
    // A hook may have destroyed the other one.
    if (e.a->isDestroyed() || e.b->isDestroyed()) continue;
    tell(*e.a, *e.b);
    tell(*e.b, *e.a);
  }
}

}  // namespace engine
