#pragma once
// HitHandler: what a collider's object does when a bullet strikes it. The gun
// calls onHit on every active, enabled HitHandler of the struck collider's
// object; with none there, the Health of the collider's object or its nearest
// parent takes the bullet's damage (dead index 0).
//
//   rootObject      the body this zone belongs to; if left empty, awake takes the
//                   nearest ancestor (the object itself included) with a Health,
//                   else the topmost ancestor
//   onHit(hit)      default: the root's Health takes the bullet's damage with
//                   direction = bullet direction × hit force and `deadIndex`,
//                   then the hit-sound step at the hit point. A head zone
//                   derives (Behaviour<HeadZone, kit::HitHandler>) and scales it.
//   playHitSound(p) the hit-sound step: hitSound once on the AudioSource of this
//                   object (else the root's), and the point recorded
#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "kit/bullet.hpp"

namespace kit {

class Health;

class HitHandler : public engine::Behaviour<HitHandler> {
 public:
  engine::Ref<engine::GameObject> rootObject;
  engine::AudioClipRef hitSound;
  int deadIndex = 0;  // passed to the death step by the default handler

  virtual void onHit(const BulletHit& hit);
  virtual bool isHeadZone() const { return false; }  // a head zone: shots report head hits
  void playHitSound(engine::Vec3 point);

  engine::GameObject* root() const;  // rootObject, else this object's
  Health* rootHealth() const;        // the Health on the root object, or nullptr
  int hitSounds() const { return hitSounds_; }
  engine::Vec3 lastHitPoint() const { return lastHitPoint_; }

  void awake() override;

 private:
  int hitSounds_ = 0;
  engine::Vec3 lastHitPoint_;
};

// Delivers a bullet to the struck collider's object (see above). Used by Gun.
void deliverHit(const BulletHit& hit);

}  // namespace kit
