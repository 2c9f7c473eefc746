#pragma once
// Every key of the saved preferences (engine::Prefs), its type and the
// default each reader uses, defined once. Game and plugin code read and
// write these names and defaults only; no key is spelled anywhere else.
//
// Keys are either integers (Prefs::getInt/setInt) or texts
// (Prefs::getString/setString); each key is used with the one type below.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace prefs_keys {

enum class KeyType { Integer, Text };

// --- Level progress --------------------------------------------------------
// integer: the number of the level to be played (levels count from 1; 1 is the tutorial).
inline constexpr std::string_view CLevel = "CLevel";
inline constexpr int32_t kCLevelDefaultForLevelSetup = 0;  // the level controller's read at set-up
inline constexpr int32_t kCLevelDefaultForAnalytics = 1;   // the story-mode analytics events' read

// integer: highest level completed or skipped so far.
inline constexpr std::string_view LevelRequested = "LevelRequested";
inline constexpr int32_t kLevelRequestedDefault = 0;
inline constexpr int32_t kLevelRequestedCap = 29;  // the level selection caps it here

// integer: number of level locks hidden on the level-selection screen.
inline constexpr std::string_view Level = "Level";
inline constexpr int32_t kLevelDefault = 0;
inline constexpr int32_t kLevelCap = 29;

// integer: dragons killed in the level being played (the kill counter).
inline constexpr std::string_view Enemies = "Enemies";
inline constexpr int32_t kEnemiesDefault = 0;

// integer: the player's coin total.
inline constexpr std::string_view Reward_Coins = "Reward_Coins";
inline constexpr int32_t kReward_CoinsDefault = 0;

// integer: 1 once the store-review prompt has been requested.
inline constexpr std::string_view RateDialog = "RateDialog";
inline constexpr int32_t kRateDialogDefault = 0;

// text, only tested for presence: "true" when created, "false" once the
// swipe tutorial has started.
inline constexpr std::string_view isFirstTime = "isFirstTime";
inline constexpr std::string_view kIsFirstTimeCreated = "true";
inline constexpr std::string_view kIsFirstTimeTutorialStarted = "false";

// --- Settings --------------------------------------------------------------
// integer: music slider value, 1 audible, 0 silent.
inline constexpr std::string_view Music = "Music";
inline constexpr int32_t kMusicDefault = 0;
inline constexpr int32_t kMusicCreatedValue = 1;  // stored at the first main-menu start when missing

// integer: non-zero mutes the sound effects in the game scene.
inline constexpr std::string_view Fx = "Fx";
inline constexpr int32_t kFxDefault = 0;

// text: the player's name as typed in the header (every reader's default "You").
inline constexpr std::string_view player_name = "player_name";
inline constexpr std::string_view kPlayerNameDefault = "You";
inline constexpr std::string_view kPlayerNameDebugCode =
    "@KMW";  // shows the debug gate, turns on the plugin's debug log

// --- Daily challenge -------------------------------------------------------
// text: when the challenge was last accepted, in the current culture's
// general date-and-time format. Default: the current local date and time
// (computed by the reader, so no constant here).
inline constexpr std::string_view PlayDate = "PlayDate";
// text: the culture "PlayDate" was written in ("de-CH|.|dd.MM.yyyy HH:mm:ss"), so
// that the date still reads after the device's culture changed (StoredText).
inline constexpr std::string_view PlayDateCulture = "PlayDateCulture";
// text: never written; its default is "PlayDate" plus one day (computed by
// the reader). Deleted by the daily data reset with "PlayDate".
inline constexpr std::string_view NextDate = "NextDate";

// --- Scenes ----------------------------------------------------------------
// integer: build index of the scene opened last.
inline constexpr std::string_view LastOpenedScene = "LastOpenedScene";
inline constexpr int32_t kLastOpenedSceneDefault = 0;

// --- Ads -------------------------------------------------------------------
// integer: ads are displayed only while it is exactly 1; 0 after remove ads.
inline constexpr std::string_view SHOULD_DISPLAY_ADS = "SHOULD_DISPLAY_ADS";
inline constexpr int32_t kShouldDisplayAdsDefault = 1;
inline constexpr int32_t kShouldDisplayAdsOn = 1;
inline constexpr int32_t kShouldDisplayAdsRemoved = 0;

// The seven ad strings the ad network adapter passes with paid impressions.
inline constexpr std::string_view kAdStringBanner = "BANNER";
inline constexpr std::string_view kAdStringNative = "NATIVE";
inline constexpr std::string_view kAdStringStatic = "STATIC";
inline constexpr std::string_view kAdStringInterstitial = "INTERSTITIAL";
inline constexpr std::string_view kAdStringRewarded = "REWARDED";
inline constexpr std::string_view kAdStringRewardedInterstitial = "REWARDED_INTERSTITIAL";
inline constexpr std::string_view kAdStringAppOpen = "APP_OPEN";
inline constexpr std::array<std::string_view, 7> kAdStrings = {kAdStringBanner,   kAdStringNative,
                                                               kAdStringStatic,   kAdStringInterstitial,
                                                               kAdStringRewarded, kAdStringRewardedInterstitial,
                                                               kAdStringAppOpen};

// text: revenue of one ad format's paid impressions not yet reported, as
// decimal text in the current culture; "0" after each report. The culture it
// was written in is recorded under the key + "Culture" (StoredText), as for
// "PlayDate".
inline constexpr std::string_view kRevenueKeyPrefix = "tROAS";
inline constexpr std::string_view kRevenueDefault = "0";
// "tROAS" immediately followed by the ad string, e.g. "tROASBANNER".
inline std::string revenueKey(std::string_view adString) {
  std::string key(kRevenueKeyPrefix);
  key += adString;
  return key;
}

