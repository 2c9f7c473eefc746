#pragma once
// DesktopSettings: the settings panel's desktop controls, each a slider bound to
// store() and kept in the saved preferences under the desktop keys (PrefsKeys.hpp).
//
//   onEnable  sets every slider from its key (without raising its handlers)
//   store()   writes every slider's value to its key; bound to each slider
//   update    the fullscreen switch follows "Fullscreen" (F11 and Alt+Enter change it)
// Sensitivities are sliders in percent (kSensitivityMin..Max); the rest are 0/1
// sliders drawn as switches (ToggleSwitch). The window reads the keys each frame.
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

namespace engine { class Prefs; }

class DesktopSettings : public engine::Behaviour<DesktopSettings> {
 public:
  engine::Ref<engine::Slider> mouseSensitivity;
  engine::Ref<engine::Slider> zoomSensitivity;
  engine::Ref<engine::Slider> invertY;
  engine::Ref<engine::Slider> holdToZoom;
  engine::Ref<engine::Slider> fullscreen;
  engine::Ref<engine::Slider> edgeMarker;

  static void declareOperations(engine::Operations<DesktopSettings>& ops);
  void onEnable() override;  // each opening shows the stored values
  void store();
  void update() override;
};

// The stored sensitivity in percent, clamped to the range the slider offers (an edited
// or foreign value never makes the view spin or freeze).
int desktopSensitivity(engine::Prefs& prefs, bool zoomed);
