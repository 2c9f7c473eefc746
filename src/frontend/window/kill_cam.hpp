#pragma once
// The kill cam: when a level is won (its last dragon killed), the view closes in on
// where that kill was struck for a moment, before the level-complete panel; any key or
// click skips it; off with the saved preference "KillCam" = 0 (an int; missing: on).
// Read-only on the scene: it rewrites only the drawn frame's camera.
//
//   update(engine, now)   once per drawn frame (engine real time): news from the kit's
//                         feedback journal, and whether the level has just been won
//   apply(frame)          while running: the camera aims at the kill, narrowed to frame it
//   skip()                ends it (a key or a click); active() while it runs
#include <cstdint>
#include <optional>

#include "engine/engine.hpp"
#include "frontend/render/render_frame.hpp"

namespace frontend {

inline constexpr double kKillCamSeconds = 1.8;  // real seconds

class KillCam {
 public:
  void update(engine::Engine& engine, double now);
  void apply(RenderFrame& frame) const;
  void skip() { until_ = 0; }
  bool active() const { return now_ < until_; }
  std::optional<Vec3> target() const { return active() ? std::optional<Vec3>(target_) : std::nullopt; }

 private:
  uint64_t seen_ = 0;
  const void* journal_ = nullptr;
  std::optional<Vec3> lastKill_;
  double lastKillAt_ = -1e9;
  bool wasEnded_ = false;
  double now_ = 0, until_ = 0;
  Vec3 target_;
};

}  // namespace frontend
