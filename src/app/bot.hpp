#pragma once
// The bot: plays as a player would, through the input layer and the buttons a
// player presses. One BotRow per level played. With SKYREACH_BOT_TRACE set it
// also writes each frame's scene, time and dragon positions to stderr (for
// finding where two runs part ways).
#include <cstdint>
#include <string>
#include <vector>

#include "app/headless.hpp"

namespace app {

struct BotRow {
  int level = 0;
  std::string rule;     // "tutorial", "time 150s", "spears 5", "fire", "attack 3", combinations
  std::string outcome;  // "won", "lost (time)", "lost (health)", "lost (spears)", "lost (fire)", "skipped"
  int kills = 0;
  double seconds = 0;   // game time from the level's set-up to its outcome
  int spearsLeft = -1;  // -1: not a spear level
  int coinsAfter = 0;
  int adsShown = 0;  // full-screen ads put on screen during the level
};

std::string formatRow(const BotRow& row);
std::string rowHeader();

}  // namespace app
