// The settings panel as a player uses it: switches that store the game's own keys ("Music", "Fx"), the
// desktop settings kept under their own keys, and the panel's cards stepping aside.
#include <gtest/gtest.h>

#include "menu_rig.hpp"
#include "menus/DesktopSettings.hpp"
#include "menus/HowTo.hpp"
#include "menus/KeyBindings.hpp"
#include "menus/MainMenuController.hpp"
#include "menus/ModalPanel.hpp"
#include "menus/ToggleSwitch.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

namespace {

// Works the settings panel through its sliders and buttons and compares the result with the stored
// preferences. The fixture opens the main menu, lets it start and opens the panel. From there a
// changed slider or flipped switch reaches a handler that stores a whole number, and reader
// functions such as fieldOfView clamp what they find on the way back out. The key binding tests
// use the same preferences, either directly or through the keys page, and the help text is built
// from those bindings.
struct Settings : MenuRig {
  MainMenuController* menu = nullptr;
  // The step has to come before the click: the menu applies the stored settings to its sliders in
  // its first frame, and the panel should open on those values.
  Settings() {
    open("MainMenu");
    menu = component<MainMenuController>();
    e.step();
    button("Setting")->click();
  }
  // Both the object and its Slider are dereferenced unchecked, so the name must belong to an
  // object that carries one.
  engine::Slider& slider(const std::string& name) { return *object(name)->getComponent<engine::Slider>(); }
  // The slider's object must also carry a ToggleSwitch. The flip goes through the slider, so the
  // menu's handler runs and stores the key as it would for a player.
  void flip(const std::string& name) {
    auto& s = slider(name);
    ToggleSwitch::flip(s, *s.getComponent<ToggleSwitch>());
  }
  // Asks the switch instead of reading the slider's value, because the two can run opposite ways:
  // the sound slider at 0 stores "Fx" 0, effects heard, and its switch reads on.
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
  // Reading with a default of -1 proves the 0 was stored; a missing key would come back as -1.
  EXPECT_EQ(s.prefs().getInt(k::Music, -1), 0);
  EXPECT_FLOAT_EQ(s.musicSource()->volume, 0);
  EXPECT_FALSE(s.on("MusicSlider"));
  s.flip("MusicSlider");
  EXPECT_EQ(s.prefs().getInt(k::Music, -1), 1);
  EXPECT_FLOAT_EQ(s.musicSource()->volume, 1);
  s.flip("SoundSlider");
  // Flipping from on to off moves this slider up to 1, the reverse of the music slider, which goes
  // down to 0.
  EXPECT_EQ(s.prefs().getInt(k::Fx, -1), 1) << "sound off stores muted";
  EXPECT_FALSE(s.on("SoundSlider"));
  s.flip("SoundSlider");
  EXPECT_EQ(s.prefs().getInt(k::Fx, -1), 0);
}

TEST(SettingsPanel, DesktopSettingsAreStoredUnderTheirOwnKeysAndShownAtTheNextOpening) {
  {
    Settings s;
    // The fixture has already opened the panel here, so showing the defaults must not write them.
    for (auto key : k::kDesktopKeys) EXPECT_FALSE(s.prefs().hasKey(key)) << key;
    EXPECT_FLOAT_EQ(s.slider("MouseSensitivity").value(), 100);
    EXPECT_TRUE(s.on("EdgeMarker")) << "edge markers on by default";
    EXPECT_TRUE(s.on("KillCam")) << "the kill cam on by default";
    EXPECT_FALSE(s.on("InvertY"));
    // The keys hold whole numbers, so 150.4 on the slider is stored as 150.
    s.slider("MouseSensitivity").setValue(150.4f);
    s.slider("ZoomSensitivity").setValue(40);
    s.flip("InvertY");
    s.flip("HoldToZoom");
    s.flip("EdgeMarker");
    s.flip("KillCam");
    EXPECT_EQ(s.prefs().getInt(k::KillCam, -1), 0);
    EXPECT_EQ(s.prefs().getInt(k::MouseSensitivity), 150);
    EXPECT_EQ(s.prefs().getInt(k::ZoomSensitivity), 40);
    EXPECT_EQ(s.prefs().getInt(k::InvertY), 1);
    EXPECT_EQ(s.prefs().getInt(k::HoldToZoom), 1);
    EXPECT_EQ(s.prefs().getInt(k::EdgeMarker), 0);
    // This test has not touched the fullscreen switch, yet the key must exist by now, or the
    // default of -1 would be returned.
    EXPECT_EQ(s.prefs().getInt(k::Fullscreen, -1), 0);
    // F11 elsewhere changes the key; the open panel's switch follows it.
    s.prefs().setInt(k::Fullscreen, 1);
    // The key was written behind the panel's back, with no slider event; one frame is enough for
    // the open panel to pick it up.
    s.e.step();
    EXPECT_TRUE(s.on("Fullscreen"));
    // The next opening shows what is stored.
    s.button("SettingBack")->click();
    // Changed while the panel is closed, with the slider left at about 150. It can show 80 only if
    // opening the panel reads the stored values again.
    s.prefs().setInt(k::MouseSensitivity, 80);
    s.button("Setting")->click();
    EXPECT_FLOAT_EQ(s.slider("MouseSensitivity").value(), 80);
    EXPECT_TRUE(s.on("InvertY"));
    EXPECT_FALSE(s.on("KillCam"));
    s.flip("KillCam");
    EXPECT_EQ(s.prefs().getInt(k::KillCam, -1), 1);
    // A value edited out of range is shown and used clamped.
    s.prefs().setInt(k::ZoomSensitivity, 100000);
    // The mouse key holds 80 at this point, so getting the maximum shows that the second argument,
    // true, selects the zoom key.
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
  // This card has the same name as the first but is hidden before the panel opens. The panel has
  // to remember which cards it hid itself; showing every card of that name on closing would bring
  // this one up too.
  hiddenBefore->setActive(false);
  m.e.step();
  m.button("Setting")->click();
  EXPECT_FALSE(card->activeSelf());
  // clickAsPointer reports whether the click got through to the button, which is how the shade
  // over the menu becomes visible to a test.
  EXPECT_FALSE(engine::clickAsPointer(*m.button("OnPrivacyPolicy")).clicked) << "the menu beneath is shaded off";
  // This click also closes the panel, so the checks after it see the restored state and those
  // before it the open one.
  EXPECT_TRUE(engine::clickAsPointer(*m.button("SettingBack")).clicked);
  EXPECT_TRUE(card->activeSelf());
  EXPECT_FALSE(m.object("SettingShade")->activeSelf());
  EXPECT_FALSE(hiddenBefore->activeSelf()) << "only what it hid comes back";
}

TEST(SettingsPanel, TheNewSettingsStoreTheirKeysClampedOnEveryPageAndTheSwitchesStillSilence) {
  Settings s;
  // Each page shows alone; the first one at every opening.
  const char* const pages[] = {"SettingsSoundPage", "SettingsScreenPage", "SettingsControlsPage", "SettingsKeysPage"};
  const char* const tabs[] = {"SettingsSound", "SettingsScreen", "SettingsControls", "SettingsKeys"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(engine::clickAsPointer(*s.button(tabs[i])).clicked) << tabs[i];
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s.object(pages[j])->activeSelf(), i == j) << tabs[i] << " " << pages[j];
  }
  // Slider value -> stored value, per key (the frame cap in steps of 10, none below 30).
  const struct {
    const char* slider;
    std::string_view key;
    float value;
    int stored;
  } rows[] = {{"MusicVolume", k::MusicVolume, 40.4f, 40},
              {"EffectsVolume", k::EffectsVolume, 0, 0},
              {"FieldOfView", k::FieldOfView, 75, 75},
              {"Vsync", k::Vsync, 0, 0},
              {"FrameCap", k::FrameCap, 143, 140},
              {"FrameCap", k::FrameCap, 22, 0},
              {"UiScale", k::UiScale, 80, 80},
              {"PadSensitivity", k::PadSensitivity, 180, 180}};
  // The rows share one panel and run in order, so the second FrameCap row has to replace the 140
  // left by the first: 143 drops to the step of 140, while 22 lies below 30 and stores 0. Rows
  // that expect 0 rely on the default of -1 to tell it from a key that was never written.
  for (const auto& row : rows) {
    s.slider(row.slider).setValue(row.value);
    EXPECT_EQ(s.prefs().getInt(row.key, -1), row.stored) << row.slider << " at " << row.value;
  }
  // Values edited out of range are used clamped.
  const struct {
    std::string_view key;
    int stored;
    int (*read)(engine::Prefs&);
    int used;
  } clamps[] = {{k::MusicVolume, 400, musicVolume, 100},
                {k::EffectsVolume, -5, effectsVolume, 0},
                {k::FieldOfView, 10, fieldOfView, 50},
                {k::FieldOfView, 170, fieldOfView, 90},
                {k::FrameCap, 5, frameCap, 0},
                {k::FrameCap, 100000, frameCap, 240},
                {k::UiScale, 5, uiScale, 60},
                {k::UiScale, 300, uiScale, 100},
                {k::PadSensitivity, 0, padSensitivity, 20}};
  // setInt goes past the sliders and their limits, so the clamping has to happen in the reader.
  // Most keys move to the nearer bound: a field of view of 10 reads as 50 and 170 as 90. The frame
  // cap differs at the low end, where 5 reads as 0, no cap, and not as 30.
  for (const auto& c : clamps) {
    s.prefs().setInt(c.key, c.stored);
    EXPECT_EQ(c.read(s.prefs()), c.used) << c.key << " stored as " << c.stored;
  }
  // The volumes leave the switches their meaning: the music switch off is silence.
  s.flip("MusicSlider");
  // "MusicVolume" still holds the 400 stored by the clamp rows, which reads as 100, so the silence
  // comes from the switch alone.
  EXPECT_EQ(s.prefs().getInt(k::Music, -1), 0);
  EXPECT_FLOAT_EQ(s.musicSource()->volume, 0);
  // Closing the panel saves what it changed.
  s.prefs().setInt(k::MusicVolume, 55);
  // The write just before is still pending; closing the panel is what flushes it.
  s.button("SettingBack")->click();
  EXPECT_EQ(s.prefs().pendingChanges(), 0u) << "flushed as the panel closed";
}

TEST(KeyBindings, AKeyIsStoredUnlessItIsTakenKeptOrNoKeyAndEachRefusalSaysWhy) {
  engine::Engine e;
  auto& p = e.prefs();
  // With nothing stored yet, each action reads its default key.
  for (const auto& info : kBoundActions) EXPECT_EQ(boundKey(p, info.action), info.defaultKey);
  const struct {
    BoundAction action;
    const char* key;
    const char* refusal;  // "" when stored
  } rows[] = {{BoundAction::SwitchGun, "G", ""},
              {BoundAction::Camera, "G", "G is already Switch gun"},
              {BoundAction::Fire, "Left Ctrl", ""},
              {BoundAction::Zoom, "Mouse Left", ""},  // free once fire moved off it
              {BoundAction::Pause, "Escape", "Escape is kept for the menus"},
              {BoundAction::Pause, "Space", "Space is kept for the menus"},
              {BoundAction::Pause, "", "not a key"},
              {BoundAction::Pause, "Bad\nName", "not a key"},
              {BoundAction::SwitchGun, "G", ""}};  // its own key again: no conflict
  // The rows share one set of preferences, so their order matters. Camera is refused "G" because
  // the first row gave it to Switch gun, and Zoom gets "Mouse Left" because the row before moved
  // Fire to "Left Ctrl". An empty answer means the key was stored.
  for (const auto& row : rows) EXPECT_EQ(bindKey(p, row.action, row.key), row.refusal) << row.key;
  EXPECT_EQ(boundKey(p, BoundAction::SwitchGun), "G");
  EXPECT_EQ(boundKey(p, BoundAction::Camera), "F") << "a refused key leaves the old one";
  // The lookup in the other direction, from key to action, must agree with boundKey after a
  // rebind.
  EXPECT_EQ(actionOnKey(p, "G"), BoundAction::SwitchGun);
  EXPECT_EQ(actionOnKey(p, "Q"), std::nullopt) << "the old key does nothing now";
  // A stored value that is no key, or a kept one, reads as the default.
  p.setString(k::KeyPause, "Tab");
  // setString skips the checks in bindKey, so boundKey has to judge the stored value itself and
  // fall back to "P".
  EXPECT_EQ(boundKey(p, BoundAction::Pause), "P");
}

TEST(KeyBindings, TheKeysPageListensForTheNextKeyEscapeCancelsAndDefaultsComeBack) {
  Settings s;
  EXPECT_TRUE(engine::clickAsPointer(*s.button("SettingsKeys")).clicked);
  auto* page = s.component<KeyBindings>();
  EXPECT_EQ(s.button("Rebind Switch gun")->label, "Q");
  EXPECT_TRUE(engine::clickAsPointer(*s.button("Rebind Switch gun")).clicked);
  // While the page waits for a key, this lookup finds it from the engine alone.
  EXPECT_EQ(listeningKeyBindings(s.e), page);
  // offer hands the page the key the player pressed. A key it accepts is stored, shown on the
  // button and ends the listening.
  page->offer("G");
  EXPECT_FALSE(page->listening());
  EXPECT_EQ(s.button("Rebind Switch gun")->label, "G");
  EXPECT_EQ(s.prefs().getString(k::KeySwitchGun), "G");
  // The panel is still open here, so the binding did not wait for the flush that closing brings.
  EXPECT_EQ(s.prefs().pendingChanges(), 0u) << "a binding is saved at once";
  EXPECT_TRUE(engine::clickAsPointer(*s.button("Rebind Camera")).clicked);
  page->offer("G");
  // The text bindKey returns, with "Refused: " put before it.
  EXPECT_EQ(page->status->text, "Refused: G is already Switch gun");
  EXPECT_EQ(s.button("Rebind Camera")->label, "F");
  EXPECT_TRUE(engine::clickAsPointer(*s.button("Rebind Camera")).clicked);
  // Escape is a cancel here and not an attempt to bind it: bindKey would answer that Escape is
  // kept for the menus, and the status would then begin with "Refused".
  page->offer("Escape");
  EXPECT_EQ(page->status->text, "Unchanged");
  EXPECT_EQ(boundKey(s.prefs(), BoundAction::Camera), "F");
  EXPECT_TRUE(engine::clickAsPointer(*s.button("restoreDefaults")).clicked);
  // The label has to follow the restored binding without the page being opened again.
  EXPECT_EQ(s.button("Rebind Switch gun")->label, "Q");
}

TEST(HowTo, TheHelpNamesTheBoundKeysAndAConnectedPadsButtons) {
  engine::Engine e;
  auto* help = e.createObject("HowTo")->addComponent<HowTo>();
  const std::string original =
      "\n  How to play\n\n   - Shoot :Left Mouse\n   - Zoom :Right Mouse\n   - Zoom Scale:Scroll Mouse\n"
      "   - Keep Breath :Hold Left Shift\n   - Switch Guns :Q \n   - Change Bullet Action :F \n     Random Presets";
  EXPECT_EQ(help->area().text, original) << "the default keys give the original text";
  // Bound after the help was created: area() puts its text together from the current bindings, so
  // the next call shows the new keys with no refresh.
  ASSERT_EQ(bindKey(e.prefs(), BoundAction::SwitchGun, "G"), "");
  ASSERT_EQ(bindKey(e.prefs(), BoundAction::Fire, "Left Ctrl"), "");
  EXPECT_EQ(
      help->area().text,
      "\n  How to play\n\n   - Shoot :Left Ctrl\n   - Zoom :Right Mouse\n   - Zoom Scale:Scroll Mouse\n"
      "   - Keep Breath :Hold Left Shift\n   - Switch Guns :G \n   - Change Bullet Action :F \n     Random Presets");
  // With a pad the text names pad buttons throughout. The rebound "G" and "Left Ctrl" give way to
  // Y and Right Trigger, although both are still stored.
  help->gamepad = true;
  EXPECT_EQ(
      help->area().text,
      "\n  How to play\n\n   - Shoot :Right Trigger\n   - Zoom :Left Trigger\n   - Zoom Scale:D-Pad Up/Down\n"
      "   - Keep Breath :Hold Left Bumper\n   - Switch Guns :Y \n   - Change Bullet Action :X \n     Random Presets");
}
