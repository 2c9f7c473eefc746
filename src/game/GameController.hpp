#pragma once
// GameController: runs one level of the game scene "1".
//
// Index (one class, four source files by concern):
//   GameController.cpp          creation, set-up before the first frame, the level table
//   GameControllerLoop.cpp      the per-frame step, start of play, fires, scene controls
//   GameControllerTutorial.cpp  the level-1 tutorial (swipe, shoot, zoom, end)
//   GameControllerOutcomes.cpp  loss, win, skip, next, restart, menu, pause, rating, promotions
//
// Lifecycle:
//   awake    becomes Instance; stores "isFirstTime" = "true" when missing
//   start    set-up from "CLevel": terrain, sky, vantage point, dragons, rule,
//            panels; level 1 opens the tutorial, levels 2-30 start play
//   update   tutorial swipe check; then, until IsEnd, the loop: kills, spears,
//            fire meter, timer, win; always the health and fire-meter losses
// Outcomes are delayed calls by name (GameOver, GameComplete); the first one
// that runs is the level's result (isGameOverCalled).
//
// The sniper kit reaches the controller through its level hooks (play gate,
// spear counter, kill counter); dragons read BloodOnScreen, HealthSLider,
// HitAudioSource, HitClip and HasAttackingEnemies through Instance.
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/engine_slots.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/level_hooks.hpp"
#include "kit/player_input.hpp"

// Menus components, complete wherever a GameController is built.
class BgMusicManager;
class headerPanel;

class GameController : public engine::Behaviour<GameController>, public kit::LevelHooks {
 public:
  using Obj = engine::Ref<engine::GameObject>;
  static constexpr float kStandHeight = 5;  // units the player stands above its vantage point, every level

  // The controller of the running game scene; empty once its scene is gone.
  static inline engine::EngineRef<GameController> Instance;

  Obj Tutorial;                              // root of the tutorial overlay
  Obj SwipeFinger, ShootFinger, ZoomFinger;  // finger hints of the tutorial steps
  Obj GameOverUI;                            // level-failed panel
  Obj GameCompleteUI;                        // level-complete panel; child 0 holds its content
  Obj PauseUI;
  Obj NextTut1, NextTut2, NextTut3, NextTut4;  // tutorial step panels: swipe, shoot, zoom, (hidden)
  Obj FireLevelPanel;                          // holds the fire meter
  Obj TimePanel;                               // holds the timer
  Obj LoadingUI;                               // shown before a scene load
  Obj shootimage, zoomimage;                   // pictures of the shoot and zoom steps
  Obj TargetUI;                                // kill-count panel
  Obj SpearPanel;
  Obj RateusDialog;                        // five-star rating dialog
  engine::Ref<engine::Text> TutorialText;  // carries a Typer
  engine::Ref<engine::Text> TargetText;    // kills so far
  engine::Ref<engine::Text> targettotal;   // " / " + EnemiesNum
  engine::Ref<engine::Text> timerLabel;    // "m:ss"
  engine::Ref<engine::Text> SpearText;
  engine::Ref<engine::Image> FirelevelSlider;  // fire meter, fill 0..1; starts below 1
  bool IsEnd = false;                          // the level has ended; the loop stops
  bool ISstart = false;                        // play is live (input, gun, loop)
  std::vector<Obj> Enemies;                    // every dragon; the first EnemiesNum take part
  int EnemiesDied = 0;
  std::vector<Obj> Fires;  // objects tagged "Fire"
  int counter = 0;         // index of the last fire shown
  bool IsFireLevel = false;
  bool IsTime = false;
  bool IsSpear = false;
  Obj Player;                               // tagged "Player"
  float time = 0;                           // seconds left of the time limit
  int minutes = 0, seconds = 0, time2 = 0;  // timer display; time2: whole seconds of the previous frame
  float FireLevelMultiplier = 0;            // fire meter rise per second
  Obj COntrols;                             // on-screen touch controls
  bool IsPause = false;
  Obj BloodOnScreen;  // shown when a ground dragon hits the player
  engine::Ref<engine::AudioSource> HitAudioSource;
  engine::AudioClipRef HitClip;
  engine::Ref<engine::Image> HealthSLider;   // health bar; two levels up is the health panel
  engine::Ref<kit::GunHandler> gun;          // the gun handler found under Player
  Obj BG;                                    // the music object, tagged "BGMusic"
  engine::Ref<engine::AudioSource> Asource;  // its source
  engine::Ref<BgMusicManager> BGManager;     // its tracks
  int EnemiesNum = 0;
  std::vector<Obj> PlayerPosition;         // six vantage points
  std::vector<Obj> Terrains;               // three terrains, by land
  std::vector<engine::SkyMaterial> Skies;  // three skies, by land
  int positionnum = 0;
  int CurrentLevel = 0;
  int CurrentLand = 0;
  int spearCount = 0;  // spears left; the gun lowers it
  int AttackingEnemies = 0;
  bool HasAttackingEnemies = false;
  std::vector<Obj> Starsfilled;  // five filled stars of RateusDialog
  int StarsCount = 0;
  Obj headerPanel;                               // player header (name, coins)
  engine::Ref<::headerPanel> HeaderPanelScript;  // its coin display
  Obj playerAimPosition;                         // aim point the tutorial re-centres
  Obj animatedHand;                              // animated hand of the swipe step
  engine::Ref<engine::Animator> aim;             // its animator: "drag_right", "drag_up", "drag_down"
  bool tutorialCheck = false;                    // the swipe step watches the look angles
  bool drag_Right = false, drag_Left = true, drag_Up = false, drag_Down = false;
  Obj fireBtn, zoomBtn, pauseBtn;
  bool isGameOverCalled = false;  // an outcome ran; later ones are ignored

