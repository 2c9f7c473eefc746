#include "engine/nav_crowd.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourProximityGrid.h>

#include <algorithm>
#include <string>

#include "engine/log.hpp"
#include "engine/nav_steer.hpp"

namespace engine {

struct NavCrowd::Slot {
  bool used = false;
  bool enabled = true;
  int index = -1;  // dtCrowd agent index while in the simulation
  NavAgentParams params;
  NavPoint parked;         // where a disabled agent stands (mesh height)
  bool hasTarget = false;  // a request was handed to the crowd
  NavPoint target;
  dtPolyRef targetRef = 0;
  bool deferred = false;  // a newer destination waits for the throttle
  NavPoint deferredTarget;
  dtPolyRef deferredRef = 0;
  float sinceRequest = 0;  // seconds since the last request
  bool halted = false;     // arrived: speed limit held at 0
  int requests = 0;
  bool seen = false;  // through one update in the simulation: its neighbours are known
  enum class Step : unsigned char { detour, alone, near };
  Step step = Step::detour;  // who steps it in this update (see planWork)
  int stepsAlone = 0;
  std::vector<unsigned short> around;  // slots within reach when last looked up (planWork)
  bool throng = false;                 // too many around to follow
  bool sampled = false;  // avoidVel holds the velocity sampled in the last update
  float avoidVel[3] = {0, 0, 0};
  dtPolyRef cornersFrom = 0;  // the corridor's first poly when its corners were last found
  // remainingDistance walks the corridor; a game asks it every frame, the
  // crowd's own arrival check too. The answer holds until the crowd changes.
  mutable uint64_t remainingStamp = 0;
  mutable float remaining = 0;
};

namespace {

constexpr int kMaxStraightPath = 256;
constexpr int kMaxPath = 256;     // polys in a corridor: what Detour's crowd gives its agents
constexpr int kPlanNodes = 4096;  // search nodes of a full path search: as Detour's path queue

constexpr unsigned char kFineAvoidance = 0, kCoarseAvoidance = 1;
// An agent samples avoiding velocities only while a neighbour may meet it: on
// their velocities as they stand, the two come within twice their radii inside
// the avoidance horizon. Such an agent also takes the corridor's shortcut by
// ray in every update (skipping it bends the paths through a jam); one alone
// every this many updates.
constexpr float kAvoidanceHorizon = 1.5f;  // seconds ahead (Detour samples 2.5 s ahead once engaged)
constexpr float kAvoidanceMargin = 2.0f;   // times the two radii: how close counts as meeting
constexpr uint64_t kShortcutFrames = 8;
// An agent alone finds its corners again when it enters another poly, comes
// within this many radii of its next corner, or every kCornerFrames updates.
constexpr float kCornerNearRadii = 2;
constexpr uint64_t kCornerFrames = 8;
constexpr int kCheckLookahead = 10;
constexpr uint64_t kNeighbourFrames = 4;  // updates between an agent's neighbour look-ups
constexpr int kMaxAround = 48;            // neighbours followed; more count as a throng  // Detour's own: a partial path this short is re-planned

dtCrowdAgentParams detourParams(const NavAgentParams& p, bool halted, unsigned char avoidance) {
  dtCrowdAgentParams d{};
  d.radius = p.radius;
  d.height = p.height;
  d.maxAcceleration = p.acceleration;
  // A zero limit brakes a halted agent while it keeps its target and its place in the simulation.
  d.maxSpeed = halted ? 0.0f : p.speed;
  // Both ranges grow with the agent: radius 1.5 looks 18 units around for neighbours and up to 45
  // units along the path for shortcuts.
  d.collisionQueryRange = p.radius * 12;
  d.pathOptimizationRange = p.radius * 30;
  d.separationWeight = p.separationWeight;
  d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  d.obstacleAvoidanceType = avoidance;
  d.queryFilterType = 0;
  return d;
}

// Detour passes points as three consecutive floats; calls that hand it &point.x rely on NavPoint
// having the same layout.
NavPoint toPoint(const float* v) { return {v[0], v[1], v[2]}; }

// Whether two agents may come near each other within the horizon: the closest
// approach of the two on their current velocities (each update looks again,
// so a turn is seen in time).
bool mayMeet(const dtCrowdAgent& a, const dtCrowdAgent& b) {
  const float reach = (a.params.radius + b.params.radius) * kAvoidanceMargin;
  const float dx = b.npos[0] - a.npos[0], dz = b.npos[2] - a.npos[2];
  const float vx = b.vel[0] - a.vel[0], vz = b.vel[2] - a.vel[2];
  const float vv = vx * vx + vz * vz;
  const float t = vv > 1e-6f ? std::clamp(-(dx * vx + dz * vz) / vv, 0.0f, kAvoidanceHorizon) : 0.0f;
  const float cx = dx + vx * t, cz = dz + vz * t;
  return cx * cx + cz * cz < reach * reach;
}

}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdDef& def)
    : mesh_(mesh), def_(def), crowd_(dtAllocCrowd()), slots_(std::max(def.maxAgents, 1)) {
  if (!crowd_ || !crowd_->init(static_cast<int>(slots_.size()), def_.maxAgentRadius, mesh_.detourMesh())) {
    log().error("NavCrowd: Detour could not create the crowd (out of memory, or the mesh failed to build)");
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    return;
  }
  // Type 0 keeps Detour's defaults; type 1 is the same weighting, refined twice.
  dtObstacleAvoidanceParams coarse = *crowd_->getObstacleAvoidanceParams(kFineAvoidance);
  coarse.adaptiveDepth = 2;
  crowd_->setObstacleAvoidanceParams(kCoarseAvoidance, &coarse);
  // Islands are off limits to paths as they are to sampling.
  *crowd_->getEditableFilter(0) = mesh_.walkFilter();
  // The mesh is shared by every engine in the process (and engines may run on
  // threads), its own query with it: searches, which write their query's node
  // pool, run on the crowd's own query.
  planner_ = dtAllocNavMeshQuery();
  if (!planner_ || dtStatusFailed(planner_->init(mesh_.detourMesh(), kPlanNodes))) {
    dtFreeNavMeshQuery(planner_);
    planner_ = nullptr;
  }
  avoid_ = dtAllocObstacleAvoidanceQuery();
  if (!avoid_ || !avoid_->init(DT_CROWDAGENT_MAX_NEIGHBOURS, 8)) {
    dtFreeObstacleAvoidanceQuery(avoid_);
    avoid_ = nullptr;
  }
  grid_ = dtAllocProximityGrid();
  if (!grid_ || !grid_->init(static_cast<int>(slots_.size()) * 4, def_.maxAgentRadius * 3)) {
    dtFreeProximityGrid(grid_);
    grid_ = nullptr;
  }
}

