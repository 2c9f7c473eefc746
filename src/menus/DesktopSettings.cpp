/*
 * Carries the desktop options between the saved preferences and the panel's sliders. The free
 * functions read one setting and bring it into range, and the panel fills its sliders through the
 * same functions when it opens. A slider change goes the other way through store, which writes the
 * sliders that are set, while the flush waits until the panel is disabled. Switches travel as 0 or
 * 1.
 */
#include "menus/DesktopSettings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

void DesktopSettings::declareOperations(engine::Operations<DesktopSettings>& ops) {
  ops.add("store", &DesktopSettings::store);
  ops.add("showPage", &DesktopSettings::showPage);
}

namespace {
void show(engine::Slider* s, int value) {
  if (s) s->setValueWithoutNotify(static_cast<float>(value));
}
// Rounds to the nearest whole number, so a slider at 74.6 is kept as 75. A missing slider leaves
// its key untouched.
void keep(engine::Prefs& prefs, std::string_view key, engine::Slider* s) {
  if (s) prefs.setInt(key, static_cast<int32_t>(std::lround(s->value())));
}
}  // namespace

int desktopSensitivity(engine::Prefs& prefs, bool zoomed) {
  const int v = zoomed ? prefs.getInt(k::ZoomSensitivity, k::kZoomSensitivityDefault)
                       : prefs.getInt(k::MouseSensitivity, k::kMouseSensitivityDefault);
  return std::clamp(v, k::kSensitivityMin, k::kSensitivityMax);
}

int padSensitivity(engine::Prefs& p) {
  return std::clamp(p.getInt(k::PadSensitivity, k::kPadSensitivityDefault), k::kSensitivityMin, k::kSensitivityMax);
}
int musicVolume(engine::Prefs& p) {
  return std::clamp(p.getInt(k::MusicVolume, k::kVolumeDefault), k::kVolumeMin, k::kVolumeMax);
}
int effectsVolume(engine::Prefs& p) {
  return std::clamp(p.getInt(k::EffectsVolume, k::kVolumeDefault), k::kVolumeMin, k::kVolumeMax);
}
int fieldOfView(engine::Prefs& p) {
  return std::clamp(p.getInt(k::FieldOfView, k::kFieldOfViewDefault), k::kFieldOfViewMin, k::kFieldOfViewMax);
}
bool vsyncOn(engine::Prefs& p) { return p.getInt(k::Vsync, k::kVsyncDefault) != 0; }
int frameCap(engine::Prefs& p) {
  const int v = p.getInt(k::FrameCap, k::kFrameCapDefault);
  // A low value becomes 0 rather than the minimum, because 0 stands for no cap; a plain clamp
  // would turn "none" into a cap of 30.
  return v < k::kFrameCapMin ? 0 : std::min(v, k::kFrameCapMax);
}
int uiScale(engine::Prefs& p) {
  return std::clamp(p.getInt(k::UiScale, k::kUiScaleDefault), k::kUiScaleMin, k::kUiScaleMax);
}

void DesktopSettings::onEnable() {
  auto& p = engine().prefs();
  // The sliders are set without notifying because store is bound to them: a notification here
  // would save the ones not yet filled and overwrite their keys with old values.
  show(mouseSensitivity.get(), desktopSensitivity(p, false));
  show(zoomSensitivity.get(), desktopSensitivity(p, true));
  show(invertY.get(), p.getInt(k::InvertY, k::kInvertYDefault) != 0);
  show(holdToZoom.get(), p.getInt(k::HoldToZoom, k::kHoldToZoomDefault) != 0);
  show(fullscreen.get(), p.getInt(k::Fullscreen, k::kFullscreenDefault) != 0);
  show(edgeMarker.get(), p.getInt(k::EdgeMarker, k::kEdgeMarkerDefault) != 0);
  show(killCam.get(), p.getInt(k::KillCam, k::kKillCamDefault) != 0);
  // The leading :: is needed because the slider member of the same name hides the function.
  show(musicVolume.get(), ::musicVolume(p));
  show(effectsVolume.get(), ::effectsVolume(p));
  show(fieldOfView.get(), ::fieldOfView(p));
  show(vsync.get(), vsyncOn(p));
  show(frameCap.get(), ::frameCap(p));
  show(uiScale.get(), ::uiScale(p));
  show(padSensitivity.get(), ::padSensitivity(p));
  showPage(0);
}

void DesktopSettings::onDisable() { engine().prefs().flush(); }

// An index outside the list hides all the pages.
void DesktopSettings::showPage(int page) {
  for (size_t i = 0; i < pages.size(); ++i)
    if (auto* o = pages[i].get()) o->setActive(static_cast<int>(i) == page);
}

void DesktopSettings::store() {
  auto& p = engine().prefs();
  keep(p, k::MouseSensitivity, mouseSensitivity.get());
  keep(p, k::ZoomSensitivity, zoomSensitivity.get());
  keep(p, k::InvertY, invertY.get());
  keep(p, k::HoldToZoom, holdToZoom.get());
  keep(p, k::Fullscreen, fullscreen.get());
  keep(p, k::EdgeMarker, edgeMarker.get());
  keep(p, k::KillCam, killCam.get());
  keep(p, k::MusicVolume, musicVolume.get());
  keep(p, k::EffectsVolume, effectsVolume.get());
  keep(p, k::FieldOfView, fieldOfView.get());
  keep(p, k::Vsync, vsync.get());
  keep(p, k::UiScale, uiScale.get());
  keep(p, k::PadSensitivity, padSensitivity.get());
  if (auto* s = frameCap.get()) {
    // Steps of 10 frames a second; the low end means no cap.
    const int v = static_cast<int>(std::lround(s->value() / 10.0f)) * 10;
    // A slider at 144 gives 14 steps and is kept as 140; 25 rounds up to 30, while 24 falls to 20
    // and is kept as 0.
    p.setInt(k::FrameCap, v < k::kFrameCapMin ? 0 : v);
  }
}

void DesktopSettings::update() {
  if (auto* s = fullscreen.get()) {
    const float on = engine().prefs().getInt(k::Fullscreen, k::kFullscreenDefault) != 0 ? 1.f : 0.f;
    // Following the key must not notify either, or it would run store again.
    if (s->value() != on) s->setValueWithoutNotify(on);
  }
}
