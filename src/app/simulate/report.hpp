#pragma once
// The simulator's results: the sums over sessions, one short row per
// session (for --csv and the confidence intervals of --compare), and the
// invariant violations, each naming its session's seed.
//
// A Result is what a run (or a shard of one) writes with --out and what
// `simulate-ads merge` adds up. Rows are kept in seed order and sums are
// order-free, so the same sessions give the same Result however they were
// spread over jobs or shards.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/simulate/session.hpp"

namespace app::sim {

struct SessionRow {
  std::uint64_t seed = 0;
  double minutes = 0;
  std::int64_t levels = 0, fullScreenShows = 0;
  std::int64_t skips = 0, skipsShown = 0, levelEnds = 0, levelEndsShown = 0, appOpens = 0, appOpensShown = 0;
  std::int64_t rewardsEarned = 0, rewardsPaid = 0, rewardsLost = 0, rewardsPaidTwice = 0, cancels = 0;
  std::int64_t revenueMicros = 0, bannerMs = 0, violations = 0;
  bool operator==(const SessionRow&) const = default;
};
SessionRow rowOf(const SessionFigures& f);

struct Result {
  std::string policy = "plugin";
  SessionFigures total;          // sums (seed unused)
  std::vector<SessionRow> rows;  // seed order
  void add(const SessionFigures& session);  // keeps rows in seed order
  void merge(const Result& other);          // the same, for a whole result
  std::int64_t sessions() const { return static_cast<std::int64_t>(rows.size()); }
};

std::string toJson(const Result& result);                                 // one JSON object
std::optional<Result> resultFromJson(const std::string& text, std::string* why);

void printTable(const Result& result, std::ostream& out);  // the human-readable report
void printCsv(const Result& result, std::ostream& out);    // one line per session, with a header

// --compare: per-session means with 95 % confidence intervals, and each
// policy's paired difference from the first one.
void printComparison(const std::vector<Result>& results, std::ostream& out);

// --report FILE.html: show rate, fallback depth and revenue per format
// against fill rate, one result per fill rate; self-contained (inline SVG).
std::string htmlReport(const std::vector<std::pair<double, Result>>& byFill);

}  // namespace app::sim
