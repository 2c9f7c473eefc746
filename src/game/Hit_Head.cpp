/*
 * Applies a head hit to the root's Health, pushing along the bullet's direction.
 */
#include "game/Hit_Head.hpp"

#include "kit/health.hpp"

void Hit_Head::onHit(const kit::BulletHit& hit) {
  if (kit::Health* health = rootHealth())
    health->applyDamage(kDamageFactor * hit.bullet.damage, hit.bullet.direction * hit.bullet.hitForce, kHeadDeadIndex);
  playHitSound(hit.point);
}
