// Physics: trigger contacts, ray casts and falling bodies, stepped with the
// manual clock (1/60 s) so every contact and landing is asserted to the frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/terrain.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

using Lines = std::vector<std::string>;

// Writes "frame:self<-other" for each trigger entry it receives.
class TriggerLog : public Behaviour<TriggerLog> {
 public:
  std::shared_ptr<Lines> out;
  void onTriggerEnter(Collider& other) override {
    out->push_back(std::to_string(engine().frame()) + ":" + name() + "<-" + other.name());
  }
};

BoxCollider* addBox(GameObject* o, Vec3 size, bool trigger) {
  return o->addComponentWith<BoxCollider>([&](BoxCollider& b) {
    b.size = size;
    b.isTrigger = trigger;
  });
}

struct Pair {
  Engine e;
  std::shared_ptr<Lines> log = std::make_shared<Lines>();
  GameObject* zone = nullptr;
  GameObject* body = nullptr;
  BoxCollider* zoneBox = nullptr;
  BoxCollider* bodyBox = nullptr;
  Pair() {
    zone = e.createObject("zone");
    body = e.createObject("body");
    body->transform().localPosition = {10, 0, 0};
    zoneBox = addBox(zone, {2, 2, 2}, true);
    bodyBox = addBox(body, {2, 2, 2}, false);
    for (auto* o : {zone, body}) o->addComponentWith<TriggerLog>([&](TriggerLog& t) { t.out = log; });
  }
};

// The first test doubles as the tutorial: a trigger zone and a body; the
// body walks in, stays, walks out and in again.
TEST(Triggers, EnterFiresOncePerNewOverlapOnBothSides) {
  Pair p;
  p.e.step();
  EXPECT_TRUE(p.log->empty());
  p.body->transform().localPosition = {1.5f, 0, 0};  // overlapping by half a unit
  p.e.step();                                        // frame 2 sees it
  EXPECT_EQ(*p.log, (Lines{"2:zone<-body", "2:body<-zone"}));
  p.e.runFrames(30);
  EXPECT_EQ(p.log->size(), 2u) << "a lasting overlap is one contact";
  p.body->transform().localPosition = {2.0f, 0, 0};  // faces touching: separated
  p.e.step();
  p.body->transform().localPosition = {0, 0, 0};
  p.e.step();
  EXPECT_EQ(p.log->size(), 4u);
  EXPECT_EQ((*p.log)[2], "34:zone<-body");
}

TEST(Triggers, DisablingAColliderEndsTheContactAndReenablingStartsANewOne) {
  struct Case {
    const char* what;
    void (*off)(Pair&);
    void (*on)(Pair&);
  };
  const Case cases[] = {
      {"collider disabled", [](Pair& p) { p.zoneBox->setEnabled(false); },
       [](Pair& p) { p.zoneBox->setEnabled(true); }},
      {"object deactivated", [](Pair& p) { p.body->setActive(false); }, [](Pair& p) { p.body->setActive(true); }},
  };
  for (const Case& c : cases) {
    Pair p;
    p.body->transform().localPosition = {1, 0, 0};
    p.e.step();
    ASSERT_EQ(p.log->size(), 2u) << c.what;
    c.off(p);
    p.e.runFrames(5);
    EXPECT_EQ(p.log->size(), 2u) << c.what;
    c.on(p);
    p.e.step();
    EXPECT_EQ(p.log->size(), 4u) << c.what << ": an overlap after re-arming is a new contact";
  }
}

TEST(Triggers, OnlyTouchesWithATriggerBetweenSeparateBodiesCount) {
  Engine e;
  auto log = std::make_shared<Lines>();
  auto* a = e.createObject("a");
  auto* b = e.createObject("b");
  addBox(a, {2, 2, 2}, false);
  addBox(b, {2, 2, 2}, false);  // two solid boxes: no trigger contact
  auto* dragon = e.createObject("dragon");
  dragon->addComponent<Rigidbody>()->isKinematic = true;
  auto* head = e.createObject("head", dragon);
  auto* zone = e.createObject("zone", dragon);
  head->transform().localPosition = {100, 0, 0};
  zone->transform().localPosition = {100, 0, 0};
  addBox(head, {2, 2, 2}, false);
  addBox(zone, {4, 4, 4}, true);  // overlaps its own body's head: not a contact
  for (auto* o : {a, b, head, zone}) o->addComponentWith<TriggerLog>([&](TriggerLog& t) { t.out = log; });
  e.runFrames(3);
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(PhysicsWorld::of(e).contacts(), 0u);
}