NavCrowd::~NavCrowd() {
  dtFreeNavMeshQuery(planner_);
  dtFreeObstacleAvoidanceQuery(avoid_);
  dtFreeProximityGrid(grid_);
  dtFreeCrowd(crowd_);
}

// Lookup for calls that change an agent, where an unknown id earns a warning. The const overload
// stays silent, so queries can probe ids freely.
NavCrowd::Slot* NavCrowd::slot(NavAgentId id, const char* where) {
  if (id >= 0 && id < static_cast<int>(slots_.size()) && slots_[id].used) return &slots_[id];
  log().warning(std::string("NavCrowd::") + where + ": agent " + std::to_string(id) +
                " does not exist; use an id returned by addAgent");
  return nullptr;
}

const NavCrowd::Slot* NavCrowd::slot(NavAgentId id) const {
  if (id >= 0 && id < static_cast<int>(slots_.size()) && slots_[id].used) return &slots_[id];
  return nullptr;
}

bool NavCrowd::valid(NavAgentId id) const { return slot(id) != nullptr; }

NavAgentId NavCrowd::addAgent(NavPoint position, const NavAgentParams& params) {
  ++stamp_;
  if (!crowd_) return kNoNavAgent;
  const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.used; });
  if (free == slots_.end()) {
    log().warning("NavCrowd::addAgent: the crowd is full; raise NavCrowdDef::maxAgents");
    return kNoNavAgent;
  }
  const auto snapped = mesh_.findNearest(position, def_.placementDistance);
  if (!snapped) {
    log().warning("NavCrowd::addAgent: no reachable navigation mesh within " + std::to_string(def_.placementDistance) +
                  " units; place the agent on the plain");
    return kNoNavAgent;
  }
  NavAgentParams p = params;
  p.radius = std::min(p.radius, def_.maxAgentRadius);
  const dtCrowdAgentParams d = detourParams(p, false, avoidance_);
  const int index = crowd_->addAgent(&snapped->x, &d);
  if (index < 0) return kNoNavAgent;
  if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
    crowd_->removeAgent(index);
    return kNoNavAgent;
  }
  *free = Slot{};
  joined_ = true;
  free->used = true;
  free->index = index;
  free->params = p;
  return static_cast<NavAgentId>(free - slots_.begin());
}

