#pragma once
// The per-agent steps of Detour's crowd update, for the agents NavCrowd steps
// itself (see nav_crowd.hpp, "Work per update"): the same steering, slow-down,
// separation, acceleration limit and collision push as dtCrowd::update, so
// that an agent moves alike whichever of the two steps it.
#include <DetourCrowd.h>

namespace engine::navsteer {

// Desired velocity: steering at full speed, slowed at the path's end, pushed
// apart from the neighbours in ag.neis (indices into `agents`).
void desiredVelocity(dtCrowdAgent& ag, dtCrowd& crowd);

// The new velocity held to the acceleration limit, then the move by it.
void integrate(dtCrowdAgent& ag, float dt);

// Detour's collision push: the agents in `ids` (crowd indices) moved out of
// each other's radii, four rounds over their neighbour lists.
void resolveCollisions(dtCrowd& crowd, const int* ids, int count);

}  // namespace engine::navsteer
