#pragma once
// What a bullet carries and what it tells the collider it hits.
#include "engine/game_object.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace engine {
class Collider;
}

namespace kit {

struct Bullet {
  int damage = 10;                          // hit points taken by a plain body hit
  engine::Vec3 direction{0, 0, 1};          // unit forward direction of flight
  float hitForce = 100;                     // push along the direction (dead bodies, falling bodies)
  engine::Ref<engine::GameObject> shooter;  // the player's object, or empty
};

struct BulletHit {
  engine::Vec3 point;                    // world position where it struck
  engine::Vec3 normal;                   // outward normal of the face struck
  float distance = 0;                    // from the muzzle (camera), units
  engine::Collider* collider = nullptr;  // the collider struck; valid during the call
  Bullet bullet;
};

}  // namespace kit
