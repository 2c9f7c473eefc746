/*
 * Reads and writes one preference through the running engine, the setter asking the getter first
 * so that an unchanged value costs no flush.
 */
#include "menus/GameConstants.hpp"

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"

int GameConstants::GetLastOpenedScene() {
  auto* e = engine::Engine::current();
  if (!e) return prefs_keys::kLastOpenedSceneDefault;
  return e->prefs().getInt(prefs_keys::LastOpenedScene, prefs_keys::kLastOpenedSceneDefault);
}

void GameConstants::SetLastOpenedScene(int buildIndexNo) {
  auto* e = engine::Engine::current();
  // Setting 0 while the key is missing also stops here.
  if (!e || buildIndexNo == GetLastOpenedScene()) return;
  e->prefs().setInt(prefs_keys::LastOpenedScene, buildIndexNo);
  e->prefs().flush();
}
