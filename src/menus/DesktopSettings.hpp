#pragma once
// DesktopSettings: the settings panel's desktop controls, each a slider bound to
// store() and kept in the saved preferences under the desktop keys (PrefsKeys.hpp),
// on pages the panel's tabs show one at a time (showPage).
//
//   onEnable    sets every slider from its key (without raising its handlers), first page
//   onDisable   flushes the store: a setting is kept once the panel closes
//   store()     writes every slider's value to its key; bound to each slider
//   showPage(i) shows page i and hides the others
//   update      the fullscreen switch follows "Fullscreen" (F11 and Alt+Enter change it)
// Sensitivities are sliders in percent (kSensitivityMin..Max), volumes in percent,
// the field of view in degrees, the frame cap in frames a second (below 30: none, kept
// in steps of 10), the UI size in percent; the rest are 0/1 sliders drawn as switches
// (ToggleSwitch). Every stored value is clamped to its range as it is read. The window
// reads the keys each frame.
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

namespace engine {
class Prefs;
}

class DesktopSettings : public engine::Behaviour<DesktopSettings> {
 public:
  engine::Ref<engine::Slider> mouseSensitivity;
  engine::Ref<engine::Slider> zoomSensitivity;
  engine::Ref<engine::Slider> invertY;
  engine::Ref<engine::Slider> holdToZoom;
  engine::Ref<engine::Slider> fullscreen;
  engine::Ref<engine::Slider> edgeMarker;
  engine::Ref<engine::Slider> killCam;
  engine::Ref<engine::Slider> musicVolume;
  engine::Ref<engine::Slider> effectsVolume;
  engine::Ref<engine::Slider> fieldOfView;
  engine::Ref<engine::Slider> vsync;
  engine::Ref<engine::Slider> frameCap;
  engine::Ref<engine::Slider> uiScale;
  engine::Ref<engine::Slider> padSensitivity;
  std::vector<engine::Ref<engine::GameObject>> pages;

  static void declareOperations(engine::Operations<DesktopSettings>& ops);
  void onEnable() override;   // each opening shows the stored values
  void onDisable() override;  // closing the panel saves what it changed
  void store();
  void showPage(int page);
  void update() override;
};

// The stored values, clamped to the range the panel offers (an edited or foreign value
// never makes the view spin or freeze, the sound blast or the UI vanish).
int desktopSensitivity(engine::Prefs& prefs, bool zoomed);  // percent
int padSensitivity(engine::Prefs& prefs);                   // percent
int musicVolume(engine::Prefs& prefs);                      // percent
int effectsVolume(engine::Prefs& prefs);                    // percent
int fieldOfView(engine::Prefs& prefs);                      // degrees, vertical
bool vsyncOn(engine::Prefs& prefs);
int frameCap(engine::Prefs& prefs);  // frames a second, 0: none
int uiScale(engine::Prefs& prefs);   // percent
