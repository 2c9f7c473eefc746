/*
 * Tracks the latest kill from the feedback journal and, on the frame a level turns to won, starts
 * a timed camera override. The update method owns all the state and must run before apply in a
 * frame, because the running state compares the time it stored with the end time. The apply method
 * then only rewrites the frame's camera, overlay and gun.
 */
#include "frontend/window/kill_cam.hpp"

#include <algorithm>
#include <cmath>

#include "engine/prefs.hpp"
#include "game/GameController.hpp"
#include "kit/feedback.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {

namespace {
constexpr double kKillToEndSeconds = 1.0;  // the level's end follows its last kill within this
constexpr float kFramedUnits = 40;         // world units the kill cam's picture spans in height
}  // namespace

void KillCam::update(engine::Engine& e, double now) {
  now_ = now;
  const kit::Feedback* journal = kit::Feedback::find(e);
  // The last sequence number read belongs to one journal, so a different journal pointer resets it
  // along with the remembered kill.
  if (journal != journal_) {  // a new run: its journal from the start
    journal_ = journal;
    seen_ = 0;
    lastKill_.reset();
  }
  if (journal)
    for (const kit::ShotEvent& s : journal->shotsSince(seen_)) {
      seen_ = s.seq;
      if (s.kills > 0) {
        // The last struck point wins when a shot hit several; with none listed, the shot's end
        // point stands in.
        lastKill_ = s.struck.empty() ? Vec3{s.to.x, s.to.y, s.to.z}
                                     : Vec3{s.struck.back().x, s.struck.back().y, s.struck.back().z};
        lastKillAt_ = s.time;
      }
    }
  GameController* gc = GameController::Instance.get();
  const bool won =
      gc && gc->isActiveAndEnabled() && gc->IsEnd && !gc->isGameOverCalled && gc->EnemiesDied == gc->EnemiesNum;
  // Testing the previous frame's end state lets this start only on the frame the level ends, so a
  // skipped kill cam does not start again.
  if (won && !wasEnded_ && lastKill_ && now - lastKillAt_ <= kKillToEndSeconds &&
      e.prefs().getInt(prefs_keys::KillCam, prefs_keys::kKillCamDefault) != 0) {
    target_ = *lastKill_;
    until_ = now + kKillCamSeconds;
  }
  wasEnded_ = gc && gc->IsEnd;
  if (!gc || (gc->isGameOverCalled && active())) until_ = 0;  // the panels are up: over
}

void KillCam::apply(RenderFrame& f) const {
  if (!active()) return;
  const Vec3 d{target_.x - f.camera.position.x, target_.y - f.camera.position.y, target_.z - f.camera.position.z};
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // At nearly zero distance there is no direction to aim along, and the division below would blow
  // up.
  if (dist < 1e-3f) return;
  f.camera.yaw = std::atan2(d.x, d.z) * engine::kRad2Deg;
  f.camera.pitch = std::asin(std::clamp(d.y / dist, -1.0f, 1.0f)) * engine::kRad2Deg;
  // At distance 100 this is 2 * atan(0.2), about 22.6 degrees; at 40 it would be 53 and is held to
  // 40.
  f.camera.fovY = std::clamp(2 * std::atan(kFramedUnits * 0.5f / dist) * engine::kRad2Deg, 2.0f, 40.0f);
  f.overlay.scope = false;
  f.overlay.crosshair = false;
  f.gun.visible = false;
}

}  // namespace frontend
