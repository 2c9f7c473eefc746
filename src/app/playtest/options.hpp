#pragma once
// What one playtest worker is asked to play: a level range on one seed, in an offscreen
// window of the given size. Handed by the executable to the window module's entry point
// skyreach_run_playtest (the person model needs OpenGL for what it sees).
#include <string>
#include <vector>

#include "app/playtest/results.hpp"

namespace app::playtest {

struct SeedJob {
  int firstLevel = 1, lastLevel = 30;
  int seed = 1;
  int maxTries = 3;  // tries a level before skipping it through the rewarded ad
  int width = 1280, height = 720;
  std::string dataDir;  // a fresh folder for this seed's saved data
  bool trace = false;   // the person's percepts and moves on stderr
};

// The module's entry: plays the job, appends one LevelResult per level of the range
// to out->levels and adds its contrast measurements; 0 when every level was played.
using SeedEntry = int (*)(const SeedJob* job, Playtest* out);
inline constexpr const char* kPlaytestEntry = "skyreach_run_playtest";

}  // namespace app::playtest
