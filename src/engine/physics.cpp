#include "engine/physics.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <vector>

#include "engine/engine.hpp"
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
}  // namespace

// ---- boxes --------------------------------------------------------------------

bool Bounds::overlaps(const Bounds& o) const {
  return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
         o.min.z < max.z;
}

bool Bounds::contains(Vec3 p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

Collider::Collider() : id_(nextColliderId++) {}
Collider::Collider(const Collider& other) : Behaviour<Collider>(other), isTrigger(other.isTrigger), id_(nextColliderId++) {}

void Collider::awake() { PhysicsWorld::of(engine()); }
void Rigidbody::awake() { PhysicsWorld::of(engine()); }

Bounds BoxCollider::worldBounds() const {
  const Vec3 c = transform().transformPoint(center);
  const Vec3 s = scale(size, transform().lossyScale());
  const Vec3 half{std::abs(s.x) * 0.5f, std::abs(s.y) * 0.5f, std::abs(s.z) * 0.5f};
  return {c - half, c + half};
}

// ---- rays -----------------------------------------------------------------------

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

std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
  const Vec3 dir = direction.normalized();
  if (dir.lengthSquared() == 0 || !(maxDistance >= 0)) return std::nullopt;
  std::optional<RaycastHit> best;
  for (Collider* c : engine.findObjectsOfType<Collider>()) {
    if (c->isTrigger && !hitTriggers) continue;
    Vec3 normal;
    const float limit = best ? best->distance : maxDistance;
    auto t = rayBox(c->worldBounds(), origin, dir, limit, &normal);
    if (!t || (best && *t >= best->distance)) continue;  // ties: the earlier collider wins
    best = RaycastHit{origin + dir * *t, normal, *t, c};
  }
  return best;
}

namespace {

// First point where the ray meets the ground within maxDistance: marched in
// steps, then refined by bisection.
std::optional<RaycastHit> rayGround(Engine& engine, Vec3 origin, Vec3 dir, float maxDistance) {
  PhysicsWorld* world = PhysicsWorld::find(engine);
  auto height = [&](Vec3 p) { return world ? world->groundHeight(p.x, p.z) : 0.0f; };
  const float limit = std::isfinite(maxDistance) ? maxDistance : 20000.0f;
  const float step = 1.0f;
  float prevT = 0;
  if (origin.y <= height(origin)) return RaycastHit{origin, {0, 1, 0}, 0, nullptr};
  for (float t = step;; t += step) {
    const float tt = std::min(t, limit);
    const Vec3 p = origin + dir * tt;
    if (p.y <= height(p)) {
      float lo = prevT, hi = tt;
      for (int i = 0; i < 20; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const Vec3 m = origin + dir * mid;
        (m.y <= height(m) ? hi : lo) = mid;
      }
      const Vec3 at = origin + dir * hi;
      const float e = 0.5f;
      const Vec3 n = Vec3{height({at.x - e, 0, at.z}) - height({at.x + e, 0, at.z}), 2 * e,
                          height({at.x, 0, at.z - e}) - height({at.x, 0, at.z + e})}
                         .normalized();
      return RaycastHit{at, n, hi, nullptr};
    }
    prevT = tt;
    if (tt >= limit) return std::nullopt;
  }
}

}  // namespace

std::optional<RaycastHit> raycast(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query) {
  auto hit = raycast(engine, origin, direction, query.maxDistance, query.hitTriggers);
  if (!query.hitGround) return hit;
  const Vec3 dir = direction.normalized();
  if (dir.lengthSquared() == 0 || !(query.maxDistance >= 0)) return std::nullopt;
  auto ground = rayGround(engine, origin, dir, hit ? hit->distance : query.maxDistance);
  if (ground && (!hit || ground->distance < hit->distance)) return ground;
  return hit;
}

std::vector<RaycastHit> raycastAll(Engine& engine, Vec3 origin, Vec3 direction, const RayQuery& query) {
  std::vector<RaycastHit> hits;
  const Vec3 dir = direction.normalized();
  if (dir.lengthSquared() == 0 || !(query.maxDistance >= 0)) return hits;
  float limit = query.maxDistance;
  std::optional<RaycastHit> ground;
  if (query.hitGround) {
    ground = rayGround(engine, origin, dir, limit);
    if (ground) limit = ground->distance;
  }
  for (Collider* c : engine.findObjectsOfType<Collider>()) {
    if (c->isTrigger && !query.hitTriggers) continue;
    Vec3 normal;
    auto t = rayBox(c->worldBounds(), origin, dir, limit, &normal);
    if (t) hits.push_back(RaycastHit{origin + dir * *t, normal, *t, c});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  if (ground) hits.push_back(*ground);
  return hits;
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
  for (Rigidbody* body : engine_.findObjectsOfType<Rigidbody>()) {
    if (body->isKinematic) {
      body->grounded_ = false;
      continue;
    }
    if (body->useGravity) body->velocity += gravity * dt;
    Transform& t = body->transform();
    Vec3 p = t.position() + body->velocity * dt;
    t.setPosition(p);
    // The body's lowest point: its solid box when it has one, else its origin.
    float bottom = p.y;
    for (auto* box : body->gameObject().getComponents<BoxCollider>())
      if (box->enabled() && !box->isTrigger) {
        bottom = box->worldBounds().min.y;
        break;
      }
    const float ground = groundHeight(p.x, p.z);
    body->grounded_ = bottom <= ground + 1e-4f && body->velocity.y <= 0;
    if (bottom < ground) {
      p.y += ground - bottom;
      t.setPosition(p);
    }
    if (body->grounded_) body->velocity = {};  // no bounce, no slide: it rests
  }
}

void PhysicsWorld::findContacts() {
  const std::vector<Collider*> all = engine_.findObjectsOfType<Collider>();
  std::vector<Bounds> boxes;
  std::vector<Rigidbody*> bodies;
  boxes.reserve(all.size());
  for (auto* c : all) {
    boxes.push_back(c->worldBounds());
    bodies.push_back(c->gameObject().getComponentInParent<Rigidbody>());
  }
  std::set<std::pair<uint64_t, uint64_t>> now;
  std::vector<std::pair<Collider*, Collider*>> entered;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      Collider* a = all[i];
      Collider* b = all[j];
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->gameObject() == &b->gameObject()) continue;
      if (bodies[i] && bodies[i] == bodies[j]) continue;
      if (!boxes[i].overlaps(boxes[j])) continue;
      // Copied out at once: std::minmax returns references to its arguments.
      const std::pair<uint64_t, uint64_t> key = std::minmax(a->id(), b->id());
      now.insert(key);
      if (!touching_.count(key)) entered.emplace_back(a, b);
    }
  touching_ = std::move(now);
  // Hooks run after the sweep, so what they change (a collider disabled, an
  // object moved) is seen at the next physics step.
  auto tell = [](Collider& self, Collider& other) {
    const auto components = self.gameObject().components();  // a hook may add components
    for (auto& comp : components)
      if (comp->isActiveAndEnabled()) comp->onTriggerEnter(other);
  };
  for (auto& [a, b] : entered) {
    tell(*a, *b);
    tell(*b, *a);
  }
}

}  // namespace engine
