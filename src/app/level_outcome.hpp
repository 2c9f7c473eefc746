#pragma once
// How a level reads in the bot's and the playtest's rows: its rule ("time 150s,
// spears 8", "tutorial", "plain") and why a try was lost ("spears", "time",
// "health", "fire", else "gave up").
#include <cmath>
#include <string>

#include "game/GameController.hpp"

namespace app {

inline std::string levelRuleOf(const GameController& gc) {
  if (gc.CurrentLevel == 1) return "tutorial";
  std::string r;
  auto add = [&](const std::string& s) { r += (r.empty() ? "" : ", ") + s; };
  if (gc.IsTime) add("time " + std::to_string(static_cast<int>(std::lround(gc.time))) + "s");
  if (gc.IsSpear) add("spears " + std::to_string(gc.spearCount));
  if (gc.IsFireLevel) add("fire");
  if (gc.HasAttackingEnemies) add("attack " + std::to_string(gc.AttackingEnemies));
  return r.empty() ? "plain" : r;
}

inline std::string lossCauseOf(const GameController& gc) {
  if (gc.HealthSLider && gc.HealthSLider->fillAmount() <= 0) return "health";
  if (gc.IsFireLevel && gc.FirelevelSlider && gc.FirelevelSlider->fillAmount() >= 1) return "fire";
  if (gc.IsSpear && gc.spearCount == 0) return "spears";
  if (gc.IsTime && gc.time2 < 0) return "time";
  return "gave up";
}

}  // namespace app
