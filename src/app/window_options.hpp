#pragma once
// What a run in the desktop window is asked to do: the command line's window options,
// handed by the executable to the window module (frontend::runWindow). Lives in the app
// layer so that the executable names it without including the window's headers.
#include <cstdint>
#include <string>

#include "app/runtime.hpp"

namespace app {

struct WindowOptions {
  RunOptions run;                  // headless is forced off
  std::string recordFile;          // --record: the player's input as a script (JSON lines)
  std::string screenshotFile;      // --screenshot: PNG of the frame after afterFrames, then exit
  std::string scriptFile;          // --script: input replayed by frame number
  uint64_t afterFrames = 120;      // frames before the screenshot
  uint64_t benchFrames = 0;        // --bench-frames: level 30 along a fixed camera path
  int width = 1280, height = 720;  // --window-size: the window's first size, pixels
  uint64_t quitAfterFrames = 0;    // --quit-after-frames: draw this many frames, then quit (0: never)
};

}  // namespace app
