// The window's own cues (hit marker, kill) through the audio output: each sounds once
// and ends; with no device open nothing is kept waiting. SDL's dummy audio driver plays
// them into nothing at real-time pace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "frontend/window/audio_out.hpp"

namespace frontend {
namespace {

TEST(AudioCues, EachCueSoundsOnceAndEndsAndNoneWaitWithoutADevice) {
  AudioOut closed;
  closed.playCue("hit_marker");
  EXPECT_EQ(closed.voices(), 0u) << "no device: nothing would ever mix it away";

  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioOut out;
  if (!out.open()) GTEST_SKIP() << "no audio device";
  out.playCue("hit_marker");
  out.playCue("kill_confirm");
  EXPECT_EQ(out.voices(), 2u);
  // Both last well under a second; the mixer drops them once played.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out.voices() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(out.voices(), 0u);
}

}  // namespace
}  // namespace frontend
