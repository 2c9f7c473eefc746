#pragma once
// waypointmove: flies its object round a smooth (Catmull-Rom) path through
// `waypointArray`, one lap every 1 / `percentsPerSecond` seconds of scaled
// time, then starts the lap again from the first point.
//
// Every frame (update): the fraction grows by percentsPerSecond × delta, the
// object is put at that fraction of the path (engine::putOnPath), and a
// fraction of 1 or more (less kLapTolerance) goes back to 0. Nothing moves without waypoints.
// The object faces along its way: forward (+z) toward its motion since the
// last frame, pitched up or down with the climb; the path is smooth, so the
// turn is too. Standing still (paused, no waypoints) keeps the rotation.
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

class waypointmove : public engine::Behaviour<waypointmove> {
 public:
  static constexpr float kLapTolerance = 1e-5f;  // of a lap: float rounding of the summed fraction

  std::vector<engine::Vec3> waypointArray;  // world positions, set in the scene; typically 4-8 points
  float percentsPerSecond = 0.2f;           // laps per second (0.2: a 5 s lap)
  float currentPathPercent = 0;             // 0..1 along the path; starts at the first point

  void update() override;

 private:
  void faceAlong(engine::Vec3 motion);
};
