#pragma once
// Hit_Head: a dragon's head zone. A bullet striking the head collider takes
// three times its damage off the body's Health, with dead index 2, and then
// the hit handler's usual hit sound plays at the hit point, whether or not
// the body had a Health. One well-placed shot kills what body shots need
// three for.
#include "kit/hit_handler.hpp"

class Hit_Head : public engine::Behaviour<Hit_Head, kit::HitHandler> {
 public:
  static constexpr int kDamageFactor = 3;
  static constexpr int kHeadDeadIndex = 2;

  void onHit(const kit::BulletHit& hit) override;
  bool isHeadZone() const override { return true; }
};
