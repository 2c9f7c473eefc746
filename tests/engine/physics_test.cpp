// Physics: trigger contacts, ray casts and falling bodies, stepped with the
// manual clock (1/60 s) so every contact and landing is asserted to the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
      {"collider disabled", [](Pair& p) { p.zoneBox->setEnabled(false); }, [](Pair& p) { p.zoneBox->setEnabled(true); }},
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

TEST(Triggers, WorldBoxesFollowPositionAndLossyScaleButNotRotation) {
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
  const Bounds w = box->worldBounds();
  // Centre: parent (10,0,0) + 2 × ((1,0,0) + rotated (0,1,0)) = (12, 2, 0); extent 2 × size.
  EXPECT_NEAR(w.center().x, 12, 1e-5);
  EXPECT_NEAR(w.center().y, 2, 1e-5);
  EXPECT_NEAR(w.center().z, 0, 1e-5);
  EXPECT_NEAR(w.size().x, 2, 1e-5);
  EXPECT_NEAR(w.size().y, 4, 1e-5);
  EXPECT_NEAR(w.size().z, 6, 1e-5);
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
    bool withBox;       // a 2-unit solid box: it rests on its bottom face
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
