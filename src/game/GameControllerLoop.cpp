// GameController: the per-frame step, start of play, spreading fires and
// the two scene controls that end a level at once.
#include <cstdio>

#include "engine/prefs.hpp"
#include "game/GameController.hpp"
#include "game/monster.hpp"
#include "kit/health.hpp"
#include "kit/player_input.hpp"
#include "menus/BgMusicManager.hpp"
#include "shared/PrefsKeys.hpp"

namespace {
constexpr float kOutcomeDelay = 2.0f;    // seconds from detection to GameOver / GameComplete
constexpr float kSpearLossDelay = 0.9f;  // seconds from the last spear to GameOver
constexpr float kFireInterval = 2.0f;    // seconds between two fires
constexpr int kKillAllDamage = 10000;
}  // namespace

void GameController::update() {
  if (tutorialCheck) swipeCheck();
  if (IsEnd) return;
  auto& e = engine();
  if (ISstart) {
    if (e.input().buttonDown("Pause") && !IsPause) PauseMenu();
    EnemiesDied = e.prefs().getInt(prefs_keys::Enemies, prefs_keys::kEnemiesDefault);
    TargetText->text = std::to_string(EnemiesDied);
    if (IsSpear) {
      // Every frame at 0 restarts the track and schedules another loss; the
      // first GameOver to run decides.
      if (spearCount == 0) {
        noteLoss(kLostSpears);
        playTrack(kGameOverTrack);
        invoke("GameOver", kSpearLossDelay);
      }
      SpearText->text = std::to_string(spearCount);
    }
    if (IsFireLevel)
      FirelevelSlider->setFillAmount(FirelevelSlider->fillAmount() + FireLevelMultiplier * e.time().deltaTime);
    if (IsTime) timerStep();
    if (EnemiesDied == EnemiesNum) {
      IsEnd = true;
      Asource->stop();
      invoke("GameComplete", kOutcomeDelay);
    }
  }
  // These two run before play too: a level can be lost without ever starting.
  if (HealthSLider->fillAmount() <= 0) endWithLoss(kLostHealth);
  if (FirelevelSlider->fillAmount() == 1) endWithLoss(kLostFire);
}

void GameController::timerStep() {
  // The label shows the previous frame's whole seconds, so it starts at 0:00
  // and stays at 0:00 until time falls to -1.
  minutes = time2 / 60;
  seconds = time2 % 60;
  // The level's clock starts in the frame play starts: that frame's time
  // passed before it, so the next frame shows the full time (150 s: 2:30).
  if (timerRunning_) time -= engine().time().deltaTime;
  timerRunning_ = true;
  if (time2 < 0) {
    endWithLoss(kLostTime);
    return;
  }
  time2 = static_cast<int>(time);  // toward zero
  char label[32];
  std::snprintf(label, sizeof label, "%d:%02d", minutes, seconds);
  timerLabel->text = label;
  if (time2 < 0) endWithLoss(kLostTime);
}

void GameController::endWithLoss(const char* reason) {
  noteLoss(reason);
  IsEnd = true;
  Asource->stop();
  invoke("GameOver", kOutcomeDelay);
}

void GameController::noteLoss(const char* reason) {
  if (lossReason_.empty()) lossReason_ = reason;
}

void GameController::DisableAllText() {
  setShown(Tutorial, false);
  setShown(COntrols, true);
  ISstart = true;
  setShown(fireBtn, true);
  setShown(zoomBtn, true);
  setShown(pauseBtn, true);
  enableEnemies();
  inputController()->setEnabled(true);
  invokeRepeating("IncreaseLevel", kFireInterval, kFireInterval);
}

void GameController::enableEnemies() {
  for (int i = 0; i < EnemiesNum; ++i) setShown(Enemies[static_cast<size_t>(i)], true);
  if (HasAttackingEnemies) {
    healthPanel()->setActive(true);
    for (int i = 0; i < AttackingEnemies; ++i)
      Enemies[static_cast<size_t>(i)]->getComponent<monster>()->SetAttackinhg();
  }
}

void GameController::IncreaseLevel() {
  // Fires[0] is never shown; the first call shows Fires[1].
  if (Fires.empty() || counter == static_cast<int>(Fires.size()) - 1) return;
  ++counter;
  setShown(Fires[static_cast<size_t>(counter)], true);
}

void GameController::KillAllEnemies() {
  auto enemies = engine().findAllWithTag("Enemy");
  for (size_t i = 0; i < enemies.size(); ++i) {
    auto* health = enemies[i]->getComponent<kit::Health>();
    if (enemies[i]->getComponent<monster>() && health)
      health->applyDamage(kKillAllDamage, engine::Vec3{1, 1, 1}, static_cast<int>(i));
  }
}

void GameController::LoseLevel() { GameOver(); }