void NavCrowd::removeAgent(NavAgentId id) {
  ++stamp_;
  Slot* s = slot(id, "removeAgent");
  if (!s) return;
  // A disabled agent has already left Detour, so only its slot needs clearing.
  if (s->index >= 0) crowd_->removeAgent(s->index);
  *s = Slot{};
}

bool NavCrowd::crowdPending(const Slot& s) const {
  if (s.index < 0) return false;
  const unsigned char state = crowd_->getAgent(s.index)->targetState;
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Decides whether a new target may go to Detour now. A first target or a halted agent need not
// wait, and neither does a failed path. A running search is left to finish, since restarting it on
// each change could keep it from ever completing. On a valid path the interval applies: if it is
// 0.5 s and the last request was 0.3 s ago, the target waits another 0.2 s.
bool NavCrowd::canRequestNow(const Slot& s) const {
  if (!s.hasTarget || s.halted) return true;
  if (crowdPending(s)) return false;
  if (crowd_->getAgent(s.index)->targetState != DT_CROWDAGENT_TARGET_VALID) return true;
  return s.sinceRequest >= def_.retargetInterval;
}

void NavCrowd::request(Slot& s, dtPolyRef ref, NavPoint target) {
  ++stamp_;
  if (s.halted) {
    s.halted = false;
    applyParams(s);
  }
  crowd_->requestMoveTarget(s.index, ref, &target.x);
  requested_ = true;
  s.hasTarget = true;
  s.target = target;
  s.targetRef = ref;
  s.deferred = false;
  s.sinceRequest = 0;
  ++s.requests;
}

bool NavCrowd::setDestination(NavAgentId id, NavPoint target) {
  Slot* s = slot(id, "setDestination");
  if (!s) return false;
  if (!s->enabled) {
    log().warning("NavCrowd::setDestination: agent " + std::to_string(id) + " is disabled; enable it first");
    return false;
  }
  dtPolyRef ref = 0;
  NavPoint snapped;
  crowd_->getNavMeshQuery()->findNearestPoly(&target.x, &def_.targetSnapExtents.x, &mesh_.walkFilter(), &ref,
                                             &snapped.x);
  if (!ref) return false;  // off the reachable mesh: the current path is kept
  const std::optional<NavPoint> latest = destination(id);
  const bool failed =
      s->hasTarget && !s->deferred && crowd_->getAgent(s->index)->targetState == DT_CROWDAGENT_TARGET_FAILED;
  if (latest && !failed && distance(*latest, snapped) <= def_.retargetDistance) return true;
  if (canRequestNow(*s)) {
    request(*s, ref, snapped);
  } else {
    s->deferred = true;
    s->deferredTarget = snapped;
    s->deferredRef = ref;
  }
  return true;
}

void NavCrowd::resetPath(NavAgentId id) {
  ++stamp_;
  Slot* s = slot(id, "resetPath");
  if (!s || s->index < 0) return;
  crowd_->resetMoveTarget(s->index);
  s->hasTarget = s->deferred = false;
  // Lifts the arrival halt so that the speed limit is back in place for the next destination.
  if (s->halted) {
    s->halted = false;
    applyParams(*s);
  }
}

void NavCrowd::update(float dt) {
  ++stamp_;
  if (!crowd_ || !(dt > 0)) return;
  int simulated = 0;
  for (Slot& s : slots_) {
    if (!s.used || s.index < 0) continue;
    ++simulated;
    s.sinceRequest += dt;
    if (s.deferred && canRequestNow(s)) request(s, s.deferredRef, s.deferredTarget);
  }
  const unsigned char avoidance = simulated > def_.fineAvoidanceAgents ? kCoarseAvoidance : kFineAvoidance;
  if (avoidance != avoidance_) {
    avoidance_ = avoidance;
    for (Slot& s : slots_)
      if (s.used) applyParams(s);
  }
  lastDt_ = dt;
  planPaths();
  planWork();
  crowd_->update(dt, nullptr);
  stepOwn(dt);
  ++frame_;
  for (Slot& s : slots_)
    if (s.used && s.index >= 0) haltIfArrived(s);
}

void NavCrowd::planPaths() {
  // Detour's crowd serves new destinations through a queue of fixed width
  // (eight searches, 100 search steps an update): with hundreds of agents
  // asking at once they wait seconds on a stub path and go through the
  // crowd's full update meanwhile. Every new destination is searched in full
  // here instead, in the update it was asked for, and handed to the agent as
  // Detour hands over a finished search.
  if (!requested_ || !planner_) return;  // without its own query Detour's queue serves them
  requested_ = false;
  dtNavMeshQuery* query = planner_;
  dtPolyRef path[kMaxPath];
  for (Slot& s : slots_) {
    if (!s.used || s.index < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.index);
    if (ag->targetState != DT_CROWDAGENT_TARGET_REQUESTING || ag->targetReplan) continue;
    const dtQueryFilter* filter = crowd_->getFilter(ag->params.queryFilterType);
    int count = 0;
    const dtStatus status = query->findPath(ag->corridor.getFirstPoly(), ag->targetRef, ag->npos, ag->targetPos,
                                            filter, path, &count, kMaxPath);
    float target[3];
    dtVcopy(target, ag->targetPos);
    bool valid = dtStatusSucceed(status) && count > 0;
    if (valid && path[count - 1] != ag->targetRef)
      valid = dtStatusSucceed(query->closestPointOnPoly(path[count - 1], ag->targetPos, target, nullptr));
    ag->targetReplanTime = 0;
    if (!valid) {
      ag->targetState = DT_CROWDAGENT_TARGET_FAILED;
      continue;
    }
    ag->partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
    ag->corridor.setCorridor(target, path, count);
    ag->boundary.reset();
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  }
}

void NavCrowd::planWork() {
  // What each agent recomputes in this update, from where its neighbours stand
  // and go now: velocity sampling only with a neighbour that may meet it, the
  // corridor's shortcut then too, or else every kShortcutFrames-th update,
  // staggered. An agent walking a valid path that Detour would not re-plan in
  // this update leaves Detour's update and is stepped by stepOwn (corners kept
  // between updates): alone when none may meet it, near otherwise, as long as
  // everyone around it is stepped here too (a neighbour in Detour's update
  // would not see it, so the two go there together). Throngs, new agents and
  // agents waiting for a path stay in Detour's update.
  // Who is around whom is looked up every kNeighbourFrames updates per agent
  // (staggered), over the query range widened by what the two could close
  // meanwhile, and at once for everyone after an agent joined.
  float fastest = 0;
  for (Slot& s : slots_) {
    s.step = Slot::Step::detour;
    if (s.used && s.index >= 0) fastest = std::max(fastest, crowd_->getAgent(s.index)->params.maxSpeed);
  }
  if (grid_) grid_->clear();
  for (size_t i = 0; i < slots_.size() && grid_; ++i) {
    const Slot& s = slots_[i];
    if (!s.used || s.index < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(s.index);
    const float r = ag->params.radius;
    grid_->addItem(static_cast<unsigned short>(i), ag->npos[0] - r, ag->npos[2] - r, ag->npos[0] + r, ag->npos[2] + r);
  }
  const bool everyone = joined_;
  joined_ = false;
  unsigned short ids[kMaxAround];
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.used || s.index < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.index);
    const bool fresh = !s.seen || !grid_;
    bool near = fresh;
    s.seen = true;
    if (grid_ && (everyone || near || (frame_ + i) % kNeighbourFrames == 0)) {
      const float range = ag->params.collisionQueryRange +
                          (ag->params.maxSpeed + fastest) * lastDt_ * static_cast<float>(kNeighbourFrames);
      const int n = grid_->queryItems(ag->npos[0] - range, ag->npos[2] - range, ag->npos[0] + range,
                                      ag->npos[2] + range, ids, kMaxAround);
      s.throng = n >= kMaxAround;  // more than it can follow: Detour sorts it out
      s.around.assign(ids, ids + n);
      std::erase(s.around, static_cast<unsigned short>(i));
    }
    near = near || s.throng;
    for (size_t k = 0; k < s.around.size() && !near; ++k) {
      const Slot& other = slots_[s.around[k]];
      if (other.used && other.index >= 0) near = mayMeet(*ag, *crowd_->getAgent(other.index));
    }
    const bool shortcut = near || (frame_ + i) % kShortcutFrames == 0;
    unsigned char flags = ag->params.updateFlags & ~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS);
    if (near) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (shortcut) flags |= DT_CROWD_OPTIMIZE_VIS;
    ag->params.updateFlags = flags;
    const bool walking = !fresh && !s.throng && ag->state == DT_CROWDAGENT_STATE_WALKING &&
                         ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->targetReplan &&
                         (ag->corridor.getPathCount() >= kCheckLookahead || ag->corridor.getLastPoly() == ag->targetRef);
    if (walking) s.step = near ? Slot::Step::near : Slot::Step::alone;
  }
  for (Slot& s : slots_) {
    if (s.step == Slot::Step::near)
      for (const unsigned short k : s.around)
        if (slots_[k].used && slots_[k].index >= 0 && slots_[k].step == Slot::Step::detour) {
          s.step = Slot::Step::detour;
          break;
        }
    // Out of Detour's update (and its neighbour grid) until stepOwn.
    if (s.step != Slot::Step::detour) crowd_->getEditableAgent(s.index)->active = false;
  }
}

