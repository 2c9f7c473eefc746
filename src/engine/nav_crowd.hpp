#pragma once
// NavCrowd: agents walking on a NavMesh, over Detour's dtCrowd, with the
// per-agent answers a game's navigation agent gives.
//
//   addAgent(p, params)        snapped to the reachable mesh within def.placementDistance
//                              first (dtCrowd silently keeps off-mesh agents invalid);
//                              kNoNavAgent when nothing is near or the crowd is full
//   setDestination(id, t)      t snapped to the reachable mesh within def.targetSnapExtents
//                              (a box); false when off the mesh or the agent is disabled.
//                              Safe to call every frame: see "Throttling" below
//   update(dt)                 seconds; advances every enabled agent
//   position(id)               x/z on the mesh, y = terrain height (the mesh floats a little)
//   remainingDistance(id)      along the path to the destination (see below)
//   pathPending(id)            a path search for the latest destination is not finished
//   hasArrived(id)             destination reached within the stopping distance
//   setEnabled(id, on)         off: the agent leaves the simulation where it stands, its
//                              destination is cleared, velocity reads zero; on: it rejoins
//                              there and can be given a destination again
//
// remainingDistance: +infinity while no destination is set, while a path is
// pending, or when the path search failed; otherwise the length of the
// straight path through the corridor's corners plus, for a partial path, the
// straight line from its end to the destination; 0 at the destination.
//
// remainingWithin answers as remainingDistance would, but a path at least
// as long as the straight line to the destination is not walked while that
// line is longer than the distance asked about (with a margin for rounding).
//
// Arrival (the crowd has no stopping distance): a valid destination, no
// path pending, a complete path (its last poly is the destination's) and a
// remaining distance at most max(stoppingDistance, kNavArriveTolerance). An
// agent that arrives with a stopping distance above 0 halts there (its
// speed limit drops to 0 until its next destination).
//
// Paths: a destination's path is searched in full in the next update (not
// through Detour's queue, which serves eight searches at a time and leaves
// hundreds of agents on stub paths for seconds).
//
// Throttling: a fresh path request restarts the search and the walk along
// it, so a chase target set every frame would never be reached. A destination within
// def.retargetDistance of the latest one is ignored; a farther one is
// requested at once when the agent is idle, arrived or its path failed, and
// otherwise kept and requested by update() once no search is pending and
// def.retargetInterval has passed since the last request (pathPending()
// reads true meanwhile).
//
// Avoidance: each agent picks its velocity among sampled candidates that
// keep clear of its neighbours (at most six, within 12 radii). A level's few
// dragons get Detour's full adaptive pattern (7 directions, 2 rings, 5
// refinements); a crowd of more than def.fineAvoidanceAgents agents in the
// simulation refines twice instead of five times and samples each agent every
// other update (keeping the velocity it chose in between), so its cost per
// agent stays flat while the crowd grows. The switch happens at update(), for
// all agents.
//
// Work per update: an agent that walks a valid path is stepped by the crowd
// itself, not by Detour's update, with Detour's steering, separation,
// avoidance and collision push; its corners are found again only when it
// enters another poly, nears its next corner or every few updates. Alone (no
// neighbour may meet it: on the velocities both have, none comes within twice
// their radii inside the avoidance horizon) it has no avoidance, separation or
// collision to resolve. Agents that just joined, wait for a re-plan, stand in
// a throng, or have one of those around them go through Detour's update.
//
// Deterministic: the same calls in the same order give the same motion.
// Main thread only.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav_point.hpp"
#include "engine/navmesh.hpp"

class dtCrowd;
struct dtCrowdAgent;
class dtObstacleAvoidanceQuery;
class dtNavMeshQuery;
class dtProximityGrid;