// Layers: a zone that reacts to one layer touches only colliders sitting in
// it (and reacting to the zone's); a layer changed in play counts from the next
// step, and a trigger that comes to react to the default layer makes the solid
// boxes already there touchable.
TEST(Triggers, CollidersTouchOnlyTheLayersTheyReactTo) {
  constexpr uint32_t kZones = 1u << 1, kRegion = 1u << 2;
  Engine e;
  auto log = std::make_shared<Lines>();
  auto make = [&](const char* name, float x, bool trigger, uint32_t layers, uint32_t reactsTo) {
    auto* o = e.createObject(name);
    o->transform().localPosition = {x, 0, 0};
    auto* box = addBox(o, {4, 4, 4}, trigger);
    box->layers = layers;
    box->reactsTo = reactsTo;
    o->addComponentWith<TriggerLog>([&](TriggerLog& t) { t.out = log; });
    return box;
  };
  make("zone", 0, true, kZones, kRegion);
  make("otherZone", 1, true, kZones, kRegion);        // zones ignore each other
  make("body", 2, false, kDefaultLayer, kAllLayers);  // the zone does not react to it
  auto* region = make("region", -2, true, kRegion, kZones);
  auto* deaf = make("deaf", 20, true, kRegion, 0);  // reacts to nothing
  e.step();
  EXPECT_EQ(*log, (Lines{"1:zone<-region", "1:region<-zone", "1:otherZone<-region", "1:region<-otherZone"}));
  EXPECT_EQ(PhysicsWorld::of(e).pairTests(), 2u) << "no pair outside the layers reaches the exact test";

  log->clear();
  region->reactsTo = kDefaultLayer;  // the region now reacts to the body instead of the zones
  region->transform().localPosition = {3, 0, 0};
  deaf->transform().localPosition = {0, 0, 0};
  e.step();
  EXPECT_EQ(*log, (Lines{"2:body<-region", "2:region<-body"}));

  log->clear();
  make("late", 22, false, kDefaultLayer, kAllLayers);  // a solid box beside the deaf zone's old place
  auto* catcher = make("catcher", 40, true, kDefaultLayer, kAllLayers);
  e.step();
  EXPECT_TRUE(log->empty());
  catcher->transform().localPosition = {22, 0, 0};
  e.step();
  EXPECT_EQ(*log, (Lines{"4:late<-catcher", "4:catcher<-late"}));
}

TEST(Triggers, WorldBoxesFollowPositionRotationAndLossyScale) {
  Engine e;
  auto* parent = e.createObject("parent");
  parent->transform().localScale = {2, 2, 2};
  parent->transform().localPosition = {10, 0, 0};
  auto* child = e.createObject("child", parent);
  child->transform().localPosition = {1, 0, 0};
  child->transform().localRotation = Quat::angleAxis(45, Vec3::up());
  auto* box = child->addComponentWith<BoxCollider>([](BoxCollider& b) {
    b.size = {1, 2, 3};
    b.center = {0, 1, 0};
  });
  const OrientedBox w = box->worldBox();
  // Centre: parent (10,0,0) + 2 × ((1,0,0) + rotated (0,1,0)) = (12, 2, 0); extent 2 × size along the turned axes.
  EXPECT_NEAR(w.center.x, 12, 1e-5);
  EXPECT_NEAR(w.center.y, 2, 1e-5);
  EXPECT_NEAR(w.center.z, 0, 1e-5);
  EXPECT_NEAR(w.halfExtents.x, 1, 1e-5);
  EXPECT_NEAR(w.halfExtents.y, 2, 1e-5);
  EXPECT_NEAR(w.halfExtents.z, 3, 1e-5);
  EXPECT_EQ(w.rotation, child->transform().rotation());
  // The axis-aligned bounds enclose the turned box: x and z reach (1 + 3) × cos 45°.
  const Bounds b = box->worldBounds();
  EXPECT_NEAR(b.size().x, 4 * std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(b.size().y, 4, 1e-5);
  EXPECT_NEAR(b.size().z, 4 * std::sqrt(2.0f), 1e-4);
}

// A long thin zone turned 45° about y covers a diagonal band; a body in the
// corner of its axis-aligned bounds but off the band does not touch it.
TEST(Triggers, TurnedZonesTouchWhatTheirDrawnVolumeTouches) {
  Pair p;
  p.zoneBox->size = {20, 2, 2};
  p.zone->transform().localRotation = Quat::angleAxis(45, Vec3::up());
  p.bodyBox->size = {1, 1, 1};
  p.body->transform().localPosition = {6, 0, 6};  // inside the bounds (±7.8), off the band
  p.e.runFrames(3);
  EXPECT_TRUE(p.log->empty());
  EXPECT_EQ(PhysicsWorld::of(p.e).contacts(), 0u);
  p.body->transform().localPosition = {5, 0, -5};  // on the band: x = -z is the turned long axis
  p.e.step();
  EXPECT_EQ(*p.log, (Lines{"4:zone<-body", "4:body<-zone"}));
  EXPECT_EQ(PhysicsWorld::of(p.e).contacts(), 1u);
  p.zone->transform().localRotation = Quat::angleAxis(-45, Vec3::up());  // the band turns away
  p.e.step();
  EXPECT_EQ(PhysicsWorld::of(p.e).contacts(), 0u) << "the contact ended";
  p.zone->transform().localRotation = Quat::angleAxis(45, Vec3::up());
  p.e.step();
  EXPECT_EQ(p.log->size(), 4u) << "touching again is a new contact";
}

// Turned boxes against a plain reference: the fifteen separating axes
// normalised and projected corner by corner in double precision. Pairs whose
// widest gap or deepest overlap is within a hair of zero are left out (there
// float rounding decides either way); every other pair must agree.
TEST(Triggers, TurnedBoxesOverlapExactlyWhenNoAxisSeparatesThem) {
  uint32_t seed = 12345;
  const auto uniform = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const auto turn = [&]() {
    switch (static_cast<int>(uniform(0, 3))) {
      case 0:
        return Quat::euler(0, uniform(-180, 180), 0);  // a walker's yaw
      case 1:
        return Quat::euler(uniform(-40, 40), uniform(-180, 180), 0);  // a flyer's pitch and yaw
      default:
        return Quat::euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180));
    }
  };
  // The signed gap along the most separating axis: > 0 apart, < 0 overlapping.
  const auto gap = [](const OrientedBox& p, const OrientedBox& q) {
    const auto axes = [](const OrientedBox& b, std::array<std::array<double, 3>, 3>& out) {
      const Vec3 v[3] = {b.rotation.rotate(Vec3::right()), b.rotation.rotate(Vec3::up()),
                         b.rotation.rotate(Vec3::forward())};
      for (int i = 0; i < 3; ++i) out[i] = {v[i].x, v[i].y, v[i].z};
    };
    std::array<std::array<double, 3>, 3> a, b;
    axes(p, a);
    axes(q, b);
    std::vector<std::array<double, 3>> candidates(a.begin(), a.end());
    candidates.insert(candidates.end(), b.begin(), b.end());
    for (auto& x : a)
      for (auto& y : b)
        candidates.push_back({x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]});
    const auto extent = [](const OrientedBox& box, const std::array<std::array<double, 3>, 3>& ax,
                           const std::array<double, 3>& n, double& lo, double& hi) {
      const double h[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
      const double c = box.center.x * n[0] + box.center.y * n[1] + box.center.z * n[2];
      double r = 0;
      for (int i = 0; i < 3; ++i) r += h[i] * std::abs(ax[i][0] * n[0] + ax[i][1] * n[1] + ax[i][2] * n[2]);
      lo = c - r;
      hi = c + r;
    };
    double widest = -1e30;
    for (auto n : candidates) {
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len < 1e-6) continue;
      for (auto& k : n) k /= len;
      double plo, phi, qlo, qhi;
      extent(p, a, n, plo, phi);
      extent(q, b, n, qlo, qhi);
      widest = std::max(widest, std::max(qlo - phi, plo - qhi));
    }
    return widest;
  };
  int overlapping = 0, apart = 0;
  for (int i = 0; i < 4000; ++i) {
    const OrientedBox p{{0, 0, 0}, turn(), {uniform(0.2f, 6), uniform(0.2f, 3), uniform(0.2f, 8)}};
    const OrientedBox q{{uniform(-12, 12), uniform(-8, 8), uniform(-12, 12)},
                        turn(),
                        {uniform(0.2f, 6), uniform(0.2f, 3), uniform(0.2f, 8)}};
    const double g = gap(p, q);
    if (std::abs(g) < 1e-3) continue;
    SCOPED_TRACE("case " + std::to_string(i) + ", gap " + std::to_string(g));
    EXPECT_EQ(p.overlaps(q), g < 0);
    EXPECT_EQ(q.overlaps(p), g < 0);
    (g < 0 ? overlapping : apart) += 1;
  }
  // Both answers are well represented, near misses among the apart ones.
  EXPECT_GT(overlapping, 500);
  EXPECT_GT(apart, 500);
}