void NavCrowd::stepOwn(float dt) {
  // Detour's steps for the agents planWork took out of its update, in its
  // order: corners (kept between updates, see kCornerFrames), steering with
  // the slow-down at the path's end and, for those near others, separation and
  // sampled avoidance; then the acceleration limit and the move for all, the
  // collision push among those near others, the move along the mesh.
  dtNavMeshQuery* query = const_cast<dtNavMeshQuery*>(crowd_->getNavMeshQuery());
  own_.clear();
  near_.clear();
  for (Slot& s : slots_)
    if (s.step != Slot::Step::detour) {
      crowd_->getEditableAgent(s.index)->active = true;
      own_.push_back(static_cast<int>(&s - slots_.data()));
    }
  for (const int i : own_) {
    Slot& s = slots_[static_cast<size_t>(i)];
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.index);
    const dtQueryFilter* filter = crowd_->getFilter(ag->params.queryFilterType);
    ag->targetReplanTime += dt;
    ag->topologyOptTime += dt;
    const uint64_t turn = frame_ + static_cast<uint64_t>(i);  // staggers the periodic work
    const float nearCorner = ag->params.radius * kCornerNearRadii;
    const bool stale = ag->ncorners == 0 || s.cornersFrom != ag->corridor.getFirstPoly() || turn % kCornerFrames == 0 ||
                       dtVdist2DSqr(ag->npos, ag->cornerVerts) < nearCorner * nearCorner;
    if (stale) {
      ag->ncorners = ag->corridor.findCorners(ag->cornerVerts, ag->cornerFlags, ag->cornerPolys,
                                              DT_CROWDAGENT_MAX_CORNERS, query, filter);
      s.cornersFrom = ag->corridor.getFirstPoly();
    }
    const bool shortcut = stale || (s.step == Slot::Step::near && turn % 2 == 0);
    if (shortcut && (ag->params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag->ncorners > 0)
      ag->corridor.optimizePathVisibility(&ag->cornerVerts[static_cast<size_t>(std::min(1, ag->ncorners - 1)) * 3],
                                          ag->params.pathOptimizationRange, query, filter);
    ag->nneis = 0;
    if (s.step == Slot::Step::near) {
      near_.push_back(s.index);
      findNeighbours(s, *ag);
      const float range = ag->params.collisionQueryRange;
      if (dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) > range * range * 0.0625f)
        ag->boundary.update(ag->corridor.getFirstPoly(), ag->npos, range, query, filter);
    }
    navsteer::desiredVelocity(*ag, *crowd_);
    if (s.step != Slot::Step::near || !avoid_) {
      s.sampled = false;
      dtVcopy(ag->nvel, ag->dvel);
    } else if (avoidance_ == kFineAvoidance || !s.sampled || turn % 2 == 0) {
      sampleAvoidance(s, *ag);
    } else {
      // A large crowd samples every other update, staggered, and keeps the
      // velocity it chose in between (see "Avoidance").
      dtVcopy(ag->nvel, s.avoidVel);
    }
  }
  for (const int i : own_) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(slots_[static_cast<size_t>(i)].index);
    navsteer::integrate(*ag, dt);
    dtVset(ag->disp, 0, 0, 0);
  }
  navsteer::resolveCollisions(*crowd_, near_.data(), static_cast<int>(near_.size()));
  for (const int i : own_) {
    Slot& s = slots_[static_cast<size_t>(i)];
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.index);
    ag->corridor.movePosition(ag->npos, query, crowd_->getFilter(ag->params.queryFilterType));
    dtVcopy(ag->npos, ag->corridor.getPos());
    if (s.step == Slot::Step::alone) ++s.stepsAlone;
    s.step = Slot::Step::detour;
  }
}

