#include "engine/nav_crowd.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <string>

#include "engine/log.hpp"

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
  // remainingDistance walks the corridor; a game asks it every frame, the
  // crowd's own arrival check too. The answer holds until the crowd changes.
  mutable uint64_t remainingStamp = 0;
  mutable float remaining = 0;
};

namespace {

constexpr int kMaxStraightPath = 256;

constexpr unsigned char kFineAvoidance = 0, kCoarseAvoidance = 1;
// An agent samples avoiding velocities only while a neighbour may meet it: on
// their velocities as they stand, the two come within twice their radii inside
// the avoidance horizon. Such an agent also takes the corridor's shortcut by
// ray in every update (skipping it bends the paths through a jam); one alone
// every this many updates.
constexpr float kAvoidanceHorizon = 2.5f;  // seconds: Detour's own look-ahead for sampled velocities
constexpr float kAvoidanceMargin = 2.0f;   // times the two radii: how close counts as meeting
constexpr uint64_t kShortcutFrames = 8;

dtCrowdAgentParams detourParams(const NavAgentParams& p, bool halted, unsigned char avoidance) {
  dtCrowdAgentParams d{};
  d.radius = p.radius;
  d.height = p.height;
  d.maxAcceleration = p.acceleration;
  d.maxSpeed = halted ? 0.0f : p.speed;
  d.collisionQueryRange = p.radius * 12;
  d.pathOptimizationRange = p.radius * 30;
  d.separationWeight = p.separationWeight;
  d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  d.obstacleAvoidanceType = avoidance;
  d.queryFilterType = 0;
  return d;
}

NavPoint toPoint(const float* v) { return {v[0], v[1], v[2]}; }

// Whether any of the agent's neighbours (as found in the last update) may come
// near it within the horizon: the closest approach of the two on their
// current velocities (each update looks again, so a turn is seen in time).
// Neighbours are numbered as in Detour's list of active agents (`active`).
bool mayMeet(const dtCrowdAgent& ag, const std::vector<dtCrowdAgent*>& active) {
  for (int k = 0; k < ag.nneis; ++k) {
    const int idx = ag.neis[k].idx;
    if (idx < 0 || idx >= static_cast<int>(active.size())) return true;  // unknown: be careful
    const dtCrowdAgent& other = *active[static_cast<size_t>(idx)];
    const float reach = (ag.params.radius + other.params.radius) * kAvoidanceMargin;
    const float dx = other.npos[0] - ag.npos[0], dz = other.npos[2] - ag.npos[2];
    const float vx = other.vel[0] - ag.vel[0], vz = other.vel[2] - ag.vel[2];
    const float vv = vx * vx + vz * vz;
    const float t = vv > 1e-6f ? std::clamp(-(dx * vx + dz * vz) / vv, 0.0f, kAvoidanceHorizon) : 0.0f;
    const float cx = dx + vx * t, cz = dz + vz * t;
    if (cx * cx + cz * cz < reach * reach) return true;
  }
  return false;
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
}

NavCrowd::~NavCrowd() { dtFreeCrowd(crowd_); }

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
  free->used = true;
  free->index = index;
  free->params = p;
  return static_cast<NavAgentId>(free - slots_.begin());
}

void NavCrowd::removeAgent(NavAgentId id) {
  ++stamp_;
  Slot* s = slot(id, "removeAgent");
  if (!s) return;
  if (s->index >= 0) crowd_->removeAgent(s->index);
  *s = Slot{};
}

bool NavCrowd::crowdPending(const Slot& s) const {
  if (s.index < 0) return false;
  const unsigned char state = crowd_->getAgent(s.index)->targetState;
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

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
  planWork();
  crowd_->update(dt, nullptr);
  ++frame_;
  for (Slot& s : slots_)
    if (s.used && s.index >= 0) haltIfArrived(s);
}

void NavCrowd::planWork() {
  // What each agent recomputes this update, from what its neighbourhood was in
  // the last one (Detour finds the neighbours again in this update, after the
  // flags are read): velocity sampling only with a neighbour that may meet it,
  // the corridor's shortcut then too, or else every kShortcutFrames-th update, staggered.
  active_.resize(slots_.size());
  active_.resize(static_cast<size_t>(crowd_->getActiveAgents(active_.data(), static_cast<int>(active_.size()))));
  for (Slot& s : slots_) {
    if (!s.used || s.index < 0) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.index);
    // Neighbours are known from the second update in the simulation on.
    const bool near = !s.seen || mayMeet(*ag, active_);
    s.seen = true;
    const bool shortcut = near || (frame_ + static_cast<uint64_t>(&s - slots_.data())) % kShortcutFrames == 0;
    unsigned char flags = ag->params.updateFlags & ~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS);
    if (near) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (shortcut) flags |= DT_CROWD_OPTIMIZE_VIS;
    ag->params.updateFlags = flags;
  }
}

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
  if (s->deferred) return s->deferredTarget;
  if (s->hasTarget) return s->target;
  return std::nullopt;
}

bool NavCrowd::pathPending(NavAgentId id) const {
  const Slot* s = slot(id);
  return s && (s->deferred || crowdPending(*s));
}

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
  if (s && s->index >= 0 && s->hasTarget && s->remainingStamp != stamp_ && !pathPending(id)) {
    const dtCrowdAgent* ag = crowd_->getAgent(s->index);
    // Every answer of the walk is at least the nearer of these two lines.
    const NavPoint at = toPoint(ag->npos);
    const float line = std::min(distance(at, toPoint(ag->corridor.getTarget())), distance(at, toPoint(ag->targetPos)));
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
    const NavPoint to = toPoint(&points[i * 3]);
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
  applyParams(*s);
}

float NavCrowd::stoppingDistance(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->params.stoppingDistance : 0.0f;
}

void NavCrowd::setStoppingDistance(NavAgentId id, float units) {
  ++stamp_;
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
}

int NavCrowd::pathRequests(NavAgentId id) const {
  const Slot* s = slot(id);
  return s ? s->requests : 0;
}

}  // namespace engine
