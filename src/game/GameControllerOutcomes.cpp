// GameController: how a level ends and where the player goes from there.
// GameOver and GameComplete are guarded by isGameOverCalled: the first to
// run is the level's result, a later one does nothing at all.
#include "analytics/SkyreachAnalyticsManager.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "game/GameController.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/headerPanel.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"

namespace {
constexpr int kCoinsPerLevel = 50;
constexpr int kReviewLevel = 2;  // first completion of this level asks for a store review
constexpr int kLastLevel = 30;
constexpr float kResetDelay = 0.5f;  // seconds from Resume to input back
constexpr float kRateDelay = 0.5f;   // seconds from a star to the dialog closing
constexpr int kGoodRating = 3;       // more stars than this prompt for a store review

SkyreachAnalyticsManager* analytics() { return SkyreachAnalyticsManager::instance.get(); }

bool isMilestone(int level) { return level == 3 || level == 6 || level == 9 || level == 12; }
}  // namespace

void GameController::GameOver() {
  if (isGameOverCalled) return;
  if (auto* a = analytics()) {
    a->SendStoryModeAnalytics(LevelStates::LEVEL_END);
    a->SendStoryModeAnalytics(LevelStates::LEVEL_FAILED);
  }
  isGameOverCalled = true;
  IsEnd = true;
  playTrack(kGameOverTrack);
  for (auto* enemy : engine().findAllWithTag("Enemy")) enemy->setActive(false);
  hideGunAndControls();
  if (GameOverReason) GameOverReason->text = lossReason_;
  setShown(GameOverUI, true);
  setShown(headerPanel, true);
}

void GameController::GameComplete() {
  if (isGameOverCalled) return;
  if (auto* a = analytics()) {
    a->SendStoryModeAnalytics(LevelStates::LEVEL_END);
    a->SendStoryModeAnalytics(LevelStates::LEVEL_WIN);
    if (isMilestone(CurrentLevel)) a->SendAnalytics("Level_" + std::to_string(CurrentLevel) + "_Completed");
  }
  isGameOverCalled = true;
  auto& prefs = engine().prefs();
  setShown(GameCompleteUI, true);
  GameCompleteUI->child(0)->setActive(true);
  prefs.setInt(
      prefs_keys::Reward_Coins,
      engine::saturatingAdd(prefs.getInt(prefs_keys::Reward_Coins, prefs_keys::kReward_CoinsDefault), kCoinsPerLevel));
  HeaderPanelScript->show_coins();
  // Once in a player's life: the first completion of level 2.
  if (prefs.getInt(prefs_keys::RateDialog, prefs_keys::kRateDialogDefault) == 0 && CurrentLevel == kReviewLevel) {
    prefs.setInt(prefs_keys::RateDialog, 1);
    if (auto* ads = adFacade()) ads->promoteRateUs();
  } else {
    setShown(RateusDialog, false);
  }
  IsEnd = true;
  playTrack(kLevelCompleteTrack);
  if (prefs.getInt(prefs_keys::LevelRequested, prefs_keys::kLevelRequestedDefault) < CurrentLevel)
    prefs.setInt(prefs_keys::LevelRequested, CurrentLevel);
  prefs.flush();  // the win's coins and progress, durable before anything reports the win
  hideGunAndControls();
  setShown(headerPanel, true);
}

void GameController::hideGunAndControls() {
  gun->gameObject().setActive(false);
  setShown(COntrols, false);
  inputController()->setEnabled(false);
}

void GameController::OnSkipLevel() {
  if (auto* a = analytics()) a->SendRewardAdClickedAnalytics(RewardAdStates::SKIP_LEVEL);
  if (auto* ads = adFacade()) {
    // The reward may be paid after this scene is gone: the handle then reads empty.
    engine::Ref<GameController> self(this);
    ads->showRewardedAd(
        true,
        [self] {
          if (auto* c = self.get()) c->SkipLevel();
        },
        nullptr);
  }
}

void GameController::SkipLevel() {
  if (auto* a = analytics()) a->SendRewardAdAwardedAnalytics(RewardAdStates::SKIP_LEVEL);
  auto& prefs = engine().prefs();
  if (prefs.getInt(prefs_keys::LevelRequested, prefs_keys::kLevelRequestedDefault) < CurrentLevel)
    prefs.setInt(prefs_keys::LevelRequested, CurrentLevel);  // a skipped level counts as completed
  prefs.flush();
  setShown(GameOverUI, false);
  Next();
}

void GameController::Next() {
  engine().prefs().setInt(prefs_keys::CLevel, CurrentLevel + 1);
  engine().setTimeScale(1);
  setShown(LoadingUI, true);
  engine().loadScene(CurrentLevel == kLastLevel ? "Levels" : "1");
}

void GameController::Restart() {
  engine().setTimeScale(1);
  setShown(LoadingUI, true);
  engine().loadScene(engine().activeScene());
}

void GameController::MainMenu() {
  engine().setTimeScale(1);
  if (IsPause)
    if (auto* a = analytics()) a->SendStoryModeAnalytics(LevelStates::PAUSE_LEFT);
  setShown(LoadingUI, true);
  engine().loadScene("MainMenu");
}

void GameController::PauseMenu() {
  engine::log().info("pause function");
  IsPause = true;
  if (kit::Gun* g = gun ? gun->currentGun() : nullptr) {
    zoomedAtPause_ = g->zoomed();
    zoomAtPause_ = g->fieldOfView();
  }
  gun->leaveZoom();
  gun->gameObject().setActive(false);
  engine().setTimeScale(0);
  engine().audioListenerPaused = true;
  setShown(COntrols, false);
  inputController()->setEnabled(false);
  setShown(PauseUI, true);
  setShown(headerPanel, true);
}

void GameController::Resume() {
  engine().setTimeScale(1);
  engine().audioListenerPaused = false;
  gun->gameObject().setActive(true);
  // Back into the scope at the zoom it had, as a player who paused mid-aim expects.
  if (kit::Gun* g = gun ? gun->currentGun() : nullptr; g && zoomedAtPause_ && !isGameOverCalled) {
    g->zoomIn();
    if (g->wheelDegrees > 0) g->scaleZoom((g->fieldOfView() - zoomAtPause_) / g->wheelDegrees);
  }
  zoomedAtPause_ = false;
  setShown(PauseUI, false);
  if (!isGameOverCalled) setShown(COntrols, true);
  setShown(headerPanel, false);
  invoke("Reset", kResetDelay);
}

void GameController::Reset() {
  inputController()->setEnabled(true);
  IsPause = false;
}

void GameController::RateCount(int Counter) {
  StarsCount = Counter;
  for (int i = 0; i < Counter; ++i) setShown(Starsfilled[static_cast<size_t>(i)], true);
  invoke("ExecuteRateUs", kRateDelay);
}

void GameController::ExecuteRateUs() {
  if (StarsCount > kGoodRating)
    if (auto* ads = adFacade()) ads->promoteRateUs();
  setShown(RateusDialog, false);
  GameCompleteUI->child(0)->setActive(true);
}

void GameController::afterRateUsDialog() { GameCompleteUI->child(0)->setActive(true); }

void GameController::promo1BtnClick() { platform::services().links->open(promo1StoreUrl); }
void GameController::promo2BtnClick() { platform::services().links->open(promo2StoreUrl); }