void NavCrowd::sampleAvoidance(Slot& s, dtCrowdAgent& ag) {
  // Detour's velocity sampling against the neighbours and the walls ahead.
  avoid_->reset();
  for (int j = 0; j < ag.nneis; ++j) {
    const dtCrowdAgent* nei = crowd_->getAgent(ag.neis[j].idx);
    avoid_->addCircle(nei->npos, nei->params.radius, nei->vel, nei->dvel);
  }
  for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
    const float* seg = ag.boundary.getSegment(j);
    if (dtTriArea2D(ag.npos, seg, seg + 3) >= 0.0f) avoid_->addSegment(seg, seg + 3);
  }
  avoid_->sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                                 crowd_->getObstacleAvoidanceParams(ag.params.obstacleAvoidanceType), nullptr);
  dtVcopy(s.avoidVel, ag.nvel);
  s.sampled = true;
}

void NavCrowd::findNeighbours(const Slot& s, dtCrowdAgent& ag) const {
  // Detour's choice: the nearest few within the query range and the two heights.
  ag.nneis = 0;
  const float range = ag.params.collisionQueryRange;
  for (const unsigned short k : s.around) {
    const Slot& other = slots_[k];
    if (!other.used || other.index < 0) continue;
    const dtCrowdAgent* nei = crowd_->getAgent(other.index);
    float diff[3];
    dtVsub(diff, ag.npos, nei->npos);
    if (std::fabs(diff[1]) >= (ag.params.height + nei->params.height) / 2.0f) continue;
    diff[1] = 0;
    const float dist = dtVlenSqr(diff);
    if (dist > range * range) continue;
    int at = ag.nneis;
    while (at > 0 && ag.neis[at - 1].dist > dist) --at;
    if (at >= DT_CROWDAGENT_MAX_NEIGHBOURS) continue;
    const int last = std::min(ag.nneis, DT_CROWDAGENT_MAX_NEIGHBOURS - 1);
    for (int j = last; j > at; --j) ag.neis[j] = ag.neis[j - 1];
    ag.neis[at].idx = other.index;
    ag.neis[at].dist = dist;
    ag.nneis = std::min(ag.nneis + 1, DT_CROWDAGENT_MAX_NEIGHBOURS);
  }
}

