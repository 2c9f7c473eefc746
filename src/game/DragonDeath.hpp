#pragma once
// The game's part of a dragon's death, which the sniper kit's Health runs
// through kit::LevelHooks::onDeath when the dragon has no dead body to swap
// in. The level's hooks (GameController) call dragonDeath from onDeath.
//
// In this order:
//   1. the kill counter "Enemies" goes up by 1 (read, add, store): the level's
//      win check counts these;
//   2. a ground dragon's flame object is hidden, its monster and its
//      NavMeshAgent are disabled (the state step ends for good);
//   3. a flying dragon's waypointmove (or Escort) is disabled, so the body falls off its path.
// The kit then frees the rigid body (gravity), plays "fly death" and destroys
// the object 3 s later (kit::Health::destroyDelay). Health runs the death step
// once per body, so a kill is never counted twice.
namespace kit {
class Health;
}

void dragonDeath(kit::Health& body, int deadIndex);