namespace engine {

using NavAgentId = int;
inline constexpr NavAgentId kNoNavAgent = -1;
inline constexpr float kNavArriveTolerance = 0.1f;  // units: "at the destination"
inline constexpr float kNavNoDistance = std::numeric_limits<float>::infinity();

struct NavCrowdDef {
  int maxAgents = 32;
  float maxAgentRadius = 3.0f;           // units: no agent may be wider
  float placementDistance = 50.0f;       // units: addAgent snaps from at most this far
  NavPoint targetSnapExtents{4, 12, 4};  // units: half-size of the box a destination snaps within
  float retargetDistance = 1.0f;         // units: smaller destination changes are ignored
  float retargetInterval = 0.25f;        // seconds between path requests of a moving destination
  int fineAvoidanceAgents = 32;          // agents in the simulation up to which avoidance samples
                                         // Detour's full pattern (75 velocities); more share a
                                         // coarser one (30): see "Avoidance" above
};

struct NavAgentParams {
  float radius = 1.5f;            // units; at most NavCrowdDef::maxAgentRadius
  float height = 4.0f;            // units
  float speed = 8.0f;             // units per second
  float acceleration = 30.0f;     // units per second²
  float stoppingDistance = 2.0f;  // units: arrival distance
  float separationWeight = 2.0f;  // how hard agents keep apart
};

class NavCrowd {
 public:
  explicit NavCrowd(const NavMesh& mesh, const NavCrowdDef& def = {});  // mesh must outlive the crowd
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  NavAgentId addAgent(NavPoint position, const NavAgentParams& params = {});
  void removeAgent(NavAgentId id);
  bool valid(NavAgentId id) const;  // added and not removed

  bool setDestination(NavAgentId id, NavPoint target);
  void resetPath(NavAgentId id);  // forget the destination; the agent slows to a stop
  void update(float dt);

  NavPoint position(NavAgentId id) const;
  NavPoint meshPosition(NavAgentId id) const;                // y on the navigation mesh
  NavPoint velocity(NavAgentId id) const;                    // zero while disabled
  std::optional<NavPoint> destination(NavAgentId id) const;  // latest accepted, snapped
  float remainingDistance(NavAgentId id) const;
  bool remainingWithin(NavAgentId id, float units) const;  // remainingDistance(id) <= units, cheaply while far
  bool pathPending(NavAgentId id) const;
  bool hasArrived(NavAgentId id) const;

  float speed(NavAgentId id) const;
  void setSpeed(NavAgentId id, float unitsPerSecond);
  float stoppingDistance(NavAgentId id) const;
  void setStoppingDistance(NavAgentId id, float units);
  bool enabled(NavAgentId id) const;
  void setEnabled(NavAgentId id, bool on);

  int pathRequests(NavAgentId id) const;  // searches started so far (shows the throttle at work)
  int stepsAlone(NavAgentId id) const;    // updates it was stepped alone (see "Work per update")

 private:
  struct Slot;
  Slot* slot(NavAgentId id, const char* where);
  const Slot* slot(NavAgentId id) const;
  bool crowdPending(const Slot& s) const;
  bool canRequestNow(const Slot& s) const;
  void request(Slot& s, unsigned int ref, NavPoint target);
  void applyParams(Slot& s);
  void haltIfArrived(Slot& s);
  float walkRemaining(const Slot& s) const;
  void planPaths();
  void planWork();
  void stepOwn(float dt);
  void findNeighbours(const Slot& s, dtCrowdAgent& ag) const;
  void sampleAvoidance(Slot& s, dtCrowdAgent& ag);

  const NavMesh& mesh_;
  NavCrowdDef def_;
  dtCrowd* crowd_ = nullptr;
  std::vector<Slot> slots_;
  unsigned char avoidance_ = 0;  // Detour's avoidance settings in use: 0 fine, 1 coarse
  dtNavMeshQuery* planner_ = nullptr;          // this crowd's own query for full path searches
  dtObstacleAvoidanceQuery* avoid_ = nullptr;  // velocity sampling for the agents stepped here
  dtProximityGrid* grid_ = nullptr;  // every agent in the simulation, by slot: who may meet whom
  std::vector<int> own_;   // slots stepped here in this update (stepOwn)
  std::vector<int> near_;  // their crowd indices, of those near others
  bool requested_ = false;  // a destination was handed to Detour since the last update (planPaths)
  bool joined_ = false;   // an agent joined the simulation since the last update
  float lastDt_ = 0;      // seconds the update under way advances
  uint64_t frame_ = 0;           // updates so far (staggers the periodic work)
  uint64_t stamp_ = 1;           // bumped by every change to the crowd: remainingDistance answers cached within one
};

}  // namespace engine