// Stops an agent inside its stopping distance, where Detour alone would carry on to the target
// itself. A stopping distance of 0 turns this off. While a newer target is pending hasArrived is
// false, so the agent keeps walking.
void NavCrowd::haltIfArrived(Slot& s) {
  if (s.halted || s.params.stoppingDistance <= 0 || !s.hasTarget) return;
  const dtCrowdAgent* ag = crowd_->getAgent(s.index);
  // The straight line is a lower bound of the path: skip the path walk while far.
  if (distance(toPoint(ag->npos), s.target) > s.params.stoppingDistance) return;
  if (!hasArrived(static_cast<NavAgentId>(&s - slots_.data()))) return;
  s.halted = true;
  applyParams(s);
}

void NavCrowd::applyParams(Slot& s) {
  ++stamp_;
  if (s.index < 0) return;
  const dtCrowdAgentParams d = detourParams(s.params, s.halted, avoidance_);
  crowd_->updateAgentParameters(s.index, &d);
}

NavPoint NavCrowd::meshPosition(NavAgentId id) const {
  const Slot* s = slot(id);
  if (!s) return {};
  return s->index >= 0 ? toPoint(crowd_->getAgent(s->index)->npos) : s->parked;
}

NavPoint NavCrowd::position(NavAgentId id) const {
  NavPoint p = meshPosition(id);
  // Height comes from the terrain, not from the navigation mesh, whose surface only approximates
  // the ground.
  p.y = mesh_.terrain().heightAt(p.x, p.z);
  return p;
}

