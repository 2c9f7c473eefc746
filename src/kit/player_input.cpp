/*
 * Turns each live frame's input into look angles, a level step and calls on the gun handler. The
 * look goes first, through setLook, which bounds the angles, and applyLook, which turns the
 * camera, so walking follows the new heading. While play is not live, update changes nothing.
 */
#include "kit/player_input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "kit/gun_handler.hpp"
#include "kit/level_hooks.hpp"

namespace kit {

namespace {
float wrap180(float degrees) {
  float d = std::fmod(degrees + 180.0f, 360.0f);
  // fmod keeps the sign of its input, so a negative remainder needs a full turn: -190 gives -10,
  // then 350, and returns 170.
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}
}  // namespace

void PlayerInput::awake() {
  engine::GameObject& self = gameObject();
  if (!cameraObject) {
    engine::GameObject* cam = self.findChild("Camera");
    cameraObject = cam ? cam : self.child(0);
  }
  if (!gunHandler) gunHandler = self.getComponentInChildren<GunHandler>(true);
  applyLook();
}

void PlayerInput::setLook(float h, float v) {
  horizontal_ = wrap180(h);
  vertical_ = std::clamp(v, -maxVertical, maxVertical);
  applyLook();
}

void PlayerInput::applyLook() {
  if (engine::GameObject* cam = cameraObject.get())
    cam->transform().localRotation = engine::Quat::fromYawPitchRoll(horizontal_, vertical_, 0);
}

void PlayerInput::onDisable() {
  breathHeld_ = false;
  if (GunHandler* g = gunHandler.get()) g->setBreathHeld(false);
}

void PlayerInput::update() {
  if (!playLive()) return;
  const engine::Input& in = engine().input();
  GunHandler* guns = gunHandler.get();
  Gun* gun = guns ? guns->currentGun() : nullptr;

  // A normal view of 60 degrees zoomed to 15 gives 0.25, a quarter of the look speed; the test
  // above zero prevents a division by zero.
  const float zoomScale =
      gun && gun->zoomed() && gun->normalFieldOfView > 0 ? gun->fieldOfView() / gun->normalFieldOfView : 1.0f;
  const engine::Vec2 d = in.lookDelta() * (sensitivity * zoomScale);
  setLook(horizontal_ + d.x, vertical_ + d.y);

  if (moveSpeed > 0) {
    const float fwd = (in.button("W") ? 1.0f : 0.0f) - (in.button("S") ? 1.0f : 0.0f);
    const float side = (in.button("D") ? 1.0f : 0.0f) - (in.button("A") ? 1.0f : 0.0f);
    if (fwd != 0 || side != 0) {
      const float yaw = horizontal_ * engine::kDeg2Rad;
      const engine::Vec3 forward{std::sin(yaw), 0, std::cos(yaw)}, right{std::cos(yaw), 0, -std::sin(yaw)};
      // Normalizing keeps a diagonal walk, such as W with D, at moveSpeed instead of about 1.41
      // times that.
      const engine::Vec3 step = (forward * fwd + right * side).normalized() * (moveSpeed * engine().time().deltaTime);
      transform().localPosition += step;
    }
  }

  breathHeld_ = in.button("LeftShift");
  if (!guns) return;
  guns->setBreathHeld(breathHeld_);
  // Switching comes before firing, so Q and Fire in the same frame send the shot to the next gun.
  if (in.buttonDown("Q")) guns->switchWeapon();
  if (in.buttonDown("R")) guns->reload();
  if (in.buttonDown("Zoom")) guns->toggleZoom();
  if (in.scroll() != 0) guns->scaleZoom(in.scroll());
  if (in.buttonDown("Fire")) guns->fire();
}

}  // namespace kit
