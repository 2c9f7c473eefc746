#pragma once
// The person model's figures: published human-performance data, each with its source.
// Set once for every level and seed; the playtest measures the game against them and
// never the other way round.
namespace frontend::person {

// ---- Timing: the Model Human Processor (Card, Moran & Newell 1983, The Psychology of
// Human-Computer Interaction, ch. 2).
inline constexpr double kPerceptualCycle = 0.100;  // tau_p, s
inline constexpr double kCognitiveCycle = 0.070;   // tau_c, s
inline constexpr double kMotorCycle = 0.070;       // tau_m, s
// Simple visual reaction = tau_p + tau_c + tau_m = 240 ms (same source; 0.2-0.25 s measured).
inline constexpr double kVisualReaction = kPerceptualCycle + kCognitiveCycle + kMotorCycle;

// ---- Pointing: Fitts' law, Shannon form MT = a + b log2(D/W + 1) (MacKenzie 1992,
// "Fitts' law as a research and design tool in HCI"). Mouse throughput 3.7-4.9 bit/s
// in ISO 9241-9 studies (Soukoreff & MacKenzie 2004): b = 1 / 4.3 bit/s, the middle of
// that range; intercept a = 0.15 s, the middle of the 0.1-0.2 s they report.
inline constexpr double kFittsA = 0.15;       // s
inline constexpr double kFittsB = 1.0 / 4.3;  // s per bit
// Endpoint scatter: 96 % of endpoints fall inside the effective width We = 4.133 sigma
// (Soukoreff & MacKenzie 2004; ISO 9241-9), so sigma = W / 4.133 for a target of width W.
inline constexpr double kEffectiveWidthSigmas = 4.133;
// Smooth pursuit follows a target up to about 30 deg/s of retinal speed (standard
// pursuit figure, e.g. Lisberger et al. 1987, Ann. Rev. Neurosci.); faster, a person
// loses it and zooms out.
inline constexpr double kPursuitLimit = 30.0;  // deg/s on the retina

// ---- Seeing: Blackwell 1946, "Contrast thresholds of the human eye" (JOSA 36), daylight
// adaptation. Below the critical area, Ricco's law: threshold contrast x area is a
// constant, about 0.5 arcmin^2 (a 3.6' disc at threshold near C = 0.05 in his Table 8
// at ~340 cd/m^2); large targets tend to C = 0.0034 (his 121' disc).
inline constexpr double kRiccoConstant = 0.5;  // arcmin^2 (Weber contrast x area)
inline constexpr double kLargeTargetContrast = 0.0034;
// Blackwell's observers knew where and when the target would come; in a scene it is
// sought: the visibility-level method multiplies the laboratory threshold by a field
// factor of about 2.5 (CIE 19/2, 1981).
inline constexpr double kFieldFactor = 2.5;
// Screen geometry: a 53 cm wide screen of 1280 pixels seen from 60 cm: one pixel
// subtends 2.37 arcmin (atan(0.0414 / 60)); the screen's width spans 47.7 degrees.
inline constexpr double kScreenWidthCm = 53.0;
inline constexpr double kViewingDistanceCm = 60.0;

}  // namespace frontend::person