NavPoint NavCrowd::velocity(NavAgentId id) const {
  const Slot* s = slot(id);
  if (!s || s->index < 0) return {};
  return toPoint(crowd_->getAgent(s->index)->vel);
}

std::optional<NavPoint> NavCrowd::destination(NavAgentId id) const {
  const Slot* s = slot(id);
  if (!s) return std::nullopt;
  // The waiting target wins, so callers see the latest order even while the agent still walks to
  // the previous one.
  if (s->deferred) return s->deferredTarget;
  if (s->hasTarget) return s->target;
  return std::nullopt;
}

bool NavCrowd::pathPending(NavAgentId id) const {
  const Slot* s = slot(id);
  return s && (s->deferred || crowdPending(*s));
}

// Gives kNavNoDistance whenever no finished path leads to the latest target. Otherwise the
// corridor is walked at most once per stamp_ value, and repeated calls reuse the result.
float NavCrowd::remainingDistance(NavAgentId id) const {
  const Slot* s = slot(id);
  if (!s || s->index < 0 || !s->hasTarget || pathPending(id)) return kNavNoDistance;
  if (s->remainingStamp != stamp_) {
    s->remaining = walkRemaining(*s);
    s->remainingStamp = stamp_;
  }
  return s->remaining;
}

bool NavCrowd::remainingWithin(NavAgentId id, float units) const {
  const Slot* s = slot(id);
  // With a fresh cached value the shortcut is pointless, so it is tried only when a walk would be
  // needed.
  if (s && s->index >= 0 && s->hasTarget && s->remainingStamp != stamp_ && !pathPending(id)) {
    const dtCrowdAgent* ag = crowd_->getAgent(s->index);
    // Every answer of the walk is at least the nearer of these two lines.
    const NavPoint at = toPoint(ag->npos);
    const float line = std::min(distance(at, toPoint(ag->corridor.getTarget())), distance(at, toPoint(ag->targetPos)));
    // The margin absorbs rounding in the summed walk, so the shortcut agrees with the full answer.
    // For a line of 100 it is 0.001 + 0.01 = 0.011, so limits below 99.989 are rejected without a
    // walk.
    if (line > units + 1e-3f + line * 1e-4f) return false;
  }
  return remainingDistance(id) <= units;
}

