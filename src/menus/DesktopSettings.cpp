#include "menus/DesktopSettings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"

namespace k = prefs_keys;

void DesktopSettings::declareOperations(engine::Operations<DesktopSettings>& ops) {
  ops.add("store", &DesktopSettings::store);
}

namespace {
void show(engine::Slider* s, int value) {
  if (s) s->setValueWithoutNotify(static_cast<float>(value));
}
void keep(engine::Prefs& prefs, std::string_view key, engine::Slider* s) {
  if (s) prefs.setInt(key, static_cast<int32_t>(std::lround(s->value())));
}
}  // namespace

int desktopSensitivity(engine::Prefs& prefs, bool zoomed) {
  const int v = zoomed ? prefs.getInt(k::ZoomSensitivity, k::kZoomSensitivityDefault)
                       : prefs.getInt(k::MouseSensitivity, k::kMouseSensitivityDefault);
  return std::clamp(v, k::kSensitivityMin, k::kSensitivityMax);
}

void DesktopSettings::onEnable() {
  auto& p = engine().prefs();
  show(mouseSensitivity.get(), desktopSensitivity(p, false));
  show(zoomSensitivity.get(), desktopSensitivity(p, true));
  show(invertY.get(), p.getInt(k::InvertY, k::kInvertYDefault) != 0);
  show(holdToZoom.get(), p.getInt(k::HoldToZoom, k::kHoldToZoomDefault) != 0);
  show(fullscreen.get(), p.getInt(k::Fullscreen, k::kFullscreenDefault) != 0);
  show(edgeMarker.get(), p.getInt(k::EdgeMarker, k::kEdgeMarkerDefault) != 0);
}

void DesktopSettings::store() {
  auto& p = engine().prefs();
  keep(p, k::MouseSensitivity, mouseSensitivity.get());
  keep(p, k::ZoomSensitivity, zoomSensitivity.get());
  keep(p, k::InvertY, invertY.get());
  keep(p, k::HoldToZoom, holdToZoom.get());
  keep(p, k::Fullscreen, fullscreen.get());
  keep(p, k::EdgeMarker, edgeMarker.get());
}

void DesktopSettings::update() {
  if (auto* s = fullscreen.get()) {
    const float on = engine().prefs().getInt(k::Fullscreen, k::kFullscreenDefault) != 0 ? 1.f : 0.f;
    if (s->value() != on) s->setValueWithoutNotify(on);
  }
}