// Contacts come from the broad phase: a thousand zones spread over a field,
// each with a body in it, cost about one exact test per touching pair, not
// one per pair of colliders.
TEST(Triggers, ContactTestsGrowWithTouchingPairsNotWithAllPairs) {
  for (int n : {100, 1000}) {
    Engine e;
    for (int i = 0; i < n; ++i) {
      const Vec3 at{static_cast<float>(i % 40) * 20, 0, static_cast<float>(i / 40) * 20};
      auto* zone = e.createObject("zone");
      zone->transform().localPosition = at;
      addBox(zone, {2, 2, 2}, true);
      auto* body = e.createObject("body");
      body->transform().localPosition = at + Vec3{0.5f, 0, 0};
      addBox(body, {2, 2, 2}, false);
    }
    e.runFrames(2);
    const PhysicsWorld& w = PhysicsWorld::of(e);
    EXPECT_EQ(w.contacts(), static_cast<size_t>(n)) << n;
    EXPECT_LE(w.pairTests(), static_cast<size_t>(2 * n)) << n << " colliders: all pairs would be " << n * (2 * n - 1);
  }
}

// ---- ray casts ------------------------------------------------------------------

TEST(Raycast, HitsTheNearestEnabledSolidBox) {
  struct Case {
    const char* what;
    Vec3 origin, direction;
    float maxDistance;
    bool nearDisabled, nearTrigger;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  // "near" is a 2-unit box at z = 10, "far" one at z = 20.
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"from the front", {0, 0, 0}, {0, 0, 1}, inf, false, false, "near", 9},
      {"unnormalised direction", {0, 0, 0}, {0, 0, 7}, inf, false, false, "near", 9},
      {"from behind", {0, 0, 30}, {0, 0, -1}, inf, false, false, "far", 9},
      {"near one disabled", {0, 0, 0}, {0, 0, 1}, inf, true, false, "far", 19},
      {"near one a trigger", {0, 0, 0}, {0, 0, 1}, inf, false, true, "far", 19},
      {"too short", {0, 0, 0}, {0, 0, 1}, 8.5f, false, false, nullptr, 0},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, inf, false, false, nullptr, 0},
      {"passing beside", {0, 1.5f, 0}, {0, 0, 1}, inf, false, false, nullptr, 0},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, inf, false, false, nullptr, 0},
      {"starting inside", {0, 0, 10.5f}, {0, 0, 1}, inf, false, false, "near", 0},
  };
  for (const Case& c : cases) {
    Engine e;
    auto* far = e.createObject("far");  // created first: order does not decide
    far->transform().localPosition = {0, 0, 20};
    addBox(far, {2, 2, 2}, false);
    auto* near = e.createObject("near");
    near->transform().localPosition = {0, 0, 10};
    auto* nb = addBox(near, {2, 2, 2}, c.nearTrigger);
    nb->setEnabled(!c.nearDisabled);
    auto hit = raycast(e, c.origin, c.direction, c.maxDistance);
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.what;
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_EQ(hit->collider->name(), c.expected) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4) << c.what;
    EXPECT_NEAR(hit->point.z, c.origin.z + c.direction.normalized().z * c.distance, 1e-4) << c.what;
  }
}