float NavCrowd::walkRemaining(const Slot& s) const {
  const dtCrowdAgent* ag = crowd_->getAgent(s.index);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return kNavNoDistance;

  const dtPathCorridor& corridor = ag->corridor;
  float points[kMaxStraightPath * 3];
  int count = 0;
  const dtStatus status =
      mesh_.detourQuery()->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount(),
                                            points, nullptr, nullptr, &count, kMaxStraightPath);
  if (dtStatusFailed(status) || count == 0) return distance(toPoint(ag->npos), toPoint(ag->targetPos));
  float total = 0;
  NavPoint from = toPoint(ag->npos);
  for (int i = 0; i < count; ++i) {
    const NavPoint to = toPoint(&points[static_cast<size_t>(i) * 3]);
    total += distance(from, to);
    from = to;
  }
  // A truncated straight path or a partial corridor: the rest as the crow flies.
  if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) total += distance(from, toPoint(corridor.getTarget()));
  if (corridor.getLastPoly() != ag->targetRef) total += distance(toPoint(corridor.getTarget()), toPoint(ag->targetPos));
  return total;
}

bool NavCrowd::hasArrived(NavAgentId id) const {
  const Slot* s = slot(id);
  if (!s || s->index < 0 || !s->hasTarget || pathPending(id)) return false;
  const dtCrowdAgent* ag = crowd_->getAgent(s->index);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->partial || ag->corridor.getLastPoly() != ag->targetRef)
    return false;
  return remainingDistance(id) <= std::max(s->params.stoppingDistance, kNavArriveTolerance);
}

float NavCrowd::speed(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->params.speed : 0.0f;
}

void NavCrowd::setSpeed(NavAgentId id, float unitsPerSecond) {
  Slot* s = slot(id, "setSpeed");
  if (!s) return;
  s->params.speed = std::max(0.0f, unitsPerSecond);
  // A halted agent keeps its limit of 0 here; the new speed takes effect when the halt is lifted.
  applyParams(*s);
}

float NavCrowd::stoppingDistance(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->params.stoppingDistance : 0.0f;
}

void NavCrowd::setStoppingDistance(NavAgentId id, float units) {
  ++stamp_;
  // Detour has no such setting, so nothing is sent to it; haltIfArrived and hasArrived read the
  // value from the slot.
  if (Slot* s = slot(id, "setStoppingDistance")) s->params.stoppingDistance = std::max(0.0f, units);
}

bool NavCrowd::enabled(NavAgentId id) const {
  const Slot* s = slot(id);
  return s && s->enabled;
}

void NavCrowd::setEnabled(NavAgentId id, bool on) {
  ++stamp_;
  Slot* s = slot(id, "setEnabled");
  if (!s || s->enabled == on) return;
  if (!on) {
    // Leaving the simulation, not just stopping: agents still in it would
    // otherwise push this one about while it should stand still.
    s->parked = toPoint(crowd_->getAgent(s->index)->npos);
    crowd_->removeAgent(s->index);
    s->index = -1;
    s->hasTarget = s->deferred = s->halted = false;
    s->enabled = false;
    return;
  }
  const dtCrowdAgentParams d = detourParams(s->params, false, avoidance_);
  const int index = crowd_->addAgent(&s->parked.x, &d);
  if (index < 0) {
    log().warning("NavCrowd::setEnabled: the crowd has no room to re-enable agent " + std::to_string(id));
    return;
  }
  s->index = index;
  s->enabled = true;
  s->seen = false;
  joined_ = true;
}

int NavCrowd::stepsAlone(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->stepsAlone : 0;
}

// Counts requests sent to Detour, not calls to setDestination: ignored and still deferred targets
// are left out. The count survives disabling and restarts when the slot is freed.
int NavCrowd::pathRequests(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->requests : 0;
}

}  // namespace engine
