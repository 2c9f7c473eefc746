/*
 * Each late update picks a living chaser, works out where the escort's head belongs on or above
 * the eye's line to it, and moves the escort's origin toward that place at a capped speed. The
 * choice is held in current_, which other escorts read so that two don't take the same chaser. The
 * first placement is a jump; placed_ sends later ones through the cap.
 */
#include "game/Escort.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "kit/health.hpp"

using engine::Vec3;

namespace {

Vec3 headOf(engine::GameObject& dragon) {
  engine::GameObject* head = dragon.findChild("Head");
  return head ? head->transform().position() : dragon.transform().position();
}

}  // namespace

// A dragon with no Health counts as alive for as long as it is active.
bool Escort::aliveChaser(engine::GameObject* d) const {
  if (!d || !d->activeInHierarchy()) return false;
  auto* h = d->getComponent<kit::Health>();
  return !h || !h->isDead();
}

engine::GameObject* Escort::pickChaser() {
  if (aliveChaser(current_.get())) return current_.get();
  current_ = nullptr;
  for (const auto& c : chasers) {
    engine::GameObject* d = c.get();
    if (!aliveChaser(d)) continue;
    bool kept = false;
    // A disabled or inactive escort no longer holds its chaser, so a dead escort's dragon is free
    // to be taken.
    for (Escort* other : engine().findObjectsOfType<Escort>())
      if (other != this && other->isActiveAndEnabled() && other->current_.get() == d) kept = true;
    if (kept) continue;
    current_ = d;
    break;
  }
  return current_.get();
}

void Escort::lateUpdate() {
  engine::GameObject* chaser = pickChaser();
  engine::GameObject* from = eye.get();
  if (!chaser || !from) return;  // nothing to keep beside: it hovers where it is
  const Vec3 eyeAt = from->transform().position();
  const Vec3 target = headOf(*chaser);
  const Vec3 line = target - eyeAt;
  const float distance = line.length();
  // Dividing by a distance this small would give no usable direction, so this frame is skipped.
  if (distance < 1e-3f) return;
  const Vec3 dir = line * (1 / distance);
  // At 20 units the bounds are -6 and 6, so a gap of -10 becomes -6; at 100 units it stays -10.
  const float along = std::clamp(gap, -kNearShare * distance, kNearShare * distance);
  const Vec3 head = distance <= reach ? target + dir * along + Vec3{0, rise, 0} : target + Vec3{0, kWaitAbove, 0};

  // Facing the eye, level.
  const float yaw = std::atan2(-dir.x, -dir.z) * engine::kRad2Deg;
  const engine::Quat facing = engine::Quat::fromYawPitchRoll(yaw, 0, 0);
  engine::GameObject* ownHead = gameObject().findChild("Head");
  const Vec3 headLocal = ownHead ? ownHead->transform().localPosition : Vec3{};
  // The origin is what gets moved, so the head's offset, turned to the new facing, is taken off
  // the wanted head position.
  Vec3 place = head - facing.rotate(headLocal);
  if (ground) place.y = std::max(place.y, ground(place.x, place.z) + kClearance);

  Vec3 at = transform().position();
  if (!placed_) {
    at = place;
    placed_ = true;
  } else {
    const Vec3 step = place - at;
    const float most = kCatchUp * engine().time().deltaTime;
    const float len = step.length();
    // At 0.02 s a frame the cap is 0.8 units. The test also catches a zero step, which would
    // otherwise be a division by zero.
    at = len <= most ? place : at + step * (most / len);
  }
  transform().setPosition(at);
  transform().setRotation(facing);
}
