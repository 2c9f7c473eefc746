#pragma once
// Hit feedback: the kit's feedback journal (kit::Feedback) turned into what a player
// reads at once. Read-only on the scene, like the rest of the window.
//
//   hit marker    four ticks round the crosshair, dark-edged to read on sand and snow: a
//                 body hit white, a head hit gold and wider, a kill red, widest, with a
//                 ring; a shot through a head (a kill too) adds a gold diamond inside the
//                 ticks, so it differs by shape as well as colour; it shrinks and fades
//   sounds        a tick per hit ("hit_marker", a higher "hit_marker_head"), a chime
//                 per kill ("kill_confirm"), taken by the window's audio
//   miss landing  a puff of dust with a bright spark where a shot struck the ground
//   strike spark  a small burst where a dragon was struck
//   spear         a spear drawn flying from the muzzle along the shot's line, to where
//                 it stopped (the hit itself is instant; the flight is for the eye)
//   kill flash    the kill count's panel ("TargetUI") glows gold on each kill
//   harm cue      a red wedge at the view's edge toward an attacker that hurt the player
//
//   update(engine, now)   once per drawn frame: new events since the last call, old
//                         effects dropped. `now` is engine real time (the journal's clock)
//   addToFrame(frame)     the world's part: particles and the flying spear
//   hud(frame, canvas)    the screen's part, as plain shapes in window pixels
//   takeSounds()          cue names to play once each, oldest first
//
// A new journal (a new engine run) or a journal that lost events starts over cleanly:
// only events with a sequence number above the last one seen are news.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frontend/render/render_frame.hpp"
#include "frontend/window/canvas.hpp"
#include "kit/feedback.hpp"

namespace frontend {

// One shape of the heads-up feedback, window pixels (origin top-left, y down).
struct HudShape {
  enum class Kind : uint8_t { Line, Triangle, Ring, Rect } kind = Kind::Line;
  Vec2 a, b, c;         // Line a-b; Triangle a-b-c; Ring centre a, radius b.x; Rect corners a, b
  float thickness = 2;  // Line and Ring, pixels
  float r = 1, g = 1, bl = 1, alpha = 1;
};

// What a hit marker looks like for an outcome; nothing for a miss or the ground.
struct MarkerLook {
  float r, g, b;
  float size;       // pixels from the crosshair's centre to a tick's outer end, at 720 high
  float thickness;  // pixels at 720 high
  float seconds;    // how long it shows
  bool ring;
};
std::optional<MarkerLook> markerLook(kit::ShotOutcome outcome);

// How long effects last, seconds.
inline constexpr float kPuffSeconds = 1.4f;
inline constexpr float kSparkSeconds = 0.35f;
inline constexpr float kKillFlashSeconds = 0.9f;
inline constexpr float kHarmCueSeconds = 1.6f;
inline constexpr float kSpearSpeed = 400.0f;      // units per second, drawn flight
inline constexpr float kSpearMinSeconds = 0.25f;  // a near strike still shows the spear
inline constexpr float kSpearMaxSeconds = 0.75f;
inline constexpr float kSpearDrawnReach = 320.0f;  // units of a throw drawn

class HitFeedback {
 public:
  void update(engine::Engine& engine, double now);
  void addToFrame(RenderFrame& frame) const;
  std::vector<HudShape> hud(const RenderFrame& frame, const Canvas& canvas) const;
  std::vector<std::string> takeSounds();
  // The window's whole part in one call: update, world effects into `frame`, sounds to
  // `play` (when sound effects are on), and later drawHudNow for the screen.
  void frameHook(engine::Engine& engine, RenderFrame& frame, const std::function<void(const std::string&)>& play);
  // Marker, flash, harm cues and (while playing, when on) the edge marker.
  void drawHudNow(engine::Engine& engine, const RenderFrame& frame, const Canvas& canvas, bool playing, bool zoomed,
                  void* imDrawList) const;

  // The kill count's panel in canvas units (found by update), for the kill flash.
  struct CanvasBox {
    Vec2 min, max;
  };
  std::optional<CanvasBox> killPanel;

  // State, for tests.
  struct Marker {
    kit::ShotOutcome outcome;
    double at;
    bool head = false;
  };
  struct Landing {
    Vec3 point;
    double at;
    bool ground;
  };
  struct Flight {
    Vec3 from, to;
    double at;
    float seconds;
  };
  struct Harm {
    Vec3 source;
    double at;
    int amount;
  };
  const std::optional<Marker>& marker() const { return marker_; }
  const std::vector<Landing>& landings() const { return landings_; }
  const std::vector<Flight>& flights() const { return flights_; }
  const std::vector<Harm>& harms() const { return harms_; }
  std::optional<double> killFlashAt() const { return killFlash_; }

 private:
  void take(const kit::ShotEvent& shot);
  // hud's parts, appended in drawing order.
  void hitMarkerShapes(std::vector<HudShape>& out, const Canvas& canvas, float unit) const;
  void killFlashShapes(std::vector<HudShape>& out, const Canvas& canvas, float unit) const;
  void spearStreakShapes(std::vector<HudShape>& out, const RenderFrame& frame, const Canvas& canvas, float unit) const;
  void harmCueShapes(std::vector<HudShape>& out, const RenderFrame& frame, const Canvas& canvas, float unit) const;
  const kit::Feedback* journal_ = nullptr;  // identity only, never read through
  uint64_t seen_ = 0;
  double now_ = 0;
  std::optional<Marker> marker_;
  std::vector<Landing> landings_;
  std::vector<Flight> flights_;
  std::vector<Harm> harms_;
  std::optional<double> killFlash_;
  std::vector<std::string> sounds_;
};

// Draws the shapes on an ImGui draw list (the window's foreground).
void drawHud(const std::vector<HudShape>& shapes, void* imDrawList);

}  // namespace frontend
