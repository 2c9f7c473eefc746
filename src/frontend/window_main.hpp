#pragma once
// The game in a desktop window: one run (app::Runtime, not headless) drawn with the
// renderer and Dear ImGui, fed by the mouse, keyboard and touch, sounded through SDL.
//
//   runWindow(options)   blocks until the window is closed, the game quits, or the
//                        screenshot / benchmark is done; returns the process exit code.
//
// Timing: the window steps the game at a fixed 60 Hz from an accumulator of wall time
// (0..4 steps per drawn frame); the engine's RealClock measures each step's real delta.
// Screenshots, script replays and benchmarks step once per drawn frame instead, so that
// frame N of a script is frame N of the picture.
#include <cstdint>
#include <string>

#include "app/runtime.hpp"

namespace frontend {

struct WindowOptions {
    app::RunOptions run;          // headless is forced off
    std::string recordFile;       // --record: the player's input as a script (JSON lines)
    std::string screenshotFile;   // --screenshot: PNG of the frame after afterFrames, then exit
    std::string scriptFile;       // --script: input replayed by frame number
    uint64_t afterFrames = 120;   // frames before the screenshot
    uint64_t benchFrames = 0;     // --bench-frames: level 30 along a fixed camera path
    int width = 1280, height = 720;  // --window-size: the window's first size, pixels
    uint64_t quitAfterFrames = 0;    // --quit-after-frames: draw this many frames, then quit (0: never)
};

int runWindow(const WindowOptions& options);

}  // namespace frontend
