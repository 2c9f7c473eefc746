/*
 * Compares the saved player name with the debug code on each enable; nothing here switches the
 * object back on.
 */
#include "menus/TestingLiscenseChecker.hpp"

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "menus/DebugCode.hpp"
#include "shared/PrefsKeys.hpp"

void TestingLiscenseChecker::onEnable() {
  auto name = engine().prefs().getString(prefs_keys::player_name, prefs_keys::kPlayerNameDefault);
  if (name != debugCode()) gameObject().setActive(false);
}