TEST(Raycast, TriggersAreHitOnlyWhenAsked) {
  Engine e;
  auto* zone = e.createObject("zone");
  zone->transform().localPosition = {0, 0, 5};
  addBox(zone, {2, 2, 2}, true);
  EXPECT_FALSE(raycast(e, {}, {0, 0, 1}));
  auto hit = raycast(e, {}, {0, 0, 1}, 100, /*hitTriggers=*/true);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4, 1e-5);
  EXPECT_EQ(hit->normal, (Vec3{0, 0, -1}));
}

// A dragon-sized box (4 × 2 × 8, long along z) centred at (0, 1, 0) and
// turned; rays straight down hit it where its turned volume is, and miss
// where only its unturned twin (or its axis-aligned bounds) would be.
TEST(Raycast, TurnedBoxesAreHitWhereTheyAreDrawn) {
  struct Case {
    const char* what;
    Quat rotation;
    float x, z;
    float distance;  // < 0: a miss
  };
  const Case cases[] = {
      {"unturned, on the long axis", Quat::identity(), 0, 3.5f, 18},
      {"unturned, beside it", Quat::identity(), 3, 0, -1},
      {"yaw 90, on the long axis", Quat::euler(0, 90, 0), 3.5f, 0, 18},
      {"yaw 90, where the unturned box was", Quat::euler(0, 90, 0), 0, 3.5f, -1},
      {"yaw 45, on the long axis", Quat::euler(0, 45, 0), 2.5f, 2.5f, 18},
      {"yaw 45, inside the bounds but off the box", Quat::euler(0, 45, 0), 2.5f, -2.5f, -1},
      {"yaw -135, on the long axis", Quat::euler(0, -135, 0), -2.5f, -2.5f, 18},
      {"roll 90: taller, narrower", Quat::euler(0, 0, 90), 0.5f, 3, 17},
      {"roll 90, beside the narrow side", Quat::euler(0, 0, 90), 1.5f, 0, -1},
      {"pitch 90: standing on end", Quat::euler(90, 0, 0), 0, 0.5f, 15},
      {"pitch 90, where its length was", Quat::euler(90, 0, 0), 0, 2, -1},
  };
  for (const Case& c : cases) {
    Engine e;
    auto* dragon = e.createObject("dragon");
    dragon->transform().localPosition = {0, 1, 0};
    dragon->transform().localRotation = c.rotation;
    addBox(dragon, {4, 2, 8}, false);
    e.step();
    auto hit = raycast(e, {c.x, 20, c.z}, {0, -1, 0});
    if (c.distance < 0) {
      EXPECT_FALSE(hit) << c.what << ": hit at " << (hit ? hit->distance : 0);
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4) << c.what;
    EXPECT_NEAR(hit->normal.y, 1, 1e-5) << c.what << ": the top face, seen from above";
    EXPECT_NEAR(hit->point.x, c.x, 1e-5) << c.what;
  }
}

// Rays aimed at and around turned boxes, many grazing an edge or a corner: the world
// reports exactly what each box's own exact test says (the world's cheaper first
// tests never turn a hit away), nearest first.
TEST(Raycast, TurnedBoxesAnswerAsTheirExactTestWhereverTheRayPasses) {
  Engine e;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 12; ++i) {
    auto* o = e.createObject("box" + std::to_string(i));
    o->transform().localPosition = {u(rng) * 30, u(rng) * 5 + 8, u(rng) * 30};
    o->transform().localRotation = Quat::euler(u(rng) * 180, u(rng) * 180, u(rng) * 180);
    boxes.push_back(addBox(o, {1 + std::abs(u(rng)) * 3, 0.2f + std::abs(u(rng)), 1 + std::abs(u(rng)) * 6}, false));
  }
  e.step();
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const OrientedBox target = boxes[static_cast<size_t>(i) % boxes.size()]->worldBox();
    // A point on the box's surface or just off it (a corner, an edge or a face), seen from afar.
    Vec3 local{target.halfExtents.x * (i % 3 == 0 ? (u(rng) > 0 ? 1.f : -1.f) : u(rng)),
               target.halfExtents.y * (i % 3 == 1 ? (u(rng) > 0 ? 1.f : -1.f) : u(rng)),
               target.halfExtents.z * (u(rng) > 0 ? 1.f : -1.f)};
    local = local * (1 + u(rng) * 1e-3f);
    Vec3 aim = target.center + target.rotation.rotate(local);
    Vec3 origin = aim + Vec3{u(rng), u(rng), u(rng)}.normalized() * 60;
    if (i % 4 == 3) {
      // Clipping the tip of the corner that sticks out furthest along a world axis,
      // level with the face of the box's bounds there.
      const Vec3 axis =
          std::array<Vec3, 3>{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}[static_cast<size_t>(i / 4) % 3];
      Vec3 tip = target.center;
      float most = -1e30f;
      for (int c = 0; c < 8; ++c) {
        const Vec3 corner = target.center + target.rotation.rotate({target.halfExtents.x * (c & 1 ? 1.f : -1.f),
                                                                    target.halfExtents.y * (c & 2 ? 1.f : -1.f),
                                                                    target.halfExtents.z * (c & 4 ? 1.f : -1.f)});
        if (dot(corner, axis) > most) most = dot(corner, axis), tip = corner;
      }
      aim = tip - axis * 2e-4f;
      Vec3 across = cross(axis, Vec3{u(rng), u(rng), u(rng)}).normalized();
      origin = aim - across * 60;
    }
    const Vec3 towards = aim - origin, dir = towards.normalized();  // as raycast takes it
    std::optional<float> nearest;
    Collider* which = nullptr;
    for (auto* b : boxes)
      if (auto t = rayBox(b->worldBox(), origin, dir, 200))
        if (!nearest || *t < *nearest) nearest = t, which = b;
    const auto hit = raycast(e, origin, towards, 200);
    ASSERT_EQ(hit.has_value(), nearest.has_value()) << "ray " << i;
    if (!hit) continue;
    ++hits;
    EXPECT_EQ(hit->distance, *nearest) << "ray " << i;
    EXPECT_EQ(hit->collider, which) << "ray " << i;
  }
  EXPECT_GT(hits, 1000);
  EXPECT_LT(hits, 3900);
}

