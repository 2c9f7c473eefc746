#include "game/DragonDeath.hpp"

#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/nav_agent.hpp"
#include "engine/prefs.hpp"
#include "game/Escort.hpp"
#include "game/monster.hpp"
#include "game/waypointmove.hpp"
#include "kit/health.hpp"
#include "shared/PrefsKeys.hpp"

void dragonDeath(kit::Health& body, int /*deadIndex*/) {
  engine::Prefs& prefs = body.engine().prefs();
  prefs.setInt(prefs_keys::Enemies,
               engine::saturatingAdd(prefs.getInt(prefs_keys::Enemies, prefs_keys::kEnemiesDefault), 1));

  engine::GameObject& dragon = body.gameObject();
  if (monster* ai = dragon.getComponent<monster>()) {
    // Found again when the monster never started (a dragon killed while still hidden).
    engine::ParticleSystem* flame = ai->Flame.get();
    if (!flame) flame = dragon.getComponentInChildren<engine::ParticleSystem>(true);
    if (flame) flame->gameObject().setActive(false);
    ai->setEnabled(false);
    engine::NavMeshAgent* nav = ai->Nav.get();
    if (!nav) nav = dragon.getComponent<engine::NavMeshAgent>();
    if (nav) nav->setEnabled(false);
  }
  // Not settled for dragons without a monster; a flying one must leave its
  // path or the path mover would hold the falling body in the sky.
  if (auto* path = dragon.getComponent<waypointmove>()) path->setEnabled(false);
  if (auto* escort = dragon.getComponent<Escort>()) escort->setEnabled(false);
}
