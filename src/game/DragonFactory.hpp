#pragma once
// DragonFactory: builds whole dragons for the game scene, the way a level
// designer would lay them out. Call inside a scene build (or a batch) so the
// components awake with every field set.
//
//   makeGroundDragon(e, def)   a dragon that walks the navigation mesh (monster)
//   makeFlyingDragon(e, def)   a dragon that flies a sky route (Enemy + waypointmove)
//   skyRoute(i, groundY)       a closed route over the plain, one of five, for flyers
//
// Every dragon: tag "Enemy"; Renderable (mesh "dragon", a colour per kind);
// Animation with "fly", "fly breath fire", "fly death" ("fly" playing);
// AudioSource holding the attack clip; kinematic Rigidbody (freed at death);
// kit::Health; body BoxCollider with the default kit::HitHandler (dead index 0);
// child "Head" with a BoxCollider and Hit_Head (3× damage, dead index 2);
// child "Flame" with the ParticleSystem and a Renderable (mesh "flame");
// wing, leg and tail zones posed as drawn (DragonLimbs.hpp: a body strike each).
// Ground dragons add a NavMeshAgent, monster and child "AttackZone" (trigger
// BoxCollider + AttackDetector); flying dragons add Enemy and waypointmove.
//
// Sizes (units), fitted to the drawn dragon so that a shot at its pixels strikes the
// zone drawn there: body 2.6 × 3.4 × 11.7 (y 1.5..4.9, z -7.55..4.15: torso, neck's foot
// and most of the tail), head 1.4 × 1.5 × 3.5 at the snout (z 4.1..7.6, y 4.5..6),
// attack zone 16 × 10 × 24 around the body.
// The death step is the level's: GameController's LevelHooks::onDeath calls
// dragonDeath (DragonDeath.hpp).
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"

struct DragonColour {
  float r = 1, g = 1, b = 1;  // 0..1
};

struct GroundDragonDef {
  std::string name = "GroundDragon";
  engine::Vec3 position;                     // world units; the agent snaps it onto the mesh (within 50)
  DragonColour colour{0.30f, 0.42f, 0.18f};  // moss green
  // Hit points. With a 40-damage rifle: 3 body shots or 1 head shot (3×);
  // with the kit's default 10-damage bullet: 10 body or 4 head shots.
  int hp = 100;
  float speed = 8;                 // units per second; 6-12 reads as a lumbering walk
  float stoppingDistance = 2;      // units: a walk ends this close to its point
  float turnRate = 90;             // degrees per second toward where it walks (the agent turns it)
  bool IsAttacking = false;        // breathes fire for 2 s at the end of each walk
  bool IsAttackingPlayer = false;  // chases the "AR" object from the start (levels set it later)
  engine::AudioClipRef attackClip = engine::makeClip("dragon_fire_breath", 2.0f);
  engine::AudioClipRef hitSound = engine::makeClip("bullet_hit_flesh", 0.4f);
};

struct FlyingDragonDef {
  std::string name = "FlyingDragon";
  // Route through the sky (world units): skyRoute(0) when empty. The dragon
  // starts at `startFraction` of the route; `position` only places a dragon
  // without a route (none given and useRoute false).
  std::vector<engine::Vec3> waypoints;
  bool useRoute = true;
  engine::Vec3 position{0, 90, 0};
  float percentsPerSecond = 0.02f;           // laps per second: 0.02 is a 50 s lap (~19 units/s on skyRoute)
  float startFraction = 0;                   // of the lap where it starts (a follower starts behind its leader)
  DragonColour colour{0.72f, 0.16f, 0.10f};  // ember red
  int hp = 100;                              // as GroundDragonDef::hp
  bool IsFire = true;                        // breathes fire in its attack spells
  bool IsAttacking = false;                  // keeps its first clip: no fly/attack cycle
  std::string FlyAnim = "fly";
  std::string AttackAnim = "fly breath fire";
  engine::AudioClipRef attackClip = engine::makeClip("dragon_fire_breath", 2.0f);
  engine::AudioClipRef hitSound = engine::makeClip("bullet_hit_flesh", 0.4f);
};

engine::GameObject* makeGroundDragon(engine::Engine& engine, const GroundDragonDef& def);
engine::GameObject* makeFlyingDragon(engine::Engine& engine, const FlyingDragonDef& def);

// A closed loop of 8 points (first repeated last) over the 1000-unit lands'
// plain, 80-125 units above `groundY`, 110-170 units round a centre within
// 150 of the middle: 250-550 units from the rim's vantage points, in reach
// of a scoped rifle. Routes 0-4 differ; other indices wrap.
std::vector<engine::Vec3> skyRoute(int index, float groundY = 0);
