#include "kit/gun.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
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
    aim = input && input->cameraObject ? input->cameraObject.get() : &gameObject();
  }
}

bool Gun::crosshairVisible() const { return playLive() && isActiveAndEnabled(); }

void Gun::zoomIn() {
  if (!zoomed_) zoomFov_ = zoomFieldOfView;
  zoomed_ = true;
}

void Gun::zoomOut() { zoomed_ = false; }

void Gun::scaleZoom(float wheel) {
  if (!zoomed_ || wheel == 0) return;
  zoomFov_ = std::clamp(zoomFov_ - wheel * wheelDegrees, minZoomFieldOfView, maxZoomFieldOfView);
}

engine::Vec3 Gun::aimDirection() const {
  engine::GameObject* from = aim ? aim.get() : &gameObject();
  const engine::Quat look = from->transform().rotation();
  if (!zoomed_ || swayDegrees == 0) return look.rotate(engine::Vec3::forward());
  // A slow figure-of-eight wander, deterministic in scaled time.
  const float t = static_cast<float>(engine().time().time);
  const float amount = swayDegrees * (breathHeld_ ? breathSteadiness : 1.0f);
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
  cancelInvoke("Bolt");
  invoke("Bolt", boltTime);

  lastHit_.reset();
  if (auto ray = engine::raycast(engine(), origin, bullet.direction, range)) {
    lastHit_ = BulletHit{ray->point, ray->normal, ray->distance, ray->collider, bullet};
    deliverHit(*lastHit_);
  }
  return true;
}

void Gun::Bolt() {
  bolting_ = false;
  if (!spearMode) return;
  useSpear();
  showSpear(hasSpear());
}

void Gun::reload() {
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
  if (endSeen_ || !levelEnded()) return;
  endSeen_ = true;
  leaveZoom();
  gameObject().setActive(false);
}

void Gun::update() { checkEnded(); }
void Gun::lateUpdate() { checkEnded(); }

}  // namespace kit