  // Below the level-failed panel's title: why the level was lost (the first
  // loss the loop detected), written by GameOver. Empty: no such line.
  engine::Ref<engine::Text> GameOverReason;
  static constexpr const char* kLostTime = "Time ran out";
  static constexpr const char* kLostSpears = "No spears left";
  static constexpr const char* kLostFire = "The fire meter filled";
  static constexpr const char* kLostHealth = "Health gone";
  const std::string& lossReason() const { return lossReason_; }  // one of the above, or empty

  // Configuration: the store pages the two promotion buttons open.
  std::string promo1StoreUrl = "market://details?id=com.zelkgames.dragonsniper";
  std::string promo2StoreUrl = "market://details?id=com.zelkgames.skyarcher";

  static void declareOperations(engine::Operations<GameController>& ops);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Loop (GameControllerLoop.cpp).
  void DisableAllText();  // starts play
  void KillAllEnemies();  // scene control: 10000 damage to each ground dragon
  void LoseLevel();       // scene control: GameOver now

  // Tutorial (GameControllerTutorial.cpp).
  void StartSwipeTutorial();
  void dragRight();
  void dragUp();
  void dragDown();
  void dragTutorialEnd();
  void StartShootTutorial();
  void StartZoomTutorial();
  void EndTutorial();

  // Outcomes (GameControllerOutcomes.cpp).
  void GameOver();
  void GameComplete();
  void OnSkipLevel();
  void Next();
  void Restart();
  void MainMenu();
  void PauseMenu();
  void Resume();
  void RateCount(int Counter);
  void afterRateUsDialog();
  void promo1BtnClick();
  void promo2BtnClick();

  // kit::LevelHooks: what the player's controller, the gun and the dragons' health ask.
  bool playLive() const override { return ISstart; }
  bool levelEnded() const override { return IsEnd; }
  bool countsSpears() const override { return IsSpear; }
  int spearsLeft() const override { return spearCount; }
  void useSpear() override { --spearCount; }
  void onDeath(kit::Health& body, int deadIndex) override;  // counts the kill, stops a ground dragon

 private:
  // The scope as the pause found it: Resume puts it back (the pause itself leaves zoom).
  bool zoomedAtPause_ = false;
  float zoomAtPause_ = 0;  // degrees of field of view

  void setUpLevel();
  void applySoundEffectsSetting();
  void showPanelsForRule();
  void enableEnemies();
  void IncreaseLevel();
  void timerStep();
  void endWithLoss(const char* reason);
  void noteLoss(const char* reason);  // keeps the first reason only
  void swipeCheck();
  void doDeath();
  void doDie();
  void SkipLevel();
  void Reset();
  void ExecuteRateUs();

  // The music source plays track `index` of Musics.
  void playTrack(size_t index);
  void hideGunAndControls();
  engine::GameObject* healthPanel() const;
  kit::PlayerInput* inputController() const;  // on Player or below
  void lookAtTutorialDragon();                // the view onto the tutorial's dragon

  Obj tutorialDragon_;  // tagged "EnemyTag", found when the tutorial ends
  bool timerRunning_ = false;
  std::string lossReason_;  // the timer step ran once: from then on it counts the frame's time
};

// Shows or hides a referenced object (the scene provides every one).
void setShown(const engine::Ref<engine::GameObject>& object, bool shown);
