#pragma once
// NavMeshAgent: a scene object that walks on the scene World's navigation
// mesh. The agent joins the World's crowd at its object's position (snapped
// onto the mesh) in the first physics step, or at the first call that needs
// it; from then on, in every physics step (frame step 4), the World advances
// the crowd and puts the object at the agent's position, y at the terrain
// height. Code that moves an agent's object by hand should call warp().
//
//   setDestination(p)     false when p is off the reachable mesh, the agent is
//                         disabled or there is no World; safe every frame (chases:
//                         nearby changes are ignored, see nav_crowd.hpp)
//   remainingDistance()   along the path; +infinity while a path is pending or
//                         failed; 0 with no destination (never set, refused, or
//                         cleared by disabling) so "arrived" checks move on
//   remainingWithin(d)    remainingDistance() <= d, without walking the path while the
//                         straight line to the destination is already longer than d
//   pathPending()         a path search for the latest destination is running
//   hasArrived()          within stoppingDistance of the destination
//   speed, stoppingDistance   applied at the next physics step (acceleration,
//                         radius and height are fixed once the agent joined)
//   enabled flag          a disabled agent (component or object) stops where it
//                         stands and forgets its destination
//   warp(p)               re-places the agent at p (snapped), no destination
//   angularSpeed, updateRotation   the object turns about the vertical toward
//                         its horizontal velocity, at most angularSpeed degrees a
//                         second, in each physics step (no turn below 0.1 units/s)
//
// Main thread only.
#include <optional>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/nav_crowd.hpp"
#include "engine/ref.hpp"

namespace engine {

class World;

class NavMeshAgent : public Behaviour<NavMeshAgent> {
 public:
  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent& other);  // settings only: a copy joins the crowd anew

  float speed = 8;             // units per second
  float acceleration = 30;     // units per second², fixed once the agent joined the crowd
  float stoppingDistance = 2;  // units
  float radius = 1.5f;         // units, fixed once the agent joined the crowd
  float height = 4;            // units, fixed once the agent joined the crowd
  float angularSpeed = 120;    // degrees per second the object turns toward its motion
  bool updateRotation = true;  // false: the agent leaves its object's rotation alone

  bool setDestination(Vec3 target);
  std::optional<Vec3> destination() const;
  void resetPath();
  float remainingDistance() const;
  bool remainingWithin(float units) const;
  bool pathPending() const;
  bool hasArrived() const;
  Vec3 velocity() const;
  bool onNavMesh() const { return joined(); }  // joined a crowd
  bool warp(Vec3 position);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // For World::stepAgents.
  bool join();  // adds the agent to the scene World's crowd if not yet
  void pushSettings();
  void followAgent(float dt);  // position, and the turn toward the velocity over dt seconds

 private:
  NavCrowd* crowd() const;  // the crowd the agent joined, nullptr if none (or gone)
  bool joined() const { return crowd() != nullptr; }

  Ref<World> world_;
  NavAgentId id_ = kNoNavAgent;
  bool hasDestination_ = false;
  float pushedSpeed_ = -1, pushedStopping_ = -1;
};

}  // namespace engine
