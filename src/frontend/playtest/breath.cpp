/*
 * Turns one frame's sight into the breath key's state, carrying held_ and waitFull_ over from
 * frame to frame.
 */
#include "frontend/playtest/breath.hpp"

#include <algorithm>

namespace frontend::person {

bool BreathHand::update(const BreathSight& s) {
  const double near = std::max(kBreathNearPixels, s.nearPixels);
  if (held_) {
    if (s.meter <= 0) waitFull_ = true;
    if (!s.zoomed || !s.target || s.shot || s.meter <= 0 || s.offPixels > kBreathLetGoFactor * near) held_ = false;
    return held_;
  }
  // A meter of 0.999 ends the wait; without that slack, rounding could prolong it.
  if (waitFull_ && s.meter >= kBreathAgainAfterEmpty - 1e-3) waitFull_ = false;
  const double enough = waitFull_ ? kBreathAgainAfterEmpty - 1e-3 : kBreathAgainAfterShot;
  held_ = s.zoomed && s.target && s.ready && !s.shot && s.offPixels <= near && s.meter >= enough;
  return held_;
}

}  // namespace frontend::person