// integer: 1 once the player clicked that promoted game on that
// cross-promotion component.
inline constexpr int32_t kClickMarkDefault = 0;
inline constexpr int32_t kClickMarkClicked = 1;
// The promoted game's bundle id immediately followed by the component's buttonName.
inline std::string clickMarkKey(std::string_view bundleId, std::string_view buttonName) {
  std::string key(bundleId);
  key += buttonName;
  return key;
}

// --- Desktop settings (the window's own; read by the front end) -----------
// integer: look speed with the mouse or a stick, in percent of the standard speed.
inline constexpr std::string_view MouseSensitivity = "MouseSensitivity";
inline constexpr int32_t kMouseSensitivityDefault = 100;
// integer: the same while zoomed through the scope, in percent.
inline constexpr std::string_view ZoomSensitivity = "ZoomSensitivity";
inline constexpr int32_t kZoomSensitivityDefault = 100;
inline constexpr int32_t kSensitivityMin = 20, kSensitivityMax = 300;  // percent, either key
// integer: 1 turns moving the mouse up into looking down.
inline constexpr std::string_view InvertY = "InvertY";
inline constexpr int32_t kInvertYDefault = 0;
// integer: 1 zooms only while the zoom button is held; 0 a press toggles the zoom.
inline constexpr std::string_view HoldToZoom = "HoldToZoom";
inline constexpr int32_t kHoldToZoomDefault = 0;
// integer: 1 shows the window full screen (F11, Alt+Enter, the settings switch).
inline constexpr std::string_view Fullscreen = "Fullscreen";
inline constexpr int32_t kFullscreenDefault = 0;
// integer: 1 marks dragons off screen at the screen's edge.
inline constexpr std::string_view EdgeMarker = "EdgeMarker";
inline constexpr int32_t kEdgeMarkerDefault = 1;
// integer: 1 shows a short kill cam of a level's last kill; 0 off.
inline constexpr std::string_view KillCam = "KillCam";
inline constexpr int32_t kKillCamDefault = 1;

// integer: music and effects loudness in percent, under the switches ("Music", "Fx"):
// a switch that is off is silence whatever its volume.
inline constexpr std::string_view MusicVolume = "MusicVolume";
inline constexpr std::string_view EffectsVolume = "EffectsVolume";
inline constexpr int32_t kVolumeDefault = 100;
inline constexpr int32_t kVolumeMin = 0, kVolumeMax = 100;
// integer: the view's vertical field of view in degrees, unzoomed.
inline constexpr std::string_view FieldOfView = "FieldOfView";
inline constexpr int32_t kFieldOfViewDefault = 60;
inline constexpr int32_t kFieldOfViewMin = 50, kFieldOfViewMax = 90;
// integer: 1 waits for the display's refresh before showing a frame.
inline constexpr std::string_view Vsync = "Vsync";
inline constexpr int32_t kVsyncDefault = 1;
// integer: frames a second at most (0: no cap).
inline constexpr std::string_view FrameCap = "FrameCap";
inline constexpr int32_t kFrameCapDefault = 0;
inline constexpr int32_t kFrameCapMin = 30, kFrameCapMax = 240;  // a stored value in between; below 30: none
// integer: the size of the menus and the display in percent of the size that fills the window.
inline constexpr std::string_view UiScale = "UiScale";
inline constexpr int32_t kUiScaleDefault = 100;
inline constexpr int32_t kUiScaleMin = 60, kUiScaleMax = 100;
// integer: look speed with a gamepad's stick, in percent of the standard speed.
inline constexpr std::string_view PadSensitivity = "PadSensitivity";
inline constexpr int32_t kPadSensitivityDefault = 100;  // kSensitivityMin..Max

inline constexpr std::array<std::string_view, 14> kDesktopKeys = {
    MouseSensitivity, ZoomSensitivity, InvertY, HoldToZoom, Fullscreen, EdgeMarker, KillCam,
    MusicVolume,      EffectsVolume,   FieldOfView, Vsync,  FrameCap,   UiScale,    PadSensitivity};

// text: the key or mouse button each rebindable action is on (the window's key names:
// "Q", "Left Shift", "Mouse Left"); a missing or unusable value means the default.
inline constexpr std::string_view KeyFire = "KeyFire";
inline constexpr std::string_view KeyZoom = "KeyZoom";
inline constexpr std::string_view KeyHoldBreath = "KeyHoldBreath";
inline constexpr std::string_view KeySwitchGun = "KeySwitchGun";
inline constexpr std::string_view KeyCamera = "KeyCamera";
inline constexpr std::string_view KeyPause = "KeyPause";
inline constexpr std::array<std::string_view, 6> kKeyBindingKeys = {KeyFire,      KeyZoom,   KeyHoldBreath,
                                                                    KeySwitchGun, KeyCamera, KeyPause};

// The keys with fixed names and their types (the revenue keys and click
// marks are built by the functions above), for dumps and checks.
struct FixedKey {
  std::string_view key;
  KeyType type;
};
inline constexpr std::array<FixedKey, 15> kFixedKeys = {{
    {CLevel, KeyType::Integer},
    {LevelRequested, KeyType::Integer},
    {Level, KeyType::Integer},
    {Enemies, KeyType::Integer},
    {Reward_Coins, KeyType::Integer},
    {RateDialog, KeyType::Integer},
    {isFirstTime, KeyType::Text},
    {Music, KeyType::Integer},
    {Fx, KeyType::Integer},
    {player_name, KeyType::Text},
    {PlayDate, KeyType::Text},
    {PlayDateCulture, KeyType::Text},
    {NextDate, KeyType::Text},
    {LastOpenedScene, KeyType::Integer},
    {SHOULD_DISPLAY_ADS, KeyType::Integer},
}};

}  // namespace prefs_keys
