#pragma once
// Where a player meets ads: which screens carry an AdsCaller and how it is
// set. The scenes put these on their screens, and the mediation simulator
// puts the same ones on its stand-in screens, so a change here reaches both
// the game and the simulator's report.
//
//   menu         (main menu, level list) a banner while it is up, taken down with it
//   levelEnd     (level complete, level failed) an interstitial a moment after it comes up
//   pause        (pause panel) the banner and the medium rectangle while it is up
#include "ads/AdsCaller.hpp"
#include "engine/game_object.hpp"

namespace app {

enum class AdTrigger { Menu, LevelEnd, Pause };

void configureAdTrigger(AdTrigger trigger, AdsCaller& caller);
// Adds the trigger's AdsCaller to `screen`; null when `screen` is.
AdsCaller* addAdTrigger(engine::GameObject* screen, AdTrigger trigger);

}  // namespace app
