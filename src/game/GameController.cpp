// GameController: creation, set-up before the first frame, the level table.
#include "game/GameController.hpp"

#include "analytics/SkyreachAnalyticsManager.hpp"
#include "engine/prefs.hpp"
#include "game/DragonDeath.hpp"
#include "game/LevelTable.hpp"
#include "kit/gun_handler.hpp"
#include "kit/player_input.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/headerPanel.hpp"
#include "shared/PrefsKeys.hpp"

namespace {}  // namespace

void setShown(const engine::Ref<engine::GameObject>& object, bool shown) { object->setActive(shown); }

// Calls by name find a method through the string given here, private methods included. A renamed
// method must keep its string, or each caller using that name must change with it.
void GameController::declareOperations(engine::Operations<GameController>& ops) {
  ops.add("DisableAllText", &GameController::DisableAllText);
  ops.add("IncreaseLevel", &GameController::IncreaseLevel);
  ops.add("KillAllEnemies", &GameController::KillAllEnemies);
  ops.add("LoseLevel", &GameController::LoseLevel);
  ops.add("StartSwipeTutorial", &GameController::StartSwipeTutorial);
  ops.add("StartShootTutorial", &GameController::StartShootTutorial);
  ops.add("StartZoomTutorial", &GameController::StartZoomTutorial);
  ops.add("EndTutorial", &GameController::EndTutorial);
  ops.add("doDeath", &GameController::doDeath);
  ops.add("doDie", &GameController::doDie);
  ops.add("GameOver", &GameController::GameOver);
  ops.add("GameComplete", &GameController::GameComplete);
  ops.add("OnSkipLevel", &GameController::OnSkipLevel);
  ops.add("SkipLevel", &GameController::SkipLevel);
  ops.add("Next", &GameController::Next);
  ops.add("Restart", &GameController::Restart);
  ops.add("MainMenu", &GameController::MainMenu);
  ops.add("PauseMenu", &GameController::PauseMenu);
  ops.add("Resume", &GameController::Resume);
  ops.add("Reset", &GameController::Reset);
  ops.add("RateCount", &GameController::RateCount);
  ops.add("ExecuteRateUs", &GameController::ExecuteRateUs);
  ops.add("afterRateUsDialog", &GameController::afterRateUsDialog);
  ops.add("promo1BtnClick", &GameController::promo1BtnClick);
  ops.add("promo2BtnClick", &GameController::promo2BtnClick);
}

void GameController::awake() {
  Instance = this;
  // The kit's play gate, spear count and kill calls come to this object from here on; onDestroy
  // ends that with the matching clear.
  kit::LevelHooks::set(this);
  auto& prefs = engine().prefs();
  // Written only when the key is missing, so a value stored by an earlier run stays.
  if (!prefs.hasKey(prefs_keys::isFirstTime)) prefs.setString(prefs_keys::isFirstTime, prefs_keys::kIsFirstTimeCreated);
}

void GameController::onDestroy() { kit::LevelHooks::clear(this); }

void GameController::start() { setUpLevel(); }

