// The settings panel as a player uses it: switches that store the game's own keys ("Music", "Fx"), the
// desktop settings kept under their own keys, and the panel's cards stepping aside.
#include <gtest/gtest.h>

#include "menu_rig.hpp"
#include "menus/DesktopSettings.hpp"
#include "menus/MainMenuController.hpp"
#include "menus/ModalPanel.hpp"
#include "shared/PrefsKeys.hpp"
#include "menus/ToggleSwitch.hpp"

namespace k = prefs_keys;

namespace {

struct Settings : MenuRig {
  MainMenuController* menu = nullptr;
  Settings() {
    open("MainMenu");
    menu = component<MainMenuController>();
    e.step();
    button("Setting")->click();
  }
  engine::Slider& slider(const std::string& name) { return *object(name)->getComponent<engine::Slider>(); }
  void flip(const std::string& name) {
    auto& s = slider(name);
    ToggleSwitch::flip(s, *s.getComponent<ToggleSwitch>());
  }
  bool on(const std::string& name) {
    auto& s = slider(name);
    return ToggleSwitch::isOn(s, *s.getComponent<ToggleSwitch>());
  }
};

}  // namespace

TEST(SettingsPanel, MusicAndSoundSwitchesStoreTheirKeysAndReadTheRightWayRound) {
  Settings s;
  // Fresh start: music audible ("Music" 1), effects heard ("Fx" 0): both switches on.
  EXPECT_TRUE(s.on("MusicSlider"));
  EXPECT_TRUE(s.on("SoundSlider"));
  s.flip("MusicSlider");
  EXPECT_EQ(s.prefs().getInt(k::Music, -1), 0);
  EXPECT_FLOAT_EQ(s.musicSource()->volume, 0);
  EXPECT_FALSE(s.on("MusicSlider"));
  s.flip("MusicSlider");
  EXPECT_EQ(s.prefs().getInt(k::Music, -1), 1);
  EXPECT_FLOAT_EQ(s.musicSource()->volume, 1);
  s.flip("SoundSlider");
  EXPECT_EQ(s.prefs().getInt(k::Fx, -1), 1) << "sound off stores muted";
  EXPECT_FALSE(s.on("SoundSlider"));
  s.flip("SoundSlider");
  EXPECT_EQ(s.prefs().getInt(k::Fx, -1), 0);
}

TEST(SettingsPanel, DesktopSettingsAreStoredUnderTheirOwnKeysAndShownAtTheNextOpening) {
  {
    Settings s;
    for (auto key : k::kDesktopKeys) EXPECT_FALSE(s.prefs().hasKey(key)) << key;
    EXPECT_FLOAT_EQ(s.slider("MouseSensitivity").value(), 100);
    EXPECT_TRUE(s.on("EdgeMarker")) << "edge markers on by default";
    EXPECT_FALSE(s.on("InvertY"));
    s.slider("MouseSensitivity").setValue(150.4f);
    s.slider("ZoomSensitivity").setValue(40);
    s.flip("InvertY");
    s.flip("HoldToZoom");
    s.flip("EdgeMarker");
    EXPECT_EQ(s.prefs().getInt(k::MouseSensitivity), 150);
    EXPECT_EQ(s.prefs().getInt(k::ZoomSensitivity), 40);
    EXPECT_EQ(s.prefs().getInt(k::InvertY), 1);
    EXPECT_EQ(s.prefs().getInt(k::HoldToZoom), 1);
    EXPECT_EQ(s.prefs().getInt(k::EdgeMarker), 0);
    EXPECT_EQ(s.prefs().getInt(k::Fullscreen, -1), 0);
    // F11 elsewhere changes the key; the open panel's switch follows it.
    s.prefs().setInt(k::Fullscreen, 1);
    s.e.step();
    EXPECT_TRUE(s.on("Fullscreen"));
    // The next opening shows what is stored.
    s.button("SettingBack")->click();
    s.prefs().setInt(k::MouseSensitivity, 80);
    s.button("Setting")->click();
    EXPECT_FLOAT_EQ(s.slider("MouseSensitivity").value(), 80);
    EXPECT_TRUE(s.on("InvertY"));
    // A value edited out of range is shown and used clamped.
    s.prefs().setInt(k::ZoomSensitivity, 100000);
    EXPECT_EQ(desktopSensitivity(s.prefs(), true), k::kSensitivityMax);
  }
}

TEST(SettingsPanel, TheMenuBeneathIsShadedOffAndItsCardsStepAsideWhileThePanelIsOpen) {
  MenuRig m;
  m.open("MainMenu");
  // A card added to the screen after the panel (as the ad plugin adds its own).
  auto* canvas = m.e.find("Canvas");
  auto* card = m.e.createObject("MainMenuCrossPromotion", canvas);
  auto* hiddenBefore = m.e.createObject("MainMenuCrossPromotion", canvas);
  hiddenBefore->setActive(false);
  m.e.step();
  m.button("Setting")->click();
  EXPECT_FALSE(card->activeSelf());
  EXPECT_FALSE(engine::clickAsPointer(*m.button("OnPrivacyPolicy")).clicked) << "the menu beneath is shaded off";
  EXPECT_TRUE(engine::clickAsPointer(*m.button("SettingBack")).clicked);
  EXPECT_TRUE(card->activeSelf());
  EXPECT_FALSE(m.object("SettingShade")->activeSelf());
  EXPECT_FALSE(hiddenBefore->activeSelf()) << "only what it hid comes back";
}
