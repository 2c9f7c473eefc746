#pragma once
// ToggleSwitch: marks a slider whose value only means something at its two ends (a
// setting that is on or off). The window draws it as a switch and a click on it sets
// the other end through Slider::setValue, so the slider's own handlers store it.
//
//   onAtMinimum   the switch reads "on" at the slider's minimum (a slider that stores
//                 "muted" as its maximum, shown as "sound on" when it is at 0)
#include "engine/component.hpp"
#include "engine/ui.hpp"

class ToggleSwitch : public engine::Behaviour<ToggleSwitch> {
 public:
  bool onAtMinimum = false;

  // The switch is on: the slider sits at the end that means "on".
  static bool isOn(const engine::Slider& s, const ToggleSwitch& t) {
    const bool atMax = s.value() >= s.maxValue;
    return t.onAtMinimum ? s.value() <= s.minValue : atMax;
  }
  // Flips the slider to its other end (its handlers run).
  static void flip(engine::Slider& s, const ToggleSwitch& t) {
    const bool on = isOn(s, t);
    const bool toMax = t.onAtMinimum ? on : !on;
    s.setValue(toMax ? s.maxValue : s.minValue);
  }
};
