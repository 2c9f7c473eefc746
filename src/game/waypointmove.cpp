#include "game/waypointmove.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/tween.hpp"

void waypointmove::update() {
  currentPathPercent += percentsPerSecond * engine().time().deltaTime;
  // putOnPath logs (and leaves the object) when there are no points.
  const engine::Vec3 before = transform().position();
  if (!waypointArray.empty()) engine::putOnPath(gameObject(), waypointArray, currentPathPercent);
  faceAlong(transform().position() - before);
  // A lap's float sum falls a hair short of 1 (0.2 × 1/60 added 300 times
  // gives 0.9999992): within kLapTolerance counts as a whole lap, so a 5 s lap
  // takes 300 frames at 60 fps and not 301.
  if (currentPathPercent >= 1 - kLapTolerance) currentPathPercent = 0;
}

void waypointmove::faceAlong(engine::Vec3 motion) {
  const float flat = std::sqrt(motion.x * motion.x + motion.z * motion.z);
  if (flat < 1e-4f) return;
  const float yaw = std::atan2(motion.x, motion.z) * engine::kRad2Deg;
  const float climb = std::atan2(motion.y, flat) * engine::kRad2Deg;
  transform().setRotation(engine::Quat::fromYawPitchRoll(yaw, climb, 0));
}
