/*
 * Prepares a scene's ground on awake and answers height and reachability queries from it. awake
 * goes from terrain to mesh to crowd, each step needing the one before. Without a mesh
 * samplePosition gives nullopt, and without a crowd stepAgents does nothing.
 */
#include "engine/world.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/navmesh_cache.hpp"
#include "engine/physics.hpp"

namespace engine {

// Written by hand because the unique_ptr crowd_ rules out an implicit copy.
World::World(const World& o)
    : Behaviour<World>(o),
      terrain(o.terrain),
      terrainDef(o.terrainDef),
      navMeshDef(o.navMeshDef),
      crowdDef(o.crowdDef),
      buildNavMesh(o.buildNavMesh) {}

World* World::find(Engine& engine) { return engine.findObjectOfType<World>(); }

void World::awake() {
  PhysicsWorld::of(engine());
  if (!terrain) terrain = Terrain::shared(terrainDef);
  if (!buildNavMesh) return;
  mesh_ = sharedNavMesh(*terrain, navMeshDef);
  if (!mesh_) {
    log().error("World on '" + name() + "': the navigation mesh could not be built; agents will stand still");
    return;
  }
  crowd_ = std::make_unique<NavCrowd>(*mesh_, crowdDef);
}

void World::onDestroy() {
  // The crowd was built on a reference to the mesh, so it goes first.
  crowd_.reset();
  mesh_.reset();
}

float World::groundHeight(float x, float z) const {
  if (terrain && terrain->contains(x, z)) return terrain->heightAt(x, z);
  if (auto* physics = PhysicsWorld::find(engine())) return physics->floorY;
  return 0;
}

std::optional<Vec3> World::samplePosition(Vec3 point, float maxDistance) const {
  if (!mesh_) return std::nullopt;
  auto p = mesh_->findNearest(toNav(point), maxDistance);
  if (!p) return std::nullopt;
  // The mesh floats a little above the ground: answer on the terrain.
  return Vec3{p->x, terrain->heightAt(p->x, p->z), p->z};
}

void World::stepAgents(float dt) {
  if (!crowd_) return;
  const auto agents = engine().findObjectsOfType<NavMeshAgent>();
  for (auto* a : agents) {
    // Every agent joins and pushes its settings before the single update, so one step covers them
    // all; followAgent runs only afterwards.
    a->join();
    a->pushSettings();
  }
  crowd_->update(dt);
  for (auto* a : agents) a->followAgent(dt);
}

std::optional<Vec3> samplePosition(Engine& engine, Vec3 point, float maxDistance) {
  World* w = World::find(engine);
  return w ? w->samplePosition(point, maxDistance) : std::nullopt;
}

}  // namespace engine
