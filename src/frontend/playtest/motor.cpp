/*
 * Plans aimed mouse movements and gives how far along one is, with the randomness drawn from the
 * caller's generator once, at planning.
 */
#include "frontend/playtest/motor.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/playtest/person_figures.hpp"

namespace frontend::person {

double fittsTime(double distance, double width) {
  width = std::max(width, 1e-6);
  // At D = 3W this is 2 bits: 0.15 + 2 / 4.3, about 0.62 s.
  return kFittsA + kFittsB * std::log2(std::max(0.0, distance) / width + 1.0);
}

double scatterSigma(double width) { return std::max(0.0, width) / kEffectiveWidthSigmas; }

double Move::progress(double t) const {
  // A zero duration would otherwise divide by zero.
  if (duration <= 0) return t >= start ? 1.0 : 0.0;
  const double s = std::clamp((t - start) / duration, 0.0, 1.0);
  return s * s * s * (10 - 15 * s + 6 * s * s);
}

Move planMove(double now, double dx, double dy, double width, std::mt19937& rng) {
  Move m;
  m.start = now;
  m.duration = fittsTime(std::hypot(dx, dy), width);
  std::normal_distribution<double> scatter(0.0, scatterSigma(width));
  m.dx = dx + scatter(rng);
  m.dy = dy + scatter(rng);
  return m;
}

}  // namespace frontend::person
