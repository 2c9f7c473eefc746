#pragma once
// The game's collision layers (engine::Collider::layers / reactsTo). Colliders
// left on the engine's default layer (bodies, heads, hit zones, scenery) are
// what shots and spears strike: rays see every layer. Only the trigger zones
// below get layers of their own, so that each touches what it reacts to:
//
//   kDragonAttackZone   a ground dragon's attack zone: reacts to the player's region only
//                       (not to other dragons walking through it)
//   kPlayerRegion       where a dragon's breath reaches the player: reacts to attack zones only
#include <cstdint>

#include "engine/physics.hpp"

namespace collision_layers {

inline constexpr uint32_t kDragonAttackZone = 1u << 1;
inline constexpr uint32_t kPlayerRegion = 1u << 2;

inline void makeDragonAttackZone(engine::Collider& c) {
  c.layers = kDragonAttackZone;
  c.reactsTo = kPlayerRegion;
}
inline void makePlayerRegion(engine::Collider& c) {
  c.layers = kPlayerRegion;
  c.reactsTo = kDragonAttackZone;
}

}  // namespace collision_layers
