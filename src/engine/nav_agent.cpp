/*
 * Ties a scene object to an agent in the World's navigation crowd: settings and destinations go
 * in, position and velocity come back. The link is a World reference plus an agent id, and crowd()
 * checks both on each use, so a vanished World or agent reads as not joined. Joining happens on
 * demand, after which pushSettings() forwards changed values and followAgent() moves and turns the
 * object. hasDestination_ is kept here, beside the crowd's own state, so the queries can answer
 * without a joined agent.
 */
#include "engine/nav_agent.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace engine {

// The crowd link, destination flag and pushed values keep their defaults. Copying the id would
// leave two components steering one agent, and destroying either would remove it for both.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Behaviour<NavMeshAgent>(o),
      speed(o.speed),
      acceleration(o.acceleration),
      stoppingDistance(o.stoppingDistance),
      radius(o.radius),
      height(o.height),
      angularSpeed(o.angularSpeed),
      updateRotation(o.updateRotation) {}

NavCrowd* NavMeshAgent::crowd() const {
  World* w = world_.get();
  if (!w || id_ == kNoNavAgent) return nullptr;
  NavCrowd* c = w->crowd();
  return c && c->valid(id_) ? c : nullptr;
}

bool NavMeshAgent::join() {
  if (joined()) return true;
  if (isDestroyed()) return false;
  World* w = World::find(engine());
  if (!w || !w->crowd()) return false;
  NavAgentParams params;
  params.radius = radius;
  params.height = height;
  params.speed = speed;
  params.acceleration = acceleration;
  params.stoppingDistance = stoppingDistance;
  const NavAgentId id = w->crowd()->addAgent(toNav(transform().position()), params);
  if (id == kNoNavAgent) {
    log().error("NavMeshAgent on '" + name() +
                "': no navigation mesh near the object (or the crowd is full); "
                "place it on walkable ground");
    return false;
  }
  world_ = w;
  id_ = id;
  hasDestination_ = false;
  // addAgent already received these values, so recording them keeps pushSettings() from sending
  // them again until they change.
  pushedSpeed_ = speed;
  pushedStopping_ = stoppingDistance;
  // An agent that joins while its component or object is inactive must not start walking.
  if (!isActiveAndEnabled()) w->crowd()->setEnabled(id_, false);
  return true;
}

void NavMeshAgent::pushSettings() {
  NavCrowd* c = crowd();
  if (!c) return;
  if (speed != pushedSpeed_) c->setSpeed(id_, pushedSpeed_ = speed);
  if (stoppingDistance != pushedStopping_) c->setStoppingDistance(id_, pushedStopping_ = stoppingDistance);
}

void NavMeshAgent::followAgent(float dt) {
  NavCrowd* c = crowd();
  if (!c || !c->enabled(id_)) return;
  transform().setPosition(fromNav(c->position(id_)));
  if (!updateRotation || angularSpeed <= 0) return;
  const NavPoint v = c->velocity(id_);
  // Compares squared speed, so 0.01 means 0.1 units per second; below that the direction is too
  // unsteady to turn toward.
  if (v.x * v.x + v.z * v.z < 0.01f) return;  // standing (or nearly): keep the heading
  const Vec3 facing = transform().rotation().rotate(Vec3::forward());
  const float current = std::atan2(facing.x, facing.z) * kRad2Deg;
  const float wanted = std::atan2(v.x, v.z) * kRad2Deg;
  // Both angles lie within -180..180, so adding 540 keeps the fmod operand positive. From 170 to
  // -170 this gives fmod(200, 360) - 180 = 20, a short turn right instead of 340 degrees left.
  float turn = std::fmod(wanted - current + 540.0f, 360.0f) - 180.0f;  // shortest way round
  // At 120 degrees per second and a step of 0.02 s the turn is limited to 2.4 degrees.
  const float most = angularSpeed * dt;
  turn = std::clamp(turn, -most, most);
  // Only the heading is kept; pitch and roll are set to zero.
  transform().setRotation(Quat::euler(0, current + turn, 0));
}

bool NavMeshAgent::setDestination(Vec3 target) {
  if (!isActiveAndEnabled()) {
    log().error("NavMeshAgent on '" + name() + "': setDestination on a disabled agent is ignored; enable it first");
    return false;
  }
  if (!join()) return false;
  // Sends a speed or stopping distance changed since the last step before the new destination is
  // set.
  pushSettings();
  // crowd() is not null here because join() succeeded. A refused target also clears the flag, so
  // an earlier destination is no longer reported.
  hasDestination_ = crowd()->setDestination(id_, toNav(target));
  return hasDestination_;
}

std::optional<Vec3> NavMeshAgent::destination() const {
  NavCrowd* c = crowd();
  if (!c || !hasDestination_) return std::nullopt;
  auto d = c->destination(id_);
  return d ? std::optional<Vec3>(fromNav(*d)) : std::nullopt;
}

void NavMeshAgent::resetPath() {
  hasDestination_ = false;
  if (NavCrowd* c = crowd()) c->resetPath(id_);
}

float NavMeshAgent::remainingDistance() const {
  NavCrowd* c = crowd();
  if (!c || !hasDestination_) return 0;
  return c->remainingDistance(id_);
}

bool NavMeshAgent::remainingWithin(float units) const {
  NavCrowd* c = crowd();
  // Treats the distance as 0, in line with remainingDistance(): true for 0 or more, false for a
  // negative limit.
  if (!c || !hasDestination_) return 0 <= units;
  return c->remainingWithin(id_, units);
}

bool NavMeshAgent::pathPending() const {
  NavCrowd* c = crowd();
  return c && hasDestination_ && c->pathPending(id_);
}

bool NavMeshAgent::hasArrived() const {
  NavCrowd* c = crowd();
  return c && hasDestination_ && c->hasArrived(id_);
}

Vec3 NavMeshAgent::velocity() const {
  NavCrowd* c = crowd();
  return c ? fromNav(c->velocity(id_)) : Vec3{};
}

bool NavMeshAgent::warp(Vec3 position) {
  // The old agent is removed and a new one joins at the new position, which also picks up changed
  // radius, height and acceleration. The object is moved even if the join then fails and false is
  // returned.
  if (NavCrowd* c = crowd()) c->removeAgent(id_);
  id_ = kNoNavAgent;
  transform().setPosition(position);
  return join();
}

void NavMeshAgent::onEnable() {
  PhysicsWorld::of(engine());
  if (NavCrowd* c = crowd()) c->setEnabled(id_, true);
}

void NavMeshAgent::onDisable() {
  // Cleared even when no crowd is joined, so enabling the agent again does not bring back an old
  // destination.
  hasDestination_ = false;
  if (NavCrowd* c = crowd()) c->setEnabled(id_, false);
}

void NavMeshAgent::onDestroy() {
  if (NavCrowd* c = crowd()) c->removeAgent(id_);
  // With the id reset, later queries find no crowd and a second removal cannot happen.
  id_ = kNoNavAgent;
}

}  // namespace engine
