// The drawn dragon's joints and its wing beat, in the model's own units and axes
// (origin between the feet, +z forward, +x its right, +y up). The renderer poses its
// wings and legs with these, and the game fits the hit zones of the wings and legs to
// the same numbers, so a shot strikes a wing where the wing is drawn.
//
// Plain numbers only: no other header of ours, so any layer may include it.
#pragma once

#include <cmath>

namespace dragon_rig {

struct Point {
  float x, y, z;
};

inline constexpr Point kShoulder{0.75f, 3.9f, 1.1f};  // the right wing's root; the left mirrors x
inline constexpr Point kElbow{4.5f, 0.6f, -0.6f};     // in the inner wing's space (right side)
inline constexpr Point kHips[4] = {
    {0.9f, 2.5f, 1.5f}, {-0.9f, 2.5f, 1.5f}, {0.95f, 2.5f, -1.9f}, {-0.95f, 2.5f, -1.9f}};

// The wings' outlines (right side), each in its own part's space (y up off the
// membrane's plane): the inner wing's membrane runs from the shoulder out to the elbow
// and back; the outer wing's fans from the elbow to three finger tips and back to the
// inner wing's trailing corner, each span between them scalloped in to kScallop of the way.
inline constexpr Point kInnerWing[4] = {{0, 0, 0.3f}, {4.5f, 0.6f, -0.6f}, {4.0f, 0.3f, -3.3f}, {0.1f, -0.2f, -3.9f}};
inline constexpr Point kOuterFingerTips[3] = {{5.8f, 0.4f, 0.7f}, {5.2f, 0.0f, -2.2f}, {3.2f, -0.2f, -3.9f}};
inline constexpr Point kOuterTrailing{-0.5f, -0.3f, -2.7f};
inline constexpr float kScallop = 0.82f;
inline constexpr float kInnerBoneRadius = 0.24f;

inline constexpr float kFlyingBeatsPerSecond = 1.3f;  // wing beats while a "fly" clip plays
inline constexpr float kGroundBeatsPerSecond = 0.4f;
inline constexpr float kFlyingAmplitude = 1.0f;      // a full beat
inline constexpr float kGroundAmplitude = 0.08f;     // wings all but folded
inline constexpr float kFlyingLegSwingDeg = -55.0f;  // legs tucked back under the body
inline constexpr float kPi = 3.14159265358979f;

inline float radians(float degrees) { return degrees * kPi / 180.0f; }

// Radians: `inner` and `outer` lift each wing part about its own z axis, `sweepIn` and
// `sweepOut` fold it back about y (for the right wing; the left mirrors the signs).
struct WingAngles {
  float inner, outer, sweepIn, sweepOut;
};

// `amplitude` 0..1 (0 folded), `phase` in beats (only its fraction counts).
inline WingAngles wingAngles(float amplitude, float phase, bool dead) {
  if (dead) return {radians(-30.0f), radians(-20.0f), radians(15.0f), radians(10.0f)};  // limp: spread and hanging
  const float amp = amplitude < 0 ? 0 : (amplitude > 1 ? 1 : amplitude);
  const float a = 2 * kPi * (phase - std::floor(phase));
  const float fold = 1.0f - amp;
  return {amp * radians(42.0f) * std::sin(a) + radians(8.0f) + fold * radians(28.0f),
          amp * radians(30.0f) * std::sin(a - 1.0f) - fold * radians(12.0f), fold * radians(65.0f),
          fold * radians(150.0f)};
}

}  // namespace dragon_rig
