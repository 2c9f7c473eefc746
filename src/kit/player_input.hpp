#pragma once
// PlayerInput: the first-person controller. It turns the input layer into
// look angles, movement and gun actions, and only while play is live
// (kit::playLive()); disabling the component stops it as a whole.
//
// Look angles, degrees: horizontal() turns right when positive (negative to
// the left), wrapped into [-180, 180); vertical() looks up when positive,
// clamped to ±maxVertical. Input look deltas (Input::lookDelta) follow the
// same signs: x right, y up. Zoomed, look deltas scale by the scope's field
// of view over the normal one, so aiming stays steady. The camera object (a
// child of the player) takes the look rotation every update and at once on
// setLook.
//
// Controls read each update while live:
//   look delta            look angles (× sensitivity)
//   "W" "A" "S" "D"       walk along the look's heading at moveSpeed (0: stand still)
//   "Fire" went down      the gun handler fires
//   "Zoom" went down      zoom toggles; the mouse wheel (Input::scroll) scales it
//   "R" went down         reload
//   "Q" went down         switch weapon
//   "LeftShift" held      hold breath: a steadier scope
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"

namespace kit {

class GunHandler;

class PlayerInput : public engine::Behaviour<PlayerInput> {
 public:
  float sensitivity = 1;                         // look degrees per input degree
  float maxVertical = 80;                        // degrees up or down
  float moveSpeed = 0;                           // units per second; the vantage point needs no walking
  engine::Ref<engine::GameObject> cameraObject;  // empty: the child named "Camera", else the first child
  engine::Ref<GunHandler> gunHandler;            // empty: the one on this object or below

  float horizontal() const { return horizontal_; }
  float vertical() const { return vertical_; }
  void setLook(float horizontalDegrees, float verticalDegrees);  // for scripts; clamped and applied at once
  bool breathHeld() const { return breathHeld_; }

  void awake() override;
  void update() override;
  void onDisable() override;  // lets go of the breath

 private:
  void applyLook();
  float horizontal_ = 0, vertical_ = 0;
  bool breathHeld_ = false;
};

}  // namespace kit