// Builds the level in a fixed order: engine state, sound, references found by tag, everything
// hidden, then what the level's row asks for shown again. The panels come last because they depend
// on the rule flags the row sets.
void GameController::setUpLevel() {
  auto& e = engine();
  auto& prefs = e.prefs();
  // 1-2
  aim = animatedHand->getComponent<engine::Animator>();
  // Time scale and listener pause belong to the engine, not to this controller, so both are put
  // back here in case they were left changed before the level began.
  e.setTimeScale(1);
  e.audioListenerPaused = false;
  // 3
  applySoundEffectsSetting();
  // 4-5
  CurrentLevel = prefs.getInt(prefs_keys::CLevel, prefs_keys::kCLevelDefaultForLevelSetup);
  if (SkyreachAnalyticsManager::instance)
    SkyreachAnalyticsManager::instance->SendStoryModeAnalytics(LevelStates::LEVEL_START);
  // 6
  healthPanel()->setActive(false);
  // 7
  BG = e.findWithTag("BGMusic");
  // The scene must hold an object tagged "BGMusic" with both components, since they are used at
  // once by playTrack.
  Asource = BG->getComponent<engine::AudioSource>();
  BGManager = BG->getComponent<BgMusicManager>();
  playTrack(kLevelTrack);
  // 8
  Player = e.findWithTag("Player");
  gun = Player->getComponentInChildren<kit::GunHandler>();
  // 9
  Fires.clear();
  // Each fire is kept in Fires before it is hidden, so it can be shown later without another
  // search by tag.
  for (auto* fire : e.findAllWithTag("Fire")) {
    Fires.emplace_back(fire);
    fire->setActive(false);
  }
  // 10-11
  prefs.setInt(prefs_keys::Enemies, 0);
  // All dragons and terrains start hidden, and only the row's terrain is shown again in this
  // method.
  for (auto& enemy : Enemies) setShown(enemy, false);
  for (auto& terrain : Terrains) setShown(terrain, false);
  // 12: a level outside the table matches no row; only the loss checks run.
  if (const LevelRow* row = levelRow(CurrentLevel)) {
    CurrentLand = row->land;
    positionnum = row->position;
    EnemiesNum = row->enemiesNum;
    // The row's optional values set a flag only when present. A row with a time and a spear count
    // but no multiplier leaves IsFireLevel as it was and turns on both other rules, which
    // showPanelsForRule then combines.
    if (row->attackingEnemies) {
      AttackingEnemies = *row->attackingEnemies;
      HasAttackingEnemies = true;
    }
    if (row->time) {
      time = *row->time;
      IsTime = true;
    }
    if (row->spearCount) {
      spearCount = *row->spearCount;
      IsSpear = true;
    }
    if (row->fireLevelMultiplier) {
      FireLevelMultiplier = *row->fireLevelMultiplier;
      IsFireLevel = true;
    }
    // The land number picks from both Terrains and Skies, so the two lists must keep the same
    // order and cover every land in the table.
    setShown(Terrains[static_cast<size_t>(CurrentLand)], true);
    e.sky = Skies[static_cast<size_t>(CurrentLand)];
    // A vantage point at height 12 puts the player at 17.
    Player->transform().setPosition(PlayerPosition[static_cast<size_t>(positionnum)]->transform().position() +
                                    engine::Vec3{0, kStandHeight, 0});
    if (CurrentLevel == 1) {
      setShown(Tutorial, true);
      setShown(TargetUI, false);
      StartSwipeTutorial();
    } else {
      DisableAllText();
    }
  }
  // 13-14
  showPanelsForRule();
  // With no matching row EnemiesNum keeps its earlier value, which is 0 by default and reads " /
  // 0".
  targettotal->text = " / " + std::to_string(EnemiesNum);
}

// The stored setting is inverted: 0 means effects on, any other value off. Only objects active at
// the time of the call are reached, which is why setUpLevel runs it before hiding the dragons and
// fires; run later, their sources would miss the setting.
void GameController::applySoundEffectsSetting() {
  bool effectsOn = engine().prefs().getInt(prefs_keys::Fx, prefs_keys::kFxDefault) == 0;
  for (auto& object : engine().objects()) {
    if (object->isDestroyed() || !object->activeInHierarchy() || object->tag == "BGMusic") continue;
    for (auto* source : object->getComponents<engine::AudioSource>()) source->setEnabled(effectsOn);
  }
}

// Turns the three rule flags into panels. Spears with time shows both of those panels; spears with
// fire shows spears and the meter. Time with fire but no spears shows the timer alone, while all
// three flags together show spears and the meter without the timer.
void GameController::showPanelsForRule() {
  // The steps overlap on purpose: a later rule corrects what an earlier one
  // hid, so spears show beside the timer or the fire meter.
  if (IsFireLevel) {
    setShown(SpearPanel, false);
    setShown(FireLevelPanel, true);
    setShown(TimePanel, false);
  }
  if (IsTime) {
    setShown(SpearPanel, false);
    setShown(FireLevelPanel, false);
    setShown(TimePanel, true);
  }
  if (IsSpear) {
    setShown(FireLevelPanel, false);
    setShown(TimePanel, false);
    setShown(SpearPanel, true);
    if (IsTime) {
      setShown(FireLevelPanel, false);
      setShown(TimePanel, true);
      setShown(SpearPanel, true);
    }
    if (IsFireLevel) {
      setShown(FireLevelPanel, true);
      setShown(SpearPanel, true);
      setShown(TimePanel, false);
    }
  }
  // With no rule set, the timer and spear panels are hidden here, but the fire panel is never
  // touched and stays as the scene left it.
  if (!IsTime) setShown(TimePanel, false);
  if (!IsSpear) setShown(SpearPanel, false);
}

// Needs Asource and BGManager already found, and an index within Musics, as nothing checks the
// range.
void GameController::playTrack(size_t index) {
  Asource->clip = BGManager->Musics[index];
  Asource->play();
}

// Found by climbing two parents from the bar, so moving the bar within the hierarchy changes which
// object setUpLevel hides.
engine::GameObject* GameController::healthPanel() const { return HealthSLider->gameObject().parent()->parent(); }

void GameController::onDeath(kit::Health& body, int deadIndex) {
  // The kill counter, then stopping the dragon's behaviour.
  dragonDeath(body, deadIndex);
}

kit::PlayerInput* GameController::inputController() const {
  return Player->getComponentInChildren<kit::PlayerInput>(true);
}
