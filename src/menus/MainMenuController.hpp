#pragma once
// MainMenuController: the main menu "MainMenu".
//
//   start    in order: audio pause off; finds the music object (tag "BGMusic");
//            creates "Music" = 1 (volume 1) when missing; music_slider shows
//            "Music"; plays track 0; applies "Fx" (FXOff when non-zero, else
//            FXOn) and "Music" (MusicOff when non-zero, else MusicOn); starts
//            the play button's pulse
//   update   Escape (the back button) quits; then the pulse: PlayButon's
//            local scale grows (IsScaleUp) or shrinks (IsScaleDown) by
//            ScaleFactor per second on each axis; ScaleUp / ScaleDown swap
//            every ScaleSpeed seconds (scaled), about 0.045 a phase
// Handlers (bound by name to the menu's buttons and sliders): PlayGame,
// MoreGames, RateUs, OnPrivacyPolicy, Setting, SettingBack, FXOn, FXOff,
// MusicOn, MusicOff.
#include <string>

#include "engine/audio.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class BgMusicManager;

class MainMenuController : public engine::Behaviour<MainMenuController> {
 public:
  engine::Ref<engine::GameObject> LoadingUI;  // overlay shown before the level selection loads
  engine::Ref<engine::GameObject> SettingUI;  // settings panel
  engine::Ref<engine::GameObject> PlayButon;  // the pulsing play button
  engine::Ref<engine::Slider> sound_slider;   // FXOn stores its value under "Fx" (non-zero: effects muted)
  engine::Ref<engine::Slider> music_slider;   // shows "Music"; MusicOn stores its value
  std::string Url;                            // more games: the maker's page in the app store
  bool IsScaleUp = false;
  bool IsScaleDown = false;
  float ScaleSpeed = 0.5f;                   // seconds a phase (set at start)
  float ScaleFactor = 0.09f;                 // scale change per second on each axis (set at start)
  engine::Ref<engine::GameObject> BG;        // the music object
  engine::Ref<engine::AudioSource> Asource;  // its source
  engine::Ref<BgMusicManager> BGManager;     // its tracks
  std::string privacyPolicyUrl;              // the hosted privacy-policy document

  static void declareOperations(engine::Operations<MainMenuController>& ops);

  void start() override;
  void update() override;

  void PlayGame();         // shows LoadingUI; loads "levels" asynchronously
  void MoreGames();        // opens Url
  void RateUs();           // the ad facade's review prompt; nothing without a facade
  void OnPrivacyPolicy();  // opens privacyPolicyUrl
  void Setting();          // shows SettingUI
  void SettingBack();      // hides SettingUI
  void FXOn();             // "Fx" = sound slider value, truncated
  void FXOff();            // "Fx" = 1
  void MusicOn();          // "Music" = music slider value, truncated; audible only at exactly 1.0
  void MusicOff();         // "Music" = 1; the volume is left as it is

 private:
  void ScaleUp();
  void ScaleDown();
  void openLink(const std::string& url, const char* what);
};
