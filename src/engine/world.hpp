#pragma once
// World: one scene's ground. A component (one per scene, usually on its own
// object) holding the terrain, the navigation mesh built from it and the
// crowd every NavMeshAgent of the scene walks in.
//
//   fields before awake    terrain (given) or terrainDef (generated), navMeshDef,
//                          crowdDef, buildNavMesh
//   awake                  takes the terrain (generated once per def and process if none
//                          was given) and its mesh (built once per terrain and def, kept
//                          on disk: navmesh_cache.hpp; a build takes ~0.1-0.3 s for a
//                          1000-unit land, a cached one a few ms) and makes the crowd
//   World::find(engine)    the scene's world, nullptr when there is none
//   groundHeight(x, z)     terrain height, PhysicsWorld::floorY off the terrain
//   samplePosition(p, d)   nearest reachable mesh point within true distance d
//   stepAgents(dt)         run by the physics step (physics.hpp), before bodies fall:
//                          adds new agents, advances the crowd, moves each agent's
//                          object to its position (y at the terrain height)
//
// Destroying the world (a scene load) frees the mesh and crowd; agents left
// over read as having no crowd and stand still. A template copy holds the
// settings only and takes its mesh when it awakes.
#include <memory>
#include <optional>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/nav_crowd.hpp"
#include "engine/navmesh.hpp"
#include "engine/terrain.hpp"

namespace engine {

class Engine;

class World : public Behaviour<World> {
 public:
  World() = default;
  World(const World& other);

  std::shared_ptr<const Terrain> terrain;  // given by the scene; generated from terrainDef when empty
  TerrainDef terrainDef;
  NavMeshDef navMeshDef;
  NavCrowdDef crowdDef;
  bool buildNavMesh = true;  // false: ground only (falling bodies), no agents

  static World* find(Engine& engine);
  float groundHeight(float x, float z) const;
  std::optional<Vec3> samplePosition(Vec3 point, float maxDistance) const;
  const NavMesh* navMesh() const { return mesh_.get(); }
  NavCrowd* crowd() const { return crowd_.get(); }
  void stepAgents(float dt);

  void awake() override;
  void onDestroy() override;

 private:
  std::shared_ptr<const NavMesh> mesh_;  // shared with other scenes on the same land (navmesh_cache.hpp)
  std::unique_ptr<NavCrowd> crowd_;
};

// The scene's World::samplePosition; nullopt without a world or mesh.
std::optional<Vec3> samplePosition(Engine& engine, Vec3 point, float maxDistance);

inline NavPoint toNav(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromNav(NavPoint p) { return {p.x, p.y, p.z}; }

}  // namespace engine
