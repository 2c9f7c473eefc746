/*
 * Drives the main menu: it applies the saved sound settings at start, animates the play button and
 * answers the menu's buttons. start finds the music source first, since the music handlers and the
 * track call work on it. The pulse is split in two: ScaleUp and ScaleDown set the direction and
 * schedule one another, while update does the actual scaling. Settings are written to the
 * preferences here without a flush.
 */
#include "menus/MainMenuController.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "menus/BgMusicManager.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"

namespace {
constexpr float kPulseSeconds = 0.5f;     // one growing or shrinking phase
constexpr float kPulsePerSecond = 0.09f;  // scale change per second
}  // namespace

void MainMenuController::declareOperations(engine::Operations<MainMenuController>& ops) {
  ops.add("PlayGame", &MainMenuController::PlayGame);
  ops.add("MoreGames", &MainMenuController::MoreGames);
  ops.add("RateUs", &MainMenuController::RateUs);
  ops.add("OnPrivacyPolicy", &MainMenuController::OnPrivacyPolicy);
  ops.add("Setting", &MainMenuController::Setting);
  ops.add("SettingBack", &MainMenuController::SettingBack);
  ops.add("FXOn", &MainMenuController::FXOn);
  ops.add("FXOff", &MainMenuController::FXOff);
  ops.add("MusicOn", &MainMenuController::MusicOn);
  ops.add("MusicOff", &MainMenuController::MusicOff);
  // The two pulse steps are registered as well, because they are scheduled by name through invoke.
  ops.add("ScaleUp", &MainMenuController::ScaleUp);
  ops.add("ScaleDown", &MainMenuController::ScaleDown);
}

void MainMenuController::start() {
  auto& e = engine();
  auto& prefs = e.prefs();
  e.audioListenerPaused = false;  // a paused level may have left the listener paused
  BG = e.findWithTag(kMusicTag);
  auto* music = BG.get();
  auto* source = music ? music->getComponent<engine::AudioSource>() : nullptr;
  // Must come before the slider is filled, so that a first run shows the value just created.
  if (!prefs.hasKey(prefs_keys::Music)) {
    prefs.setInt(prefs_keys::Music, prefs_keys::kMusicCreatedValue);
    if (source) source->volume = 1;
  }
  // Without notifying: the start applies the setting itself below, once the
  // music source is known.
  if (auto* slider = music_slider.get())
    slider->setValueWithoutNotify(static_cast<float>(prefs.getInt(prefs_keys::Music, prefs_keys::kMusicDefault)));
  Asource = source;
  BGManager = music ? music->getComponent<BgMusicManager>() : nullptr;
  playMusicTrack(Asource.get(), BGManager.get(), kMainMenuTrack);
  // Non-zero means muted here, so FXOff runs and rewrites any such value as 1.
  if (prefs.getInt(prefs_keys::Fx, prefs_keys::kFxDefault) != 0)
    FXOff();
  else
    FXOn();
  // The same test reads the other way for music: non-zero means it plays, and MusicOff stores 1
  // without touching the volume. At zero, MusicOn takes the slider filled above and silences the
  // source.
  if (prefs.getInt(prefs_keys::Music, prefs_keys::kMusicDefault) != 0)
    MusicOff();
  else
    MusicOn();
  // Both are set before ScaleUp, which uses ScaleSpeed for its first delay.
  ScaleSpeed = kPulseSeconds;
  ScaleFactor = kPulsePerSecond;
  ScaleUp();
}

void MainMenuController::update() {
  auto& e = engine();
  // Checked before the button, so Escape works even when no play button is set.
  if (e.input().keyDown("Escape")) e.quit();
  auto* button = PlayButon.get();
  if (!button) return;
  // Scaled by frame time to keep the pace the same at any frame rate: at 60 frames a second a step
  // is 0.09 / 60 = 0.0015.
  float step = ScaleFactor * e.time().deltaTime;
  // A reference, so the changes below land in the button's own transform.
  auto& scale = button->transform().localScale;
  if (IsScaleUp) scale += engine::Vec3{step, step, step};
  if (IsScaleDown) scale -= engine::Vec3{step, step, step};
}

void MainMenuController::ScaleUp() {
  IsScaleUp = true;
  IsScaleDown = false;
  // Queues the opposite phase, which queues this one again, so the pulse runs on without a timer
  // in update.
  invoke("ScaleDown", ScaleSpeed);
}

void MainMenuController::ScaleDown() {
  IsScaleUp = false;
  IsScaleDown = true;
  invoke("ScaleUp", ScaleSpeed);
}

void MainMenuController::PlayGame() {
  if (auto* loading = LoadingUI.get()) loading->setActive(true);
  engine().loadSceneAsync("levels");
}

// The second argument is used just to name the missing address in the warning.
void MainMenuController::openLink(const std::string& url, const char* what) {
  if (url.empty()) {
    engine::log().warning(std::string("MainMenuController: no ") + what + " address set in the scene");
    return;
  }
  platform::services().links->open(url);
}

void MainMenuController::MoreGames() { openLink(Url, "more-games"); }

void MainMenuController::OnPrivacyPolicy() { openLink(privacyPolicyUrl, "privacy-policy"); }

void MainMenuController::RateUs() {
  if (auto* facade = adFacade()) facade->promoteRateUs();
}

void MainMenuController::Setting() {
  if (auto* panel = SettingUI.get()) panel->setActive(true);
}

void MainMenuController::SettingBack() {
  if (auto* panel = SettingUI.get()) panel->setActive(false);
}

void MainMenuController::FXOn() {
  float value = sound_slider ? sound_slider->value() : 0.f;
  engine().prefs().setInt(prefs_keys::Fx, static_cast<int32_t>(value));  // truncated toward zero
}

void MainMenuController::FXOff() { engine().prefs().setInt(prefs_keys::Fx, 1); }

void MainMenuController::MusicOn() {
  // A missing slider counts as 0, which stores 0 and mutes the source.
  float value = music_slider ? music_slider->value() : 0.f;
  engine().prefs().setInt(prefs_keys::Music, static_cast<int32_t>(value));
  if (auto* source = Asource.get()) {
    source->volume = 1;
    // A slider at 0.9 stores 0 and gives volume 0, so the saved value and the sound agree.
    source->volume = value == 1.0f ? 1.f : 0.f;  // only a full slider plays
  }
}

void MainMenuController::MusicOff() { engine().prefs().setInt(prefs_keys::Music, 1); }
