#pragma once
// The person's hand on the mouse: aimed movements whose time is Fitts' law and whose
// endpoints scatter as people's do (person_figures.hpp). Angles are view degrees; the
// caller turns them into mouse counts.
//
//   fittsTime(D, W)        a + b log2(D / W + 1), seconds
//   scatterSigma(W)        W / 4.133: the endpoint's standard deviation per axis
//   Move                   one aimed movement: from its start, a minimum-jerk path
//                          (Flash & Hogan 1985) to an endpoint drawn with that scatter
#include <random>

namespace frontend::person {

double fittsTime(double distance, double width);
double scatterSigma(double width);

struct Move {
  double start = 0, duration = 0;  // game seconds
  double dx = 0, dy = 0;           // the whole movement, degrees (with its scatter)
  bool active(double t) const { return t < start + duration; }
  // The fraction of the movement done at time t (0 before, 1 after): 10s^3 - 15s^4 + 6s^5.
  double progress(double t) const;
};

// An aimed movement toward (dx, dy) degrees away, at a target `width` degrees across
// (the narrower of its sides), starting at `now`.
Move planMove(double now, double dx, double dy, double width, std::mt19937& rng);

}  // namespace frontend::person
