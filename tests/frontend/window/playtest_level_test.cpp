// The person model through the real game: from the start scene through the menus into
// level 2 (four slow dragons, no rule), seeing by the offscreen picture and aiming by
// hand through the window's input feed. An easy level must be won at the first try.
// Skipped where no OpenGL 3.3 context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frontend/playtest/person_player.hpp"
#include "frontend/render/window.hpp"

namespace frontend {
namespace {

TEST(PersonPlaytest, WinsAnEasyLevelAtTheFirstTry) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  {
    WindowSetup o;
    o.width = 320;
    o.height = 240;
    o.offscreen = true;
    o.imgui = false;
    std::string error;
    if (!Window::create(o, &error)) GTEST_SKIP() << "no OpenGL 3.3 context: " << error;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("skyreach-person-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  app::playtest::SeedJob job;
  job.firstLevel = job.lastLevel = 2;
  job.seed = 1;
  job.width = 960;
  job.height = 540;
  job.dataDir = dir.string();
  app::playtest::Playtest run;
  EXPECT_EQ(person::playSeed(job, run), 0);
  fs::remove_all(dir);
  ASSERT_EQ(run.levels.size(), 1u);
  EXPECT_FALSE(run.contrast.empty()) << "the dragons seen were measured";
  const auto& r = run.levels[0];
  EXPECT_EQ(r.level, 2);
  ASSERT_FALSE(r.tries.empty());
  EXPECT_TRUE(r.wonFirst()) << "first try: " << r.tries[0].outcome << " after " << r.tries[0].seconds << " s";
  EXPECT_EQ(r.tries[0].kills, 4);
  EXPECT_GE(r.tries[0].shots, 2);
  EXPECT_GE(r.tries[0].shots, r.tries[0].headHits);
}

}  // namespace
}  // namespace frontend
