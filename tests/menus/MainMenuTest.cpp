// The main menu: settings applied at start, the music setting handlers, the
// play button's pulse, Escape, the rating prompt and the links.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/log.hpp"
#include "menu_rig.hpp"
#include "menus/MainMenuController.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

namespace {

struct MainMenu : MenuRig {
  MainMenuController* menu = nullptr;
  explicit MainMenu(bool startNow = true) {
    open("MainMenu");
    menu = component<MainMenuController>();
    if (startNow) e.step();
  }
};

// A stand-in for the ad facade that counts review prompts.
class CountingFacade : public engine::Behaviour<CountingFacade>, public AdFacade {
 public:
  int rateUs = 0;
  void showRewardedAd(bool, std::function<void()>, std::function<void()>) override {}
  void promoteRateUs() override { ++rateUs; }
};

}  // namespace

TEST(MainMenu, StartAppliesTheStoredSettings) {
  struct Case {
    const char* name;
    std::optional<int> music, fx;  // stored before the start; none: missing
    float soundSliderInScene;
    int musicAfter, fxAfter;
    float sliderShows, volume;  // volume set to 0.5 before the start: 0.5 means untouched
  };
  const Case cases[] = {
      // Fresh install: "Music" created as 1, MusicOff stores 1 again, music plays;
      // "Fx" missing reads 0, so FXOn stores the sound slider as laid out.
      {"fresh install", std::nullopt, std::nullopt, 0.f, 1, 0, 1.f, 1.f},
      {"music silenced", 0, 0, 0.f, 0, 0, 0.f, 0.f},
      {"music on, effects muted", 1, 1, 0.f, 1, 1, 1.f, 0.5f},
      {"effects muted by any non-zero value", 1, 7, 0.f, 1, 1, 1.f, 0.5f},
      {"a sound slider laid out at 0.7 stores 0", 1, 0, 0.7f, 1, 0, 1.f, 0.5f},
      {"a sound slider laid out at 1 mutes", 1, 0, 1.f, 1, 1, 1.f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainMenu m(false);
    if (c.music) m.prefs().setInt(k::Music, *c.music);
    if (c.fx) m.prefs().setInt(k::Fx, *c.fx);
    m.menu->sound_slider->setValueWithoutNotify(c.soundSliderInScene);
    m.musicSource()->volume = 0.5f;  // neither value: the start must set it
    m.e.audioListenerPaused = true;  // as a paused level leaves it
    m.e.step();
    EXPECT_EQ(m.prefs().getInt(k::Music, -1), c.musicAfter);
    EXPECT_EQ(m.prefs().getInt(k::Fx, -1), c.fxAfter);
    EXPECT_FLOAT_EQ(m.menu->music_slider->value(), c.sliderShows);
    EXPECT_FLOAT_EQ(m.musicSource()->volume, c.volume);
    EXPECT_FALSE(m.e.audioListenerPaused);
    EXPECT_EQ(m.menu->BG.get(), m.music());
    EXPECT_EQ(m.menu->Asource.get(), m.musicSource());
    EXPECT_EQ(m.musicSource()->clip, m.track(kMainMenuTrack));
    EXPECT_TRUE(m.musicSource()->isPlaying());
  }
}

TEST(MainMenu, MusicOnStoresTheTruncatedSliderAndPlaysOnlyAtExactlyOne) {
  struct Case {
    float slider;
    int stored;
    float volume;
  };
  for (Case c : {Case{0.f, 0, 0.f}, Case{0.5f, 0, 0.f}, Case{0.999f, 0, 0.f}, Case{1.f, 1, 1.f}}) {
    SCOPED_TRACE(c.slider);
    MainMenu m;
    m.menu->music_slider->setValue(c.slider);  // the slider calls MusicOn as the player drags it
    EXPECT_EQ(m.prefs().getInt(k::Music, -1), c.stored);
    EXPECT_FLOAT_EQ(m.musicSource()->volume, c.volume);
  }
}

TEST(MainMenu, SettingsPanelButtonsStoreTheSettings) {
  MainMenu m;
  m.button("Setting")->click();
  ASSERT_TRUE(m.menu->SettingUI->activeInHierarchy());
  m.menu->sound_slider->setValue(1);  // FXOn: effects muted
  EXPECT_EQ(m.prefs().getInt(k::Fx, -1), 1);
  m.menu->sound_slider->setValue(0);
  EXPECT_EQ(m.prefs().getInt(k::Fx, -1), 0);
  m.menu->FXOff();  // no longer on the panel: the sound switch stores both ends
  EXPECT_EQ(m.prefs().getInt(k::Fx, -1), 1);
  m.menu->music_slider->setValue(0);
  EXPECT_EQ(m.prefs().getInt(k::Music, -1), 0);
  EXPECT_FLOAT_EQ(m.musicSource()->volume, 0);
  m.menu->MusicOff();
  EXPECT_EQ(m.prefs().getInt(k::Music, -1), 1);
  EXPECT_FLOAT_EQ(m.musicSource()->volume, 0) << "MusicOff does not touch the volume";
  m.button("SettingBack")->click();
  EXPECT_FALSE(m.menu->SettingUI->activeSelf());
}

TEST(MainMenu, PlayButtonPulsesByScaleFactorTimesScaledTimeAndSwapsEveryHalfSecond) {
  // Phase lengths in frames: the first runs from the start frame through the
  // frame whose delayed call swaps it (its update comes first), then every
  // phase is ScaleSpeed / frame time frames. One phase: 0.09 × 0.5 = 0.045.
  struct Case {
    float timeScale;
    int firstPhaseFrames, phaseFrames;
  };
  for (Case c : {Case{1.f, 31, 30}, Case{0.5f, 61, 60}}) {
    SCOPED_TRACE(c.timeScale);
    MainMenu m(false);
    m.e.setTimeScale(c.timeScale);
    const engine::Vec3& scale = m.menu->PlayButon->transform().localScale.get();  // follows the field
    const float perFrame = 0.09f * (1.f / 60.f) * c.timeScale;
    m.e.step();
    EXPECT_FLOAT_EQ(m.menu->ScaleSpeed, 0.5f);
    EXPECT_FLOAT_EQ(m.menu->ScaleFactor, 0.09f);
    EXPECT_TRUE(m.menu->IsScaleUp);
    EXPECT_FALSE(m.menu->IsScaleDown);
    m.e.runFrames(c.firstPhaseFrames - 2);
    EXPECT_TRUE(m.menu->IsScaleUp) << "still growing one frame before the swap";
    m.e.step();
    EXPECT_FALSE(m.menu->IsScaleUp);
    EXPECT_TRUE(m.menu->IsScaleDown);
    EXPECT_NEAR(scale.x, 1 + perFrame * static_cast<float>(c.firstPhaseFrames), 1e-5);
    float peak = scale.x;
    m.e.runFrames(c.phaseFrames - 1);
    EXPECT_TRUE(m.menu->IsScaleDown);
    m.e.step();
    EXPECT_TRUE(m.menu->IsScaleUp);
    EXPECT_NEAR(peak - scale.x, 0.045f, 1e-5);
    EXPECT_FLOAT_EQ(scale.y, scale.x);
    EXPECT_FLOAT_EQ(scale.z, scale.x);
    float trough = scale.x;
    m.e.runFrames(c.phaseFrames);
    EXPECT_NEAR(scale.x - trough, 0.045f, 1e-5);
    EXPECT_FALSE(m.menu->IsScaleUp && m.menu->IsScaleDown);
  }
}

TEST(MainMenu, EscapeQuitsInTheFrameItWentDown) {
  MainMenu m;
  m.e.runFrames(3);
  EXPECT_FALSE(m.e.quitRequested());
  m.e.input().tap("Escape");
  EXPECT_FALSE(m.e.quitRequested()) << "seen from the next frame on";
  m.e.step();
  EXPECT_TRUE(m.e.quitRequested());
}

TEST(MainMenu, RateUsAsksTheFacadeOnlyWhileOneExists) {
  MainMenu m;
  engine::ScopedLogCapture log;
  clearAdFacade();
  m.button("RateUs")->click();  // no facade in this run: nothing, no error
  EXPECT_TRUE(log->lines().empty());

  auto* holder = m.e.createObject("AdRoot");
  auto* facade = holder->addComponent<CountingFacade>();
  setAdFacade(*facade, *facade);
  m.button("RateUs")->click();
  EXPECT_EQ(facade->rateUs, 1);

  m.e.destroy(holder);
  m.e.step();
  EXPECT_EQ(adFacade(), nullptr);
  m.button("RateUs")->click();  // the facade is gone: nothing again
  clearAdFacade();
}

TEST(MainMenu, LinksOpenTheConfiguredAddresses) {
  MainMenu m;
  m.button("MoreGames")->click();
  m.button("OnPrivacyPolicy")->click();
  auto opened = platform::services().links->opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], m.menu->Url);
  EXPECT_EQ(opened[1], m.menu->privacyPolicyUrl);
}

TEST(MainMenu, PlayShowsTheLoadingOverlayAndLoadsTheLevelSelectionNextFrame) {
  MainMenu m;
  EXPECT_FALSE(m.menu->LoadingUI->activeSelf());
  m.button("PlayGame")->click();
  EXPECT_TRUE(m.menu->LoadingUI->activeSelf());
  EXPECT_EQ(m.e.activeScene(), "MainMenu");
  m.e.step();
  EXPECT_EQ(m.e.activeScene(), "levels");
}
