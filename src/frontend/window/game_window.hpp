#pragma once
// The window's loop over a running engine, independent of how the run was made (the
// game's app::Runtime, or a test's own engine and scene):
//
//   poll (events -> input feed) -> step (feed the script, then a game step, per step)
//   -> draw [in the last step: scene to RenderFrame, renderer, UI widgets, onGUI hooks,
//   ImGui] -> capture (screenshot) -> present (swap, audio)
//
// Each phase is a named function of the loop in game_window.cpp, in that order.
//
// Over the UI: the network's ads (ad_overlay), the review dialog (review_dialog), the
// reminder toast (notice_toast) and onGUI text areas (gui_areas); they take the pointer
// before the UI does. Script clicks named "Ad..." / "Review..." go to them.
//
// Drawing happens inside the last game step of a drawn frame (the engine's GUI hook),
// so a picture shows the scene as its frame left it, before end-of-frame routines and
// destroys, as a player's screen does. A drawn frame that runs no step draws on its own.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "engine/engine.hpp"
#include "frontend/render/image.hpp"
#include "frontend/render/render_frame.hpp"
#include "frontend/render/renderer.hpp"
#include "frontend/render/window.hpp"

namespace platform::ads {
class SimulatedNetwork;
}
struct ImFontAtlas;

namespace frontend {

struct LoopOptions {
  std::string screenshotFile;             // write a PNG after afterFrames frames, then stop
  uint64_t afterFrames = 0;               // 0 with no screenshot and no bench: until closed
  std::vector<uint64_t> shotFrames;       // ascending: also write FILE-<frame>.png at these frames
  uint64_t benchFrames = 0;               // measure this many frames (after a warm-up), then stop
  uint64_t quitAfterFrames = 0;           // stop once this many frames were drawn and finished (0: never)
  bool lockStep = false;                  // one game step per drawn frame (else 60 Hz accumulator)
  std::vector<app::ScriptAction> script;  // fed by frame number, before that frame runs
  std::string recordFile;                 // the player's input as script lines
  bool audio = true;
  // The run's simulated ad network, whose ads the window draws (none: no network ads).
  platform::ads::SimulatedNetwork* ads = nullptr;  // must outlive run()
  bool followFocus = true;                         // focus and minimising tell the ad network the app's state
  bool followFullscreen = true;                    // the window goes full screen with the saved "Fullscreen"
  // The game's frames wait while a network full-screen ad covers the window (scripted
  // replays keep stepping: their clicks on the ad are fed by frame number).
  bool holdUnderAds = true;
  std::function<void(double seconds)> whileCovered;  // runs instead of a held step
  // Rewrites the camera after the scene was read (the benchmark's fixed path).
  std::function<void(RenderFrame&, uint64_t drawnFrame)> cameraOverride;
  // Frames whose UI paints over the whole window (a menu's opaque backdrop) leave the
  // 3D world and sky undrawn; off only to compare against the full path.
  bool skipCoveredWorld = true;
};

class GameWindow {
 public:
  static std::unique_ptr<GameWindow> create(const WindowSetup& setup, std::string* error);
  ~GameWindow();

  // Runs until the window closes, the game quits or the options' frames are done.
  // `step` runs one game frame. Returns an exit code (0 on success).
  int run(engine::Engine& engine, const std::function<void()>& step, const LoopOptions& options, std::ostream& out,
          std::ostream& err);
  const Image& lastScreenshot() const { return shot_; }  // the PNG's pixels (tests)
  const RenderStats& lastRenderStats() const;            // the last drawn frame's world (tests)
  Window& window() { return *window_; }

 private:
  GameWindow() = default;
  struct Impl;
  std::unique_ptr<ImFontAtlas> fontAtlas_;  // ImGui's, shared: outlives window_
  std::unique_ptr<Window> window_;
  std::unique_ptr<Impl> impl_;
  Image shot_;
};

}  // namespace frontend
