#pragma once
// The person model's results: one LevelResult per level and seed (its tries), kept
// together as a Playtest, read and written as JSON and CSV, and summed per level.
//
//   Playtest            every level result of a run, with the run's settings
//   toJson / fromJson   the stored form (`--json`, `--before`, the workers' files)
//   merge               runs of other levels or seeds (same window and tries) as one
//   writeCsv            one line per level and seed
//   summarise           per level over the seeds: first-try wins, wins within N tries,
//                       mean tries and time to the win, shots, hits, head hits, losses
//   formatTable         the summary as a text table
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app::playtest {

struct Try {
  std::string outcome;  // "won", "lost (time)", "lost (spears)", "lost (fire)", "lost (health)", "gave up"
  double seconds = 0;   // game time from the level's start of play to its outcome
  int kills = 0;
  int shots = 0;            // fire presses that left the gun
  int hits = 0;             // shots that struck a dragon
  int headHits = 0;         // ... through its head
  int seenFirstAfter = -1;  // tenths of a second until a dragon was first noticed (-1: never)
  bool won() const { return outcome == "won"; }
};

struct LevelResult {
  int level = 0;
  int seed = 0;
  std::string rule;        // as the bot names it: "time 150s", "spears 5", ...
  std::vector<Try> tries;  // in order; the last is the win when won
  bool won() const { return !tries.empty() && tries.back().won(); }
  bool wonFirst() const { return !tries.empty() && tries.front().won(); }
  int triesToWin() const { return won() ? static_cast<int>(tries.size()) : -1; }
};

// How dragons stood out in the naked-eye view, by their distance (a measurement of
// the picture for the report, never known to the person): Weber contrast against the
// pixels round them, size, and how often they were noticed.
struct ContrastBand {
  int from = 0;      // units from the eye; the band is [from, from + kBandWidth)
  long samples = 0;  // dragons perceived (one per dragon per percept)
  double contrastSum = 0, pixelSum = 0;
  long noticed = 0;
};
inline constexpr int kBandWidth = 150;

struct Playtest {
  int maxTries = 3;
  int width = 1280, height = 720;
  std::string label;                   // e.g. the commit measured
  std::vector<LevelResult> levels;     // by seed, then level
  std::vector<ContrastBand> contrast;  // by distance, summed over the seeds
  void addContrast(const std::vector<ContrastBand>& bands);
};

nlohmann::json toJson(const Playtest& p);
// None, with `error`, when the text is not a playtest.
std::optional<Playtest> fromJson(const nlohmann::json& j, std::string* error);
void writeCsv(const Playtest& p, std::ostream& out);
// The runs' levels by seed then level, their contrast summed, their labels joined with
// " + ". None, with `error`, when their window sizes or tries differ or a level and
// seed is in two of them.
std::optional<Playtest> merge(const std::vector<Playtest>& runs, std::string* error);

struct LevelSummary {
  int level = 0;
  std::string rule;
  int seeds = 0;
  int wonFirst = 0;                          // seeds won at the first try
  int wonWithin = 0;                         // seeds won within the run's tries
  double meanTries = 0;                      // over the seeds won
  double meanWinSeconds = 0;                 // time of the winning try, over the seeds won
  double shots = 0, hits = 0, headHits = 0;  // per try, mean
  std::map<std::string, int> losses;         // outcome of each lost try -> count
};

std::vector<LevelSummary> summarise(const Playtest& p);
std::string formatTable(const std::vector<LevelSummary>& rows, int maxTries);
std::string formatContrast(const std::vector<ContrastBand>& bands);

}  // namespace app::playtest
