#pragma once
// The simulator's results: the sums over sessions, one short row per
// session (for --csv and the confidence intervals of --compare), and the
// invariant violations, each naming its session's seed.
//
// A Result is what a run (or a shard of one) writes with --out and what
// `simulate-ads merge` adds up. Rows are kept in seed order and sums are
// order-free, so the same sessions give the same Result however they were
// spread over jobs or shards.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/simulate/days.hpp"
#include "app/simulate/session.hpp"

#include "app/html_escape.hpp"

namespace app::sim {

// One format's figures in one session (the CSV's rows are per session per format).
struct SessionFormatRow {
  std::int64_t requests = 0, fills = 0, shows = 0, showFailures = 0, paidMicros = 0;
  bool operator==(const SessionFormatRow&) const = default;
};

struct SessionRow {
  std::uint64_t seed = 0;
  double minutes = 0;
  std::int64_t levels = 0, fullScreenShows = 0;
  std::int64_t skips = 0, skipsShown = 0, levelEnds = 0, levelEndsShown = 0, appOpens = 0, appOpensShown = 0;
  std::int64_t rewardsEarned = 0, rewardsPaid = 0, rewardsLost = 0, rewardsPaidTwice = 0, cancels = 0;
  std::int64_t revenueMicros = 0, bannerMs = 0, violations = 0;
  std::array<SessionFormatRow, kAdKeys> formats{};
  bool operator==(const SessionRow&) const = default;
};
SessionRow rowOf(const SessionFigures& f);

// Where a result comes from: enough to rerun it, and to tell whether two
// parts belong to one run (merge refuses them otherwise, naming the field).
struct Provenance {
  std::string version;          // of the program that ran it
  std::string configHash;       // configHash(config): every parameter but the seeds
  std::uint64_t firstSeed = 0;  // the run's sessions are firstSeed .. firstSeed + sessions - 1
  std::int64_t sessions = 0;    // in the whole run (a shard holds part of them)
  std::string sessionModel;     // how a session is played, e.g. "independent sessions of 10 minutes"
  std::string plant;            // a planted fault, or empty
  bool operator==(const Provenance&) const = default;
};
Provenance provenanceOf(const SimConfig& config, const std::string& plant);
// The first field in which two parts differ ("version", "configHash", ...), or empty.
std::string provenanceMismatch(const Provenance& a, const Provenance& b);
std::string provenanceField(const Provenance& p, const std::string& field);  // its value as text

struct Result {
  std::string policy = "plugin";
  Provenance provenance;
  SessionFigures total;                     // sums (seed unused)
  PlayerTotals players;                     // players over days (zero otherwise)
  std::vector<SessionRow> rows;             // seed order
  void add(const SessionFigures& session);  // keeps rows in seed order
  void merge(const Result& other);          // the same, for a whole result
  std::int64_t sessions() const { return static_cast<std::int64_t>(rows.size()); }
};

std::string toJson(const Result& result);  // one JSON object
std::optional<Result> resultFromJson(const std::string& text, std::string* why);

void printTable(const Result& result, std::ostream& out);  // the human-readable report
void printCsv(const Result& result, std::ostream& out);    // one line per session, with a header

// --compare: per-session means with 95 % confidence intervals, and each
// policy's paired difference from the first one.
void printComparison(const std::vector<Result>& results, std::ostream& out);

// --report FILE.html: show rate, fallback depth and revenue per format
// against fill rate, one result per fill rate; self-contained (inline SVG).
std::string htmlReport(const std::vector<std::pair<double, Result>>& byFill);
std::string provenanceHtml(const Provenance& provenance);  // one small paragraph
using app::htmlEscape;                                     // safe inside elements and attribute values

}  // namespace app::sim
