// GameController: the level-1 tutorial. Swipe (look left, right, up, down
// while the hand shows the way), shoot and zoom panels, then a scripted shot
// drops the tutorial dragon and play starts 3 s after EndTutorial.
#include <cmath>

#include "engine/animation.hpp"
#include "engine/prefs.hpp"
#include "engine/tween.hpp"
#include "game/GameController.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/Typer.hpp"
#include "shared/PrefsKeys.hpp"

namespace {
constexpr float kLeftYaw = -30, kRightYaw = 30;   // degrees of the horizontal look angle
constexpr float kUpPitch = 20, kDownPitch = -20;  // degrees of the vertical look angle
constexpr float kDeathDelay = 1;                  // seconds from EndTutorial to the fall
constexpr float kFallTime = 2;                    // seconds of the fall
constexpr float kFallToY = -10;
constexpr float kPlayDelay = 2;  // seconds from the fall's start to play
}  // namespace

void GameController::StartSwipeTutorial() {
  setShown(zoomimage, false);
  setShown(shootimage, false);
  setShown(NextTut2, false);
  setShown(NextTut3, false);
  setShown(NextTut4, false);
  setShown(ShootFinger, false);
  setShown(ZoomFinger, false);
  tutorialCheck = true;
  setShown(COntrols, true);
  ISstart = true;
  inputController()->setEnabled(true);
  setShown(fireBtn, false);
  setShown(zoomBtn, false);
  setShown(pauseBtn, false);
  engine().prefs().setString(prefs_keys::isFirstTime, prefs_keys::kIsFirstTimeTutorialStarted);
  setShown(animatedHand, true);
}

void GameController::swipeCheck() {
  // Four tests in one frame, in this order: a test armed by an earlier one
  // may pass in the same frame.
  auto* input = inputController();
  float yaw = input->horizontal();
  float pitch = input->vertical();
  if (yaw <= kLeftYaw && drag_Left) dragRight();
  if (yaw >= kRightYaw && drag_Right) dragUp();
  if (pitch >= kUpPitch && drag_Up) dragDown();
  if (pitch <= kDownPitch && drag_Down) dragTutorialEnd();
}

void GameController::dragRight() {
  drag_Right = true;
  drag_Left = false;
  drag_Up = true;
  aim->setBool("drag_right", true);
}

void GameController::dragUp() {
  drag_Right = false;
  drag_Up = true;
  aim->setBool("drag_up", true);
}

void GameController::dragDown() {
  aim->setBool("drag_down", true);
  drag_Up = false;
  drag_Down = true;
}

void GameController::dragTutorialEnd() {
  tutorialCheck = false;
  drag_Down = false;
  setShown(animatedHand, false);
  setShown(COntrols, false);
  ISstart = false;
  playerAimPosition->transform().localPosition = engine::Vec3::zero();
  playerAimPosition->transform().localRotation = engine::Quat::identity();
  StartShootTutorial();
}

void GameController::StartShootTutorial() {
  enableEnemies();
  setShown(zoomimage, false);
  setShown(shootimage, true);
  setShown(NextTut1, false);
  setShown(NextTut2, true);
  setShown(NextTut3, false);
  setShown(NextTut4, false);
  setShown(SwipeFinger, false);
  setShown(ShootFinger, true);
  setShown(ZoomFinger, false);
}

void GameController::StartZoomTutorial() {
  setShown(zoomimage, true);
  setShown(shootimage, false);
  setShown(NextTut1, false);
  setShown(NextTut2, false);
  setShown(NextTut3, true);
  setShown(NextTut4, false);
  TutorialText->gameObject().getComponent<Typer>()->invokeText("Touch On The Zoom Button To Zoom");
  setShown(SwipeFinger, false);
  setShown(ShootFinger, false);
  setShown(ZoomFinger, true);
}

void GameController::EndTutorial() {
  tutorialDragon_ = engine().findWithTag("EnemyTag");
  lookAtTutorialDragon();
  gun->fireOneShot();
  setShown(TargetUI, true);
  tutorialDragon_->getComponent<engine::Animation>()->play("fly death 2");
  invoke("doDeath", kDeathDelay);
  for (auto* hidden :
       {&zoomimage, &shootimage, &NextTut1, &NextTut2, &NextTut3, &SwipeFinger, &ShootFinger, &ZoomFinger})
    setShown(*hidden, false);
}

// The tutorial's shot is its own: the view turns onto its dragon first, so the player
// sees what was shot fall, wherever they happened to be looking.
void GameController::lookAtTutorialDragon() {
  kit::PlayerInput* in = inputController();
  if (!in || !tutorialDragon_) return;
  engine::GameObject* cam = in->cameraObject.get();
  const engine::Vec3 eye = (cam ? cam : &in->gameObject())->transform().position();
  const engine::Vec3 local = in->transform().rotation().inverse().rotate(tutorialDragon_->transform().position() - eye);
  in->setLook(std::atan2(local.x, local.z) * engine::kRad2Deg,
              std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * engine::kRad2Deg);
}

void GameController::doDeath() {
  // Only the target, the time and the completion are given: the library's
  // defaults (easing, no delay) apply to the rest. The completion is sent to
  // this controller: left to the library's default it would go to the
  // dragon's own components, none of which has doDie, and the dragon would
  // stay on screen at y = -10.
  engine::TweenDef def;
  def.time = kFallTime;
  def.onCompleteTarget = this;
  def.onComplete = "doDie";
  engine::Tween::move(*tutorialDragon_, engine::Axis::Y, kFallToY, def);
  invoke("DisableAllText", kPlayDelay);
}

void GameController::doDie() { setShown(tutorialDragon_, false); }
