/*
 * Assembles a dragon as one root object with child hit zones, in a fixed order. Both public
 * builders copy their definition into CommonParts, let makeBody create the root, add the
 * components that steer their own kind, and only then call addHeadAndFlame for the children. That
 * order keeps the root's components ahead of the children's. A flyer's route is settled before its
 * body exists, because the route decides where the body is placed.
 */
#include "game/DragonFactory.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/tween.hpp"
#include "game/AttackDetector.hpp"
#include "game/CollisionLayers.hpp"
#include "game/DragonLimbs.hpp"
#include "game/Enemy.hpp"
#include "game/Hit_Head.hpp"
#include "game/monster.hpp"
#include "game/waypointmove.hpp"
#include "kit/health.hpp"
#include "kit/hit_handler.hpp"

namespace {

using engine::Vec3;

// Boxes and offsets are in the dragon's own space, with +z toward the snout. The attack zone's
// centre is 2 ahead of the root, so its 24 units of length span z -10 to 14, reaching further
// forward than back.
constexpr Vec3 kBodyCentre{0, 3.2f, -1.7f};
constexpr Vec3 kBodySize{2.6f, 3.4f, 11.7f};
constexpr Vec3 kHeadPosition{0, 5.25f, 5.85f};
constexpr Vec3 kHeadSize{1.4f, 1.5f, 3.5f};
constexpr Vec3 kFlamePosition{0, 4.5f, 9.5f};
constexpr Vec3 kZoneCentre{0, 2.5f, 2};
constexpr Vec3 kZoneSize{16, 10, 24};

// What the two definitions have in common, so that the shared builders need not know the kind. For
// a flyer, position is the start point on its route, not the definition's own position.
struct CommonParts {
  std::string name;
  Vec3 position;
  DragonColour colour;
  int hp;
  engine::AudioClipRef attackClip;
  engine::AudioClipRef hitSound;
};

// The parts both kinds share, root components first so that the root's
// behaviour starts before its children's.
engine::GameObject* makeBody(engine::Engine& e, const CommonParts& p) {
  engine::GameObject* dragon = e.createObject(p.name);
  dragon->tag = "Enemy";
  dragon->transform().localPosition = p.position;

  dragon->addComponentWith<engine::Renderable>([&](engine::Renderable& r) {
    r.mesh = "dragon";
    r.r = p.colour.r;
    r.g = p.colour.g;
    r.b = p.colour.b;
  });
  auto* anim = dragon->addComponentWith<engine::Animation>([](engine::Animation& a) {
    a.clips = {"fly", "fly breath fire", "fly death"};
  });
  // Must come before the limbs are added: they are posed at once from the current clip, and a name
  // holding "fly" selects the flying wing beat and tucked legs.
  anim->play("fly");
  dragon->addComponentWith<engine::AudioSource>([&](engine::AudioSource& s) { s.clip = p.attackClip; });
  dragon->addComponentWith<engine::Rigidbody>([](engine::Rigidbody& rb) {
    rb.isKinematic = true;  // moved by its agent or route until it dies
    rb.useGravity = true;
  });
  dragon->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
    b.center = kBodyCentre;
    b.size = kBodySize;
  });
  dragon->addComponentWith<kit::HitHandler>([&](kit::HitHandler& h) {
    h.rootObject = dragon;
    h.hitSound = p.hitSound;
    h.deadIndex = 0;
  });
  dragon->addComponentWith<kit::Health>([&](kit::Health& h) { h.hp = p.hp; });
  return dragon;
}

void addHeadAndFlame(engine::Engine& e, engine::GameObject* dragon, const CommonParts& p) {
  engine::GameObject* head = e.createObject("Head", dragon);
  head->transform().localPosition = kHeadPosition;
  head->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.size = kHeadSize; });
  // The handler sits on the child, but rootObject is the dragon that owns the Health.
  head->addComponentWith<Hit_Head>([&](Hit_Head& h) {
    h.rootObject = dragon;
    h.hitSound = p.hitSound;
  });

  addDragonLimbs(e, dragon, p.hitSound);

  // The only particle system made here under the dragon. dragonDeath searches the children for one
  // when the monster has not stored its flame, so a second could be hidden in its place.
  engine::GameObject* flame = e.createObject("Flame", dragon);
  flame->transform().localPosition = kFlamePosition;
  flame->addComponent<engine::ParticleSystem>();
  flame->addComponentWith<engine::Renderable>([](engine::Renderable& r) {
    r.mesh = "flame";
    r.r = 1.0f;
    r.g = 0.55f;
    r.b = 0.1f;
    r.size = Vec3{2, 2, 6};
  });
}

}  // namespace

