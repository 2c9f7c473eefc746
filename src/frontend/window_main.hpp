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
#include "app/window_options.hpp"

namespace frontend {

using WindowOptions = app::WindowOptions;

int runWindow(const WindowOptions& options);

}  // namespace frontend
