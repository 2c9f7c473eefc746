#pragma once
// The menu scenes' content, laid out on the 1280 × 720 canvas (Rect
// positions relative to the parent's centre, y up).
//
//   buildStartScene      "start": the music object "BGMusic" (tag "BGMusic",
//                        AudioSource, BgMusicManager with five tracks; made
//                        only when none exists yet, so a second load of the
//                        start scene keeps the one music object), the loader
//                        "SceneLoader" (LoadSceneManager: 3 s, "MainMenu";
//                        StartScene) and "DataHolder" (also made once)
//   buildMainMenuScene   "MainMenu": "MainMenuController", "Canvas" with the
//                        title, "headerPanel" ("CoinText", "NameInput"), the
//                        pulsing "PlayGame", "playDailyChallengeButton" with
//                        "RemainingTime", "Setting", "MoreGames", "RateUs",
//                        "OnPrivacyPolicy", the debug gate "DebugGate", the
//                        panel "SettingUI" ("MusicSlider", "SoundSlider",
//                        "MusicOn", "MusicOff", "FXOn", "FXOff",
//                        "SettingBack") and the overlay "LoadingUI"; the daily
//                        challenge "DailyRewards" and the reminder "Reminder"
//   buildLevelsScene     "levels" / "Levels": "LevelSelection", "Canvas" with
//                        "ScrollView" (ScrollReactSnap; "Center", "Content"
//                        holding "LevelLoad 1".."LevelLoad 30" and, after
//                        them, the locks "Lock 2".."Lock 30" at the same
//                        places), "Back", "MoreGames", "SkipLevel", "Loading"
// Buttons are named after the operation they are bound to; the level buttons
// pass their number ("1".."30") to LevelLoad.
namespace engine {
class Engine;
}

void buildStartScene(engine::Engine& engine);
void buildMainMenuScene(engine::Engine& engine);
void buildLevelsScene(engine::Engine& engine);

// Registers "start" (register it first: build index 0), "MainMenu", "levels"
// and "Levels" (the same level selection).
void registerMenuScenes(engine::Engine& engine);

// Level buttons and locks on the level-selection screen.
inline constexpr int kLevelButtonCount = 30;
inline constexpr float kLevelButtonSpacing = 220;  // canvas units between level buttons