// A dragon's boxes are found through their root object's bounds: a hit zone that
// swings far from the rest, a zone reparented to another root, and a zone that
// joins in the middle of a query batch are all hit where they are, and no longer
// where they were.
TEST(Raycast, BoxesUnderOneRootAreHitWhereverEachOneIs) {
  Engine e;
  auto* dragon = e.createObject("dragon");
  auto* body = e.createObject("body", dragon);
  auto* wing = e.createObject("wing", dragon);
  auto* other = e.createObject("other");
  other->transform().localPosition = {-40, 0, 0};
  addBox(body, {2, 2, 2}, false);
  addBox(wing, {2, 2, 2}, false);
  addBox(other, {2, 2, 2}, false);
  wing->transform().localPosition = {3, 0, 0};
  e.step();
  auto hitAt = [&](float x) {
    auto h = raycast(e, {x, 20, 0}, {0, -1, 0});
    return h ? h->collider->name() : std::string("nothing");
  };
  EXPECT_EQ(hitAt(3), "wing");
  wing->transform().localPosition = {60, 0, 0};  // far beyond the dragon's padded bounds
  EXPECT_EQ(hitAt(60), "wing");
  EXPECT_EQ(hitAt(3), "nothing");
  e.step();
  wing->setParent(other);  // another root: its local place now counts from there
  EXPECT_EQ(hitAt(20), "wing") << "at -40 + 60 under its new root";
  EXPECT_EQ(hitAt(60), "nothing");
  auto* late = e.createObject("late", dragon);
  late->transform().localPosition = {-15, 0, 0};
  late->setActive(false);
  addBox(late, {2, 2, 2}, false);
  {
    RayQueryBatch batch(e);
    EXPECT_EQ(hitAt(0), "body");
    late->setActive(true);  // joins inside the batch: seen by the next ray
    EXPECT_EQ(hitAt(-15), "late");
  }
}

TEST(Raycast, TurningAnObjectMovesItsBoxForTheNextRay) {
  Engine e;
  auto* dragon = e.createObject("dragon");
  addBox(dragon, {2, 2, 10}, false);
  e.step();
  ASSERT_TRUE(raycast(e, {0, 10, 4}, {0, -1, 0}));
  dragon->transform().localRotation = Quat::euler(0, 90, 0);  // no frame in between
  EXPECT_FALSE(raycast(e, {0, 10, 4}, {0, -1, 0}));
  EXPECT_TRUE(raycast(e, {4, 10, 0}, {0, -1, 0}));
}

