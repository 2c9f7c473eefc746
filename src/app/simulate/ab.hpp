#pragma once
// A/B of two configs (simulate-ads --ab A.json B.json): both run over the
// same seeds, so each session of A has its twin in B, and every figure is
// given as A's mean, B's mean and the mean of the paired differences B - A
// with its 95 % interval (normal approximation over the sessions).
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/simulate/report.hpp"

namespace app::sim {

struct MeanInterval {
  double mean = 0, half = 0;  // mean ± half is the 95 % interval
  std::int64_t n = 0;
};
MeanInterval meanInterval(const std::vector<double>& xs);

struct AbFigure {
  std::string name;
  MeanInterval a, b, difference;  // per session; difference paired by seed
};

// The figures: revenue, shows, show rates, rewards, levels, banner time, and
// per format revenue and impressions.
std::vector<AbFigure> abFigures(const Result& a, const Result& b);

void printAb(const Result& a, const Result& b, const std::string& nameA, const std::string& nameB, std::ostream& out);
// Self-contained HTML: a chart of each figure's difference with its interval, and the table.
std::string htmlAbReport(const Result& a, const Result& b, const std::string& nameA, const std::string& nameB);

}  // namespace app::sim
