/*
 * Turns a shot into a ray, a list of struck bodies, delivered hits and one journal entry, and runs
 * the gun's timed state beside it. fire and fireOneShot meet in shoot, which spends the round,
 * starts the bolt wait and calls strike; strike asks wouldStrike what lies on the line, then acts
 * on the answer. Bolt and FinishReload are delayed calls by name that clear the flags ready()
 * reads. awake has to run first, as it fills the magazine and settles where shots leave from.
 */
#include "kit/gun.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "kit/feedback.hpp"
#include "kit/health.hpp"
#include "kit/hit_handler.hpp"
#include "kit/level_hooks.hpp"
#include "kit/player_input.hpp"

namespace kit {

void Gun::awake() {
  zoomFov_ = zoomFieldOfView;
  rounds_ = magazine;
  if (!shooter) shooter = gameObject().root();
  if (!aim) {
    // The player's camera: the input controller above or beside the gun.
    engine::GameObject* top = gameObject().root();
    auto* input = top->getComponentInChildren<PlayerInput>(true);
    // Without an input controller or its camera the gun aims along its own forward.
    aim = input && input->cameraObject ? input->cameraObject.get() : &gameObject();
  }
}

bool Gun::crosshairVisible() const { return playLive() && isActiveAndEnabled(); }

void Gun::zoomIn() {
  // Only the step from unzoomed to zoomed resets the field of view, so a repeated call keeps what
  // the wheel has set.
  if (!zoomed_) zoomFov_ = zoomFieldOfView;
  zoomed_ = true;
}

void Gun::zoomOut() { zoomed_ = false; }

void Gun::scaleZoom(float wheel) {
  if (!zoomed_ || wheel == 0) return;
  // With the defaults one unit up takes 20 degrees to 15; four would give 0 and are held at 5.
  zoomFov_ = std::clamp(zoomFov_ - wheel * wheelDegrees, minZoomFieldOfView, maxZoomFieldOfView);
}

engine::Vec3 Gun::aimDirection() const {
  engine::GameObject* from = aim ? aim.get() : &gameObject();
  const engine::Quat look = from->transform().rotation();
  if (!zoomed_ || swayDegrees == 0) return look.rotate(engine::Vec3::forward());
  // A slow figure-of-eight wander, deterministic in scaled time.
  const float t = static_cast<float>(engine().time().time);
  // Each axis gets at most 0.7071 of the amount, so both together stay within it: 0.5 degrees
  // gives up to 0.354 per axis, a tenth of that while steadied.
  const float amount = swayDegrees * (steadied() ? breathSteadiness : 1.0f);
  const float yaw = amount * std::sin(1.3f * t) * 0.7071f;
  const float pitch = amount * std::sin(0.9f * t + 1.0f) * 0.7071f;
  return (look * engine::Quat::euler(pitch, yaw, 0)).rotate(engine::Vec3::forward());
}

bool Gun::fire() {
  if (!playLive() || levelEnded() || !ready() || !isActiveAndEnabled()) return false;
  return shoot();
}

bool Gun::fireOneShot() { return shoot(); }

bool Gun::shoot() {
  if (spearMode && !hasSpear()) return false;
  // On an empty magazine the trigger starts the reload instead, and the caller gets false.
  if (magazine > 0 && rounds_ <= 0) {
    reload();
    return false;
  }
  engine::GameObject* from = aim ? aim.get() : &gameObject();
  Bullet bullet;
  bullet.damage = damage;
  bullet.direction = aimDirection().normalized();
  bullet.hitForce = hitForce;
  bullet.shooter = shooter;
  const engine::Vec3 origin = from->transform().position();

  ++shots_;
  if (magazine > 0) --rounds_;
  if (shotSound)
    if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(shotSound);
  if (spearMode) showSpear(false);
  bolting_ = true;
  // A scripted shot can come during the bolt wait; dropping the pending call restarts the wait
  // from this shot.
  cancelInvoke("Bolt");
  invoke("Bolt", boltTime);

  // Cleared before the ray, so after a miss lastHit() is empty and not the previous shot's.
  lastHit_.reset();
  strike(origin, bullet);
  return true;
}

namespace {

// The body a struck collider belongs to: its hit handler's root, else the
// nearest Health above it; nullptr for scenery (no handler, no Health).
engine::GameObject* targetOf(engine::Collider& collider) {
  engine::GameObject& o = collider.gameObject();
  if (HitHandler* h = o.findComponent<HitHandler>([](HitHandler& x) { return x.isActiveAndEnabled(); }))
    return h->root();
  if (Health* h = o.getComponentInParent<Health>()) return &h->gameObject();
  return nullptr;
}

bool isHeadZone(engine::Collider& collider) {
  return collider.gameObject().findComponent<HitHandler>(
             [](HitHandler& h) { return h.isActiveAndEnabled() && h.isHeadZone(); }) != nullptr;
}

}  // namespace

Gun::Strikes Gun::wouldStrike(engine::Vec3 origin, engine::Vec3 direction, bool strikesOnly) const {
  engine::RayQuery query;
  query.maxDistance = range;
  query.hitGround = true;  // hills stop shots: what is hidden cannot be hit
  query.groundOnlyInFrontOfColliders = strikesOnly;
  const engine::Vec3 dir = direction.normalized();
  Strikes out;
  // A line that meets nothing ends here, at full range; the unit direction makes range count in
  // units.
  out.end = origin + dir * range;

  // A bullet stops at the first thing it meets; a spear flies on through
  // every body on its line and stops at scenery or the ground. Each body
  // takes the spear once, in its head zone when the line crosses it.
  std::vector<engine::RaycastHit> hits;
  if (spearMode) {
    hits = engine::raycastAll(engine(), origin, dir, query);
  } else if (auto one = engine::raycast(engine(), origin, dir, query)) {
    hits.push_back(*one);
  }
  // Relies on the hits coming nearest first, since the first scenery ends the walk. A hit without
  // a collider is the ground and counts as scenery.
  for (const engine::RaycastHit& h : hits) {
    engine::GameObject* target = h.collider ? targetOf(*h.collider) : nullptr;
    if (!target) {
      out.end = h.point;
      out.landed = true;
      break;
    }
    const bool head = isHeadZone(*h.collider);
    // A later head hit replaces the body's entry in place: body A, body B, head A gives A by the
    // head, then B.
    auto same =
        std::find_if(out.strikes.begin(), out.strikes.end(), [&](const Strike& s) { return s.target == target; });
    if (same == out.strikes.end())
      out.strikes.push_back({target, h, head});
    else if (head && !same->head)
      *same = {target, h, head};
    if (!spearMode) out.end = h.point;
  }
  return out;
}

void Gun::strike(engine::Vec3 origin, const Bullet& bullet) {
  // The whole line is settled before any hit is delivered, so what a hit does to one body cannot
  // change which others are struck.
  const Strikes planned = wouldStrike(origin, bullet.direction);
  ShotEvent shot;
  shot.from = origin;
  shot.to = planned.end;
  shot.spear = spearMode;
  shot.time = engine().time().realTime;
  const bool landed = planned.landed;
  const std::vector<Strike>& strikes = planned.strikes;

  for (const Strike& s : strikes) {
    Health* health = s.target->getComponent<Health>();
    // Read before delivery, so a shot into a dead body is a hit but no kill. The Health is read
    // again afterwards and must outlive the call.
    const bool wasAlive = health && !health->isDead();
    BulletHit hit{s.hit.point, s.hit.normal, s.hit.distance, s.hit.collider, bullet};
    if (!lastHit_) lastHit_ = hit;
    deliverHit(hit);
    ++shot.hits;
    if (s.head) shot.head = true;
    if (wasAlive && health->isDead()) ++shot.kills;
    shot.struck.push_back(s.hit.point);
  }

  // Highest news first: a spear that heads one body and kills another reports Kill, with the head
  // flag still set.
  if (shot.kills > 0)
    shot.outcome = ShotOutcome::Kill;
  else if (shot.head)
    shot.outcome = ShotOutcome::Head;
  else if (shot.hits > 0)
    shot.outcome = ShotOutcome::Body;
  else if (landed)
    shot.outcome = ShotOutcome::Ground;
  Feedback::of(engine()).shot(shot);
}

void Gun::Bolt() {
  bolting_ = false;
  if (!spearMode) return;
  // Counted before the check, so after the last spear the child stays hidden.
  useSpear();
  showSpear(hasSpear());
}

void Gun::reload() {
  // The running check keeps repeated calls from queuing a second FinishReload.
  if (magazine <= 0 || reloading_ || rounds_ == magazine) return;
  reloading_ = true;
  if (reloadSound)
    if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(reloadSound);
  invoke("FinishReload", reloadTime);
}

void Gun::FinishReload() {
  reloading_ = false;
  rounds_ = magazine;
}

void Gun::showSpear(bool shown) {
  if (auto* spear = gameObject().findChild(spearName)) spear->setActive(shown);
}

void Gun::checkEnded() {
  // Runs from both updates but acts once.
  if (endSeen_ || !levelEnded()) return;
  endSeen_ = true;
  leaveZoom();
  gameObject().setActive(false);
}

void Gun::update() {
  checkEnded();
  // A held breath runs out; breathing refills it. Scaled time: it stands still in a pause.
  const float dt = engine().time().deltaTime;
  // Held but spent matches neither branch, so breath stays at 0 until let go. By default a second
  // held costs a sixth and a second of breathing returns a third; a duration of 0 empties or fills
  // at once.
  if (breathHeld_ && !spent_) {
    breath_ = breathSeconds > 0 ? std::max(0.0f, breath_ - dt / breathSeconds) : 0.0f;
    spent_ = breath_ <= 0;
  } else if (!breathHeld_) {
    spent_ = false;
    breath_ = breathRecoverySeconds > 0 ? std::min(1.0f, breath_ + dt / breathRecoverySeconds) : 1.0f;
  }
}
void Gun::lateUpdate() { checkEnded(); }

}  // namespace kit
