/*
 * Supplies the fixed colours, light and fog of each land. 0 or less gives hills, 1 mountains and 2
 * or more desert, so no number is without a look. Fields a branch leaves out keep LandLook's
 * defaults, as the hills do for slopeStart and both fog distances.
 */
#include "frontend/render/render_frame.hpp"

namespace frontend {

LandLook landLook(int land) {
  LandLook l;
  if (land <= 0) {
    // Green hills under a clear blue sky.
    l.low = {0.36f, 0.58f, 0.22f};
    l.high = {0.22f, 0.42f, 0.17f};
    l.slope = {0.47f, 0.38f, 0.26f};
    l.peak = l.high;
    l.peakLevel = 2.0f;
    l.zenith = {0.18f, 0.42f, 0.85f};
    l.horizon = {0.68f, 0.82f, 0.95f};
    // Not unit length (about 0.87), so code needing a direction of length 1 must normalise it.
    l.sunDirection = {0.45f, 0.55f, 0.5f};
    l.sunColor = {1.0f, 0.95f, 0.82f};
    l.ambient = {0.40f, 0.45f, 0.55f};
  } else if (land == 1) {
    // Snowy, rocky mountains under a pale, cold sky.
    l.low = {0.80f, 0.83f, 0.87f};
    l.high = {0.93f, 0.95f, 0.98f};
    l.slope = {0.34f, 0.34f, 0.37f};
    l.peak = {0.96f, 0.97f, 1.0f};
    l.peakLevel = 0.45f;
    l.slopeStart = 0.25f;
    l.zenith = {0.35f, 0.50f, 0.75f};
    l.horizon = {0.80f, 0.85f, 0.90f};
    l.sunDirection = {-0.55f, 0.5f, 0.35f};
    l.sunColor = {0.95f, 0.95f, 1.0f};
    l.ambient = {0.50f, 0.54f, 0.62f};
    l.fogStart = 200.0f;
    // IdRenderer also culls at fogEnd, so changing it changes what is drawn there.
    l.fogEnd = 800.0f;
  } else {
    // Desert dunes and sandstone under a hazy, warm sky.
    l.low = {0.86f, 0.72f, 0.48f};
    l.high = {0.93f, 0.80f, 0.55f};
    l.slope = {0.70f, 0.42f, 0.26f};
    l.peak = l.high;
    l.peakLevel = 2.0f;
    l.slopeStart = 0.3f;
    l.zenith = {0.30f, 0.52f, 0.80f};
    l.horizon = {0.93f, 0.84f, 0.68f};
    l.sunDirection = {0.2f, 0.7f, 0.4f};
    l.sunColor = {1.0f, 0.92f, 0.75f};
    l.ambient = {0.50f, 0.45f, 0.40f};
    l.fogStart = 300.0f;
    l.fogEnd = 950.0f;
  }
  return l;
}

}  // namespace frontend