// A still collider keeps its box (no re-take) and stays where rays find it; a
// written pose or shape field, of the collider's object or of an ancestor, moves
// the box for the next contact pass and the next ray.
TEST(Raycast, OnlyMovedCollidersAreResyncedAndStillOnesAreStillHit) {
  for (bool withTrigger : {true, false}) {  // without one, only rays sync solid boxes
    SCOPED_TRACE(withTrigger ? "contact phase" : "rays only");
    Engine e;
    auto* rock = e.createObject("rock");
    rock->transform().localPosition = {0, 0, 10};
    addBox(rock, {2, 2, 2}, false);
    auto* rig = e.createObject("rig");
    auto* arm = e.createObject("arm", rig);
    arm->transform().localPosition = {20, 0, 0};
    BoxCollider* armBox = addBox(arm, {2, 2, 2}, false);
    if (withTrigger) addBox(e.createObject("zone"), {1, 1, 1}, true)->transform().localPosition = {-50, 0, 0};
    e.runFrames(2);
    PhysicsWorld& w = PhysicsWorld::of(e);
    EXPECT_EQ(w.boxesTaken(), 0u);
    ASSERT_TRUE(raycast(e, {0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(w.boxesTaken(), 0u);

    struct Move {
      const char* what;
      std::function<void()> write;
      Vec3 rayFrom;  // straight down onto where the arm now is
    };
    const Move moves[] = {
        {"parent moved",
         [&] {
           rig->transform().localPosition = {0, 0, 30};
         },
         {20, 10, 30}},
        {"shape field",
         [&] {
           armBox->size = {2, 2, 12};
         },
         {20, 10, 35}},
        {"own rotation", [&] { arm->transform().localRotation = Quat::angleAxis(90, Vec3::up()); }, {25, 10, 30}},
        {"reparented", [&] { arm->setParent(nullptr); }, {25, 10, 0}},
    };
    for (const auto& m : moves) {
      SCOPED_TRACE(m.what);
      m.write();
      e.step();
      EXPECT_EQ(w.boxesTaken(), withTrigger ? 1u : 0u);
      auto hit = raycast(e, m.rayFrom, {0, -1, 0});
      ASSERT_TRUE(hit);
      EXPECT_EQ(&hit->collider->gameObject(), arm);
      auto still = raycast(e, {0, 0, 0}, {0, 0, 1});
      ASSERT_TRUE(still);
      EXPECT_EQ(&still->collider->gameObject(), rock);
    }
  }
}

// A 40 × 40 terrain centred on the origin: flat at 5, or sloping up along x
// (y = 0.2 x + 4); the floor at 0 around it.
std::shared_ptr<const Terrain> groundTerrain(bool sloped) {
  std::vector<float> h(25, 5.0f);
  if (sloped)
    for (int r = 0; r <= 4; ++r)
      for (int c = 0; c <= 4; ++c) h[r * 5 + c] = 2.0f * c;
  return std::make_shared<const Terrain>(*Terrain::fromHeights(4, 4, 10, std::move(h)));
}

void addGround(Engine& e, bool sloped) {
  e.createObject("ground")->addComponentWith<World>([&](World& w) {
    w.terrain = groundTerrain(sloped);
    w.buildNavMesh = false;
  });
}

TEST(Raycast, GroundHitsLandOnTheTerrainOrTheFloorAroundIt) {
  struct Case {
    const char* what;
    bool sloped;
    Vec3 origin, direction;
    float maxDistance;
    std::optional<Vec3> expected;  // the point hit; nullopt: no hit
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"straight down on the flat", false, {3, 50, -4}, {0, -1, 0}, inf, Vec3{3, 5, -4}},
      {"down on the slope", true, {3, 50, 7}, {0, -1, 0}, inf, Vec3{3, 4.6f, 7}},
      {"a shot across the slope", true, {-60, 30, 0}, {3, -1, 0}, inf, Vec3{11.25f, 6.25f, 0}},
      {"off the terrain: the floor", false, {100, 50, 0}, {0, -1, 0}, inf, Vec3{100, 0, 0}},
      {"too short to reach it", false, {3, 50, -4}, {0, -1, 0}, 40, std::nullopt},
      {"pointing up", false, {3, 50, -4}, {0, 1, 0}, inf, std::nullopt},
      {"starting under it", false, {0, 2, 0}, {1, 0, 0}, inf, Vec3{0, 2, 0}},
  };
  for (const Case& c : cases) {
    Engine e;
    addGround(e, c.sloped);
    e.step();
    RayQuery q;
    q.maxDistance = c.maxDistance;
    q.hitGround = true;
    auto hit = raycast(e, c.origin, c.direction, q);
    EXPECT_FALSE(raycast(e, c.origin, c.direction, c.maxDistance)) << c.what << ": only when asked";
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.what;
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_TRUE(hit->ground()) << c.what;
    EXPECT_NEAR(hit->point.x, c.expected->x, 1e-3) << c.what;
    EXPECT_NEAR(hit->point.y, c.expected->y, 1e-3) << c.what;
    EXPECT_NEAR(hit->point.z, c.expected->z, 1e-3) << c.what;
    EXPECT_NEAR(hit->distance, distance(c.origin, hit->point), 1e-3) << c.what;
    EXPECT_GT(hit->normal.y, 0.9f) << c.what << ": the ground faces up";
  }
}

// Long sight lines over a whole land (a hilly one): each ground hit lies on the
// terrain, and marching the ray in small steps finds no point under the ground
// before it, so no hill on the way is passed over.
TEST(Raycast, LongGroundRaysOverALandStopAtTheFirstHillTheyMeet) {
  Engine e;
  auto terrain = Terrain::shared(terrainDefForLand(1));
  e.createObject("ground")->addComponentWith<World>([&](World& w) {
    w.terrain = terrain;
    w.buildNavMesh = false;
  });
  e.step();
  const TerrainBounds b = terrain->bounds();
  uint32_t seed = 777;
  const auto uniform = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int hits = 0;
  for (int i = 0; i < 150; ++i) {
    const float x = uniform(b.minX, b.maxX), z = uniform(b.minZ, b.maxZ);
    const Vec3 origin{x, terrain->heightAt(x, z) + uniform(2, 40), z};
    const float a = uniform(0, 6.2831853f);
    const Vec3 dir = Vec3{std::cos(a), -uniform(0.01f, 0.3f), std::sin(a)}.normalized();
    RayQuery q;
    q.hitGround = true;
    const auto hit = PhysicsWorld::of(e).raycast(origin, dir, q);
    ASSERT_TRUE(hit) << "a ray going down meets the terrain or the floor, ray " << i;
    SCOPED_TRACE("ray " + std::to_string(i) + " hit at " + std::to_string(hit->distance));
    if (terrain->contains(hit->point.x, hit->point.z)) {
      EXPECT_NEAR(hit->point.y, terrain->heightAt(hit->point.x, hit->point.z), 0.05f);
      ++hits;
    }
    for (float t = 0; t < hit->distance - 0.5f; t += 0.25f) {
      const Vec3 p = origin + dir * t;
      if (!terrain->contains(p.x, p.z)) break;
      ASSERT_GT(p.y, terrain->heightAt(p.x, p.z) - 0.05f) << "under the ground at " << t << " before the hit";
    }
  }
  EXPECT_GT(hits, 100);
}

// Asking only which colliders the ground hides (the ground looked for only as
// far as the colliders met): sight lines over a hilly land with boxes on and
// above it meet the same colliders as when the ground is walked to its end;
// a line that meets no collider reports nothing.
TEST(Raycast, GroundOnlyInFrontOfCollidersHidesTheSameColliders) {
  Engine e;
  auto terrain = Terrain::shared(terrainDefForLand(1));
  e.createObject("ground")->addComponentWith<World>([&](World& w) {
    w.terrain = terrain;
    w.buildNavMesh = false;
  });
  uint32_t seed = 4242;
  const auto uniform = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const TerrainBounds b = terrain->bounds();
  std::vector<GameObject*> boxes;
  for (int i = 0; i < 60; ++i) {
    const float x = uniform(b.minX, b.maxX) * 0.8f, z = uniform(b.minZ, b.maxZ) * 0.8f;
    auto* o = boxes.emplace_back(e.createObject("box" + std::to_string(i)));
    o->transform().localPosition = {x, terrain->heightAt(x, z) + uniform(0, 30), z};
    addBox(o, {uniform(4, 12), uniform(4, 12), uniform(4, 12)}, false);
  }
  e.step();
  const auto colliders = [](const std::vector<RaycastHit>& hits) {
    std::vector<const Collider*> out;
    for (auto& h : hits)
      if (!h.ground()) out.push_back(h.collider);
    return out;
  };
  int struck = 0, hidden = 0, empty = 0;
  for (int i = 0; i < 400; ++i) {
    const float x = uniform(b.minX, b.maxX), z = uniform(b.minZ, b.maxZ);
    const Vec3 origin{x, terrain->heightAt(x, z) + uniform(5, 60), z};
    // Aimed at a box, near it or anywhere.
    const Vec3 target = i % 3 == 2 ? Vec3{uniform(b.minX, b.maxX), 0, uniform(b.minZ, b.maxZ)}
                                   : boxes[static_cast<size_t>(i % 60)]->transform().position() +
                                         Vec3{uniform(-6, 6), uniform(-6, 6), uniform(-6, 6)};
    const Vec3 dir = (target - origin).normalized();
    RayQuery full;
    full.hitGround = true;
    full.maxDistance = 900;
    RayQuery front = full;
    front.groundOnlyInFrontOfColliders = true;
    SCOPED_TRACE("ray " + std::to_string(i));
    const auto all = raycastAll(e, origin, dir, full);
    EXPECT_EQ(colliders(raycastAll(e, origin, dir, front)), colliders(all));
    const auto nearest = raycast(e, origin, dir, full), judged = raycast(e, origin, dir, front);
    if (nearest && !nearest->ground()) {
      ASSERT_TRUE(judged);
      EXPECT_EQ(judged->collider, nearest->collider);
      EXPECT_EQ(judged->distance, nearest->distance);
      ++struck;
    } else {
      EXPECT_TRUE(!judged || judged->ground()) << "nothing struck: no collider either";
      if (judged) ++hidden;
    }
    RayQuery noGround = full;
    noGround.hitGround = false;
    if (raycastAll(e, origin, dir, noGround).empty()) {
      EXPECT_TRUE(raycastAll(e, origin, dir, front).empty()) << "no collider on the line: no ground either";
      ++empty;
    }
  }
  EXPECT_GT(struck, 50);
  EXPECT_GT(hidden, 5) << "some boxes stand behind hills";
  EXPECT_GT(empty, 20) << "some lines meet nothing";
}

TEST(Raycast, AllHitsComeNearestFirstWithTheGroundLast) {
  Engine e;
  addGround(e, false);
  struct Box {
    const char* name;
    float z;
    bool trigger;
  };
  // Created out of order; "b" and "b2" are at the same distance: creation order breaks the tie.
  for (const Box& b : {Box{"c", 30, false}, Box{"a", 10, false}, Box{"b", 20, false}, Box{"zone", 15, true},
                       Box{"b2", 20, false}, Box{"beyond", 80, false}}) {
    auto* o = e.createObject(b.name);
    o->transform().localPosition = {0, 6, b.z};
    addBox(o, {2, 2, 2}, b.trigger);
  }
  e.step();
  // Falling gently from y = 6.5: the ground (y = 5) is met at z = 45, before "beyond".
  const Vec3 origin{0, 6.5f, 0}, dir{0, -1.5f, 45};
  const auto names = [](const std::vector<RaycastHit>& hits) {
    Lines out;
    for (auto& h : hits) out.push_back(h.ground() ? "ground" : h.collider->name());
    return out;
  };
  RayQuery all;
  all.hitGround = true;
  EXPECT_EQ(names(raycastAll(e, origin, dir, all)), (Lines{"a", "b", "b2", "c", "ground"}));
  all.hitTriggers = true;
  EXPECT_EQ(names(raycastAll(e, origin, dir, all)), (Lines{"a", "zone", "b", "b2", "c", "ground"}));
  EXPECT_EQ(names(raycastAll(e, origin, dir)), (Lines{"a", "b", "b2", "c"})) << "no ground: the ray stops nowhere";
  auto hits = raycastAll(e, origin, dir, all);
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
  RayQuery first;
  first.hitGround = true;
  auto nearest = raycast(e, origin, dir, first);
  ASSERT_TRUE(nearest);
  EXPECT_EQ(nearest->collider->name(), "a");
}

// ---- rigid bodies ---------------------------------------------------------------

// Frames a body needs to fall `drop` units under gravity g at step dt: the
// body integrates v += g·dt, then y += v·dt, so after n frames it has
// fallen g·dt²·n(n+1)/2.
int framesToFall(float drop, float g, float dt) {
  int n = 0;
  while (g * dt * dt * n * (n + 1) / 2 < drop) ++n;
  return n;
}

TEST(Rigidbodies, ABodyMadeNonKinematicFallsAndRestsOnTheTerrain) {
  struct Case {
    const char* what;
    bool withTerrain;
    bool withBox;  // a 2-unit solid box: it rests on its bottom face
    float groundY;
  };
  const Case cases[] = {
      {"on the terrain, origin", true, false, 5},
      {"on the terrain, box", true, true, 5},
      {"no terrain: the floor at 0", false, false, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    if (c.withTerrain) {
      auto* ground = e.createObject("ground");
      ground->addComponentWith<World>([](World& w) {
        w.terrain = std::make_shared<const Terrain>(*Terrain::fromHeights(4, 4, 10, std::vector<float>(25, 5.0f)));
        w.buildNavMesh = false;
      });
    }
    auto* dragon = e.createObject("dragon");
    const float start = c.groundY + 20 + (c.withBox ? 1 : 0);
    dragon->transform().localPosition = {3, start, -4};
    auto* body = dragon->addComponent<Rigidbody>();
    body->isKinematic = true;
    if (c.withBox) addBox(dragon, {2, 2, 2}, false);
    e.runFrames(30);
    EXPECT_EQ(dragon->transform().position().y, start) << c.what << ": kinematic bodies stay put";

    body->isKinematic = false;
    const float g = 9.81f, dt = 1.0f / 60;
    const int landing = framesToFall(20, g, dt);
    e.runFrames(landing - 1);
    EXPECT_GT(dragon->transform().position().y, start - 20) << c.what << ": still falling";
    EXPECT_FALSE(body->grounded()) << c.what;
    e.step();
    EXPECT_TRUE(body->grounded()) << c.what << ": lands in frame " << landing;
    const float rest = c.groundY + (c.withBox ? 1 : 0);
    EXPECT_FLOAT_EQ(dragon->transform().position().y, rest) << c.what;
    e.runFrames(60);
    EXPECT_FLOAT_EQ(dragon->transform().position().y, rest) << c.what << ": rests";
    EXPECT_EQ(body->velocity, Vec3{}) << c.what;
    EXPECT_FLOAT_EQ(dragon->transform().position().x, 3) << c.what;
  }
}

// A resting body asks for the ground at the same spot every step; when the land
// under it changes (another terrain, or one raised), it rests on the new ground.
TEST(Rigidbodies, ARestingBodyFollowsTheGroundWhenTheTerrainChanges) {
  Engine e;
  auto flat = [](float height) {
    return std::make_shared<const Terrain>(*Terrain::fromHeights(4, 4, 10, std::vector<float>(25, height)));
  };
  World* world = e.createObject("ground")->addComponentWith<World>([&](World& w) {
    w.terrain = flat(5);
    w.buildNavMesh = false;
  });
  auto* dragon = e.createObject("dragon");
  dragon->transform().localPosition = {3, 6, -4};
  dragon->addComponent<Rigidbody>();
  addBox(dragon, {2, 2, 2}, false);
  e.runFrames(60);
  ASSERT_FLOAT_EQ(dragon->transform().position().y, 6) << "rests on its box at 5";
  world->terrain = flat(8);  // the same spot, higher ground
  e.runFrames(2);
  EXPECT_FLOAT_EQ(dragon->transform().position().y, 9) << "lifted onto the new ground";
  world->terrain = flat(2);
  e.runFrames(120);
  EXPECT_FLOAT_EQ(dragon->transform().position().y, 3) << "fallen onto the lower ground";
}

TEST(Rigidbodies, WithoutGravityABodyKeepsItsVelocity) {
  Engine e;
  auto* o = e.createObject("o");
  o->transform().localPosition = {0, 10, 0};
  auto* body = o->addComponentWith<Rigidbody>([](Rigidbody& b) {
    b.useGravity = false;
    b.velocity = {6, 0, 0};
  });
  e.runFrames(60);
  EXPECT_NEAR(o->transform().position().x, 6, 1e-3);
  EXPECT_FLOAT_EQ(o->transform().position().y, 10);
  EXPECT_FALSE(body->grounded());
}

}  // namespace
}  // namespace engine
