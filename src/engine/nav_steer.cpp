/*
 * Moves crowd agents one step: a desired velocity from path corners and neighbours, an
 * acceleration-limited move, then a push out of overlap. desiredVelocity leaves its result in
 * ag.dvel, but integrate steers toward ag.nvel, which nothing here writes, so the caller fills it
 * in between. Corners and neighbour lists must be current beforehand. resolveCollisions comes
 * last, since it corrects the positions integrate produced.
 */
#include "engine/nav_steer.hpp"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

namespace engine::navsteer {

namespace {

// Toward the next corner, bending early toward the one after (unit length, or zero).
void smoothSteer(const dtCrowdAgent& ag, float* dir) {
  dir[0] = dir[1] = dir[2] = 0;
  if (!ag.ncorners) return;
  const float* p0 = &ag.cornerVerts[0];
  // With a single corner left, p1 equals p0; the subtraction below then halves d0 and the heading
  // stays straight at that corner.
  const float* p1 = &ag.cornerVerts[static_cast<size_t>(std::min(1, ag.ncorners - 1)) * 3];
  float d0[3] = {p0[0] - ag.npos[0], 0, p0[2] - ag.npos[2]};
  float d1[3] = {p1[0] - ag.npos[0], 0, p1[2] - ag.npos[2]};
  const float len0 = dtVlen(d0), len1 = dtVlen(d1);
  if (len1 > 0.001f) dtVscale(d1, d1, 1.0f / len1);
  // From (0, 0) with corners (10, 0) and (10, 10), len0 is 10 and unit d1 is (0.71, 0.71), giving
  // about (6.5, -3.5) before normalising.
  dir[0] = d0[0] - d1[0] * len0 * 0.5f;
  dir[2] = d0[2] - d1[2] * len0 * 0.5f;
  const float len = dtVlen(dir);
  if (len > 1e-6f) dtVscale(dir, dir, 1.0f / len);
}

// The distance to the path's end when it is within `range`, else `range`.
float distanceToGoal(const dtCrowdAgent& ag, float range) {
  if (!ag.ncorners || !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return range;
  return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[static_cast<size_t>(ag.ncorners - 1) * 3]), range);
}

}  // namespace

void desiredVelocity(dtCrowdAgent& ag, dtCrowd& crowd) {
  float dvel[3];
  smoothSteer(ag, dvel);
  const float slowDown = ag.params.radius * 2;
  ag.desiredSpeed = ag.params.maxSpeed;
  // Radius must be above zero, as it divides here. With radius 1.5 the slow-down starts 3 units
  // from the end, and at 1.5 units the speed is half.
  dtVscale(dvel, dvel, ag.desiredSpeed * distanceToGoal(ag, slowDown) / slowDown);
  if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
    const float range = ag.params.collisionQueryRange, weight = ag.params.separationWeight;
    float disp[3] = {0, 0, 0}, w = 0;
    for (int j = 0; j < ag.nneis; ++j) {
      const dtCrowdAgent* nei = crowd.getAgent(ag.neis[j].idx);
      float diff[3];
      dtVsub(diff, ag.npos, nei->npos);
      diff[1] = 0;
      const float distSqr = dtVlenSqr(diff);
      if (distSqr < 0.00001f || distSqr > range * range) continue;
      const float dist = std::sqrt(distSqr);
      // Dividing by dist makes diff a unit vector, so coincident neighbours were skipped above.
      // The push fades with distance: at half the range it is 0.75 of the weight, at the full
      // range zero.
      dtVmad(disp, disp, diff, weight * (1.0f - (dist / range) * (dist / range)) / dist);
      w += 1.0f;
    }
    if (w > 0.0001f) {
      dtVmad(dvel, dvel, disp, 1.0f / w);
      const float speedSqr = dtVlenSqr(dvel), desiredSqr = ag.desiredSpeed * ag.desiredSpeed;
      if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
    }
  }
  dtVcopy(ag.dvel, dvel);
}

void integrate(dtCrowdAgent& ag, float dt) {
  float dv[3];
  dtVsub(dv, ag.nvel, ag.vel);
  const float ds = dtVlen(dv), maxDelta = ag.params.maxAcceleration * dt;
  if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
  dtVadd(ag.vel, ag.vel, dv);
  if (dtVlen(ag.vel) > 0.0001f)
    dtVmad(ag.npos, ag.npos, ag.vel, dt);
  else
    dtVset(ag.vel, 0, 0, 0);
}

void resolveCollisions(dtCrowd& crowd, const int* ids, int count) {
  constexpr float kResolveFactor = 0.7f;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < count; ++i) {
      dtCrowdAgent* ag = crowd.getEditableAgent(ids[i]);
      // Displacements are gathered for the whole list before any is applied, so the order of ids
      // does not affect a round.
      dtVset(ag->disp, 0, 0, 0);
      float w = 0;
      for (int j = 0; j < ag->nneis; ++j) {
        const int other = ag->neis[j].idx;
        const dtCrowdAgent* nei = crowd.getAgent(other);
        float diff[3];
        dtVsub(diff, ag->npos, nei->npos);
        diff[1] = 0;
        const float reach = ag->params.radius + nei->params.radius;
        float dist = dtVlenSqr(diff);
        if (dist > reach * reach) continue;
        dist = std::sqrt(dist);
        float pen;
        if (dist < 0.0001f) {
          // On top of each other: push the two apart sideways, each its own way.
          if (ids[i] > other)
            dtVset(diff, -ag->dvel[2], 0, ag->dvel[0]);
          else
            dtVset(diff, ag->dvel[2], 0, -ag->dvel[0]);
          pen = 0.01f;
        } else {
          // With reach 3 and dist 2 the factor is 0.175; times a diff of length 2 it moves this
          // agent 0.35, about a third of the overlap.
          pen = (1.0f / dist) * ((reach - dist) * 0.5f) * kResolveFactor;
        }
        dtVmad(ag->disp, ag->disp, diff, pen);
        w += 1.0f;
      }
      if (w > 0.0001f) dtVscale(ag->disp, ag->disp, 1.0f / w);
    }
    for (int i = 0; i < count; ++i) {
      dtCrowdAgent* ag = crowd.getEditableAgent(ids[i]);
      dtVadd(ag->npos, ag->npos, ag->disp);
    }
  }
}

}  // namespace engine::navsteer