engine::GameObject* makeGroundDragon(engine::Engine& e, const GroundDragonDef& def) {
  const CommonParts parts{def.name, def.position, def.colour, def.hp, def.attackClip, def.hitSound};
  engine::GameObject* dragon = makeBody(e, parts);
  dragon->addComponentWith<engine::NavMeshAgent>([&](engine::NavMeshAgent& a) {
    a.speed = def.speed;
    a.stoppingDistance = def.stoppingDistance;
    a.angularSpeed = def.turnRate;
  });
  dragon->addComponentWith<monster>([&](monster& m) {
    m.IsAttacking = def.IsAttacking;
    m.IsAttackingPlayer = def.IsAttackingPlayer;
    m.AttackClip = def.attackClip;
  });
  addHeadAndFlame(e, dragon, parts);

  // Parented to the dragon because AttackDetector looks for its Animation, Health and monster on
  // its own object and then its parents.
  engine::GameObject* zone = e.createObject("AttackZone", dragon);
  zone->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
    b.isTrigger = true;
    b.center = kZoneCentre;
    b.size = kZoneSize;
    collision_layers::makeDragonAttackZone(b);
  });
  zone->addComponent<AttackDetector>();
  return dragon;
}

engine::GameObject* makeFlyingDragon(engine::Engine& e, const FlyingDragonDef& def) {
  std::vector<Vec3> route = def.waypoints;
  // Waypoints given in the definition win whatever useRoute says; the default loop is laid out for
  // ground at height 0.
  if (route.empty() && def.useRoute) route = skyRoute(0);
  const Vec3 start = route.empty() ? def.position : engine::pointOnPath(route, def.startFraction);
  const CommonParts parts{def.name, start, def.colour, def.hp, def.attackClip, def.hitSound};
  engine::GameObject* dragon = makeBody(e, parts);
  dragon->addComponentWith<Enemy>([&](Enemy& en) {
    en.FlyAnim = def.FlyAnim;
    en.AttackAnim = def.AttackAnim;
    en.IsFire = def.IsFire;
    en.IsAttacking = def.IsAttacking;
  });
  // The same startFraction placed the body above, so the mover takes over where the dragon already
  // is. With no route there is no mover, and the dragon keeps the definition's position.
  if (!route.empty())
    dragon->addComponentWith<waypointmove>([&](waypointmove& w) {
      w.waypointArray = route;
      w.percentsPerSecond = def.percentsPerSecond;
      w.currentPathPercent = def.startFraction;
    });
  addHeadAndFlame(e, dragon, parts);
  return dragon;
}

std::vector<Vec3> skyRoute(int index, float groundY) {
  struct Loop {
    float cx, cz, radius, height;
  };
  static constexpr Loop kLoops[] = {
      {0, 0, 160, 90},        // over the middle of the plain
      {-110, 80, 130, 105},   // north-west
      {120, -70, 140, 80},    // south-east
      {70, 130, 110, 125},    // north-east, high
      {-130, -110, 170, 95},  // south-west, wide
  };
  constexpr int kCount = static_cast<int>(sizeof kLoops / sizeof kLoops[0]);
  // The second remainder handles negative indices, where % gives a negative result: -1 becomes -1
  // + 5 = 4, and 7 becomes 2.
  const Loop& l = kLoops[((index % kCount) + kCount) % kCount];
  constexpr int kPoints = 8;
  std::vector<Vec3> route;
  route.reserve(kPoints + 1);
  for (int i = 0; i < kPoints; ++i) {
    // Points lie 45 degrees apart, and the doubled angle gives two rises and two dips a lap. On
    // loop 0 with groundY 0, i = 0 is at height 90, i = 1 at 100, i = 2 at 90 and i = 3 at 80.
    const float a = engine::kPi * 2 * static_cast<float>(i) / kPoints;
    // A gentle rise and fall so the flyer is not a flat target.
    const float bob = 10 * std::sin(2 * a);
    route.push_back({l.cx + l.radius * std::cos(a), groundY + l.height + bob, l.cz + l.radius * std::sin(a)});
  }
  route.push_back(route.front());  // closed: pointOnPath wraps its controls and loops smoothly
  return route;
}
