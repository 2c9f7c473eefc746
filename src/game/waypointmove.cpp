#include "game/waypointmove.hpp"

#include "engine/engine.hpp"
#include "engine/tween.hpp"

void waypointmove::update() {
  currentPathPercent += percentsPerSecond * engine().time().deltaTime;
  // putOnPath logs (and leaves the object) when there are no points.
  if (!waypointArray.empty()) engine::putOnPath(gameObject(), waypointArray, currentPathPercent);
  // A lap's float sum falls a hair short of 1 (0.2 × 1/60 added 300 times
  // gives 0.9999992): within kLapTolerance counts as a whole lap, so a 5 s lap
  // takes 300 frames at 60 fps and not 301.
  if (currentPathPercent >= 1 - kLapTolerance) currentPathPercent = 0;
}
