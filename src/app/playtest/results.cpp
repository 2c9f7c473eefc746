/*
 * Converts playtest results between memory, JSON, CSV and text tables, and combines several runs
 * into one. toJson and fromJson must agree on the field names, because seed workers and stored
 * runs both pass through them. Contrast is kept as sums and sample counts until it is printed,
 * which lets addContrast combine bands exactly. summarise folds the results of all seeds into one
 * row per level, and formatTable prints such rows.
 */
#include "app/playtest/results.hpp"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace app::playtest {

// Keeps each try separately instead of the summaries, so a stored run can be merged and summarised
// again later.
nlohmann::json toJson(const Playtest& p) {
  nlohmann::json levels = nlohmann::json::array();
  for (const LevelResult& l : p.levels) {
    nlohmann::json tries = nlohmann::json::array();
    for (const Try& t : l.tries)
      tries.push_back({{"outcome", t.outcome},
                       {"seconds", t.seconds},
                       {"kills", t.kills},
                       {"shots", t.shots},
                       {"hits", t.hits},
                       {"head_hits", t.headHits},
                       {"first_seen_tenths", t.seenFirstAfter}});
    levels.push_back({{"level", l.level}, {"seed", l.seed}, {"rule", l.rule}, {"tries", tries}});
  }
  nlohmann::json bands = nlohmann::json::array();
  // Written as sums, not means, so that bands read back can still be added up with the right
  // weights.
  for (const ContrastBand& b : p.contrast)
    bands.push_back({{"from", b.from},
                     {"samples", b.samples},
                     {"contrast_sum", b.contrastSum},
                     {"pixel_sum", b.pixelSum},
                     {"noticed", b.noticed}});
  return {{"kind", "skyreach-playtest"},   {"version", 1},     {"label", p.label}, {"max_tries", p.maxTries},
          {"window", {p.width, p.height}}, {"levels", levels}, {"contrast", bands}};
}

// Gives nullopt and a reason for input that does not fit; error may be null if the reason is not
// wanted. Fields read with at() are required, those read with value() have a default.
std::optional<Playtest> fromJson(const nlohmann::json& j, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Playtest> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The object test comes first because value() throws on any other JSON type.
  if (!j.is_object() || j.value("kind", "") != "skyreach-playtest")
    return fail("not a playtest (no \"kind\": \"skyreach-playtest\")");
  // A missing field or a wrong type throws from deep inside the loops; the catch below turns
  // either into one message, and the half-built run is dropped.
  try {
    Playtest p;
    p.label = j.value("label", "");
    p.maxTries = j.at("max_tries").get<int>();
    p.width = j.at("window").at(0).get<int>();
    p.height = j.at("window").at(1).get<int>();
    for (const auto& l : j.at("levels")) {
      LevelResult r;
      r.level = l.at("level").get<int>();
      r.seed = l.at("seed").get<int>();
      r.rule = l.value("rule", "");
      for (const auto& t : l.at("tries")) {
        Try x;
        x.outcome = t.at("outcome").get<std::string>();
        x.seconds = t.at("seconds").get<double>();
        x.kills = t.at("kills").get<int>();
        x.shots = t.at("shots").get<int>();
        x.hits = t.at("hits").get<int>();
        x.headHits = t.at("head_hits").get<int>();
        // Optional, with -1 standing for a try that has no such value stored.
        x.seenFirstAfter = t.value("first_seen_tenths", -1);
        r.tries.push_back(x);
      }
      // The chart in the report has exactly 30 slots, so a level beyond them is refused here.
      if (r.level < 1 || r.level > 30) return fail("level " + std::to_string(r.level) + " is outside 1-30");
      p.levels.push_back(std::move(r));
    }
    if (j.contains("contrast")) {
      std::vector<ContrastBand> bands;
      for (const auto& b : j.at("contrast"))
        bands.push_back({b.at("from").get<int>(), b.at("samples").get<long>(), b.at("contrast_sum").get<double>(),
                         b.at("pixel_sum").get<double>(), b.at("noticed").get<long>()});
      // Goes through addContrast instead of plain assignment, so bands in a file come out sorted
      // and without repeats.
      p.addContrast(bands);
    }
    return p;
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("malformed playtest: ") + e.what());
  }
}

// Keeps contrast at one band per from value, in ascending order. Adding sums weights the samples
// properly: 8 samples summing to 2.0 and 2 summing to 1.0 become 10 with 3.0, a mean of 0.3, where
// averaging the means 0.25 and 0.5 would give 0.375.
void Playtest::addContrast(const std::vector<ContrastBand>& bands) {
  for (const ContrastBand& b : bands) {
    auto it = std::find_if(contrast.begin(), contrast.end(), [&](const ContrastBand& c) { return c.from == b.from; });
    if (it == contrast.end()) {
      contrast.push_back(b);
      continue;
    }
    it->samples += b.samples;
    it->contrastSum += b.contrastSum;
    it->pixelSum += b.pixelSum;
    it->noticed += b.noticed;
  }
  std::sort(contrast.begin(), contrast.end(),
            [](const ContrastBand& a, const ContrastBand& b) { return a.from < b.from; });
}

// Refuses an empty list, runs played under different conditions, and the same level and seed
// twice, since each of these would distort the counts. On refusal nothing of the partial result is
// returned.
std::optional<Playtest> merge(const std::vector<Playtest>& runs, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Playtest> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (runs.empty()) return fail("no runs to merge");
  Playtest out;
  // The first run sets the conditions that the others have to match.
  out.maxTries = runs.front().maxTries;
  out.width = runs.front().width;
  out.height = runs.front().height;
  std::map<std::pair<int, int>, size_t> seen;  // (seed, level) -> run
  for (size_t r = 0; r < runs.size(); ++r) {
    const Playtest& p = runs[r];
    if (p.width != out.width || p.height != out.height || p.maxTries != out.maxTries)
      return fail("run " + std::to_string(r + 1) + " was played at another window size or number of tries");
    // emplace fails when the pair is already there, which also refuses a repeat inside a single
    // run.
    for (const LevelResult& l : p.levels)
      if (!seen.emplace(std::make_pair(l.seed, l.level), r).second)
        return fail("level " + std::to_string(l.level) + " seed " + std::to_string(l.seed) + " is in two runs");
    out.levels.insert(out.levels.end(), p.levels.begin(), p.levels.end());
    out.addContrast(p.contrast);
    // A label already contained in the joined one is not added again: "a", "b" and "a" give "a +
    // b".
    if (!p.label.empty() && out.label.find(p.label) == std::string::npos)
      out.label += (out.label.empty() ? "" : " + ") + p.label;
  }
  // Ordered by seed, then level, so the order of the input files does not affect the order of the
  // results.
  std::stable_sort(out.levels.begin(), out.levels.end(), [](const LevelResult& a, const LevelResult& b) {
    return a.seed != b.seed ? a.seed < b.seed : a.level < b.level;
  });
  return out;
}

std::string formatContrast(const std::vector<ContrastBand>& bands) {
  std::ostringstream s;
  char line[160];
  s << "distance     seen   mean contrast   mean pixels   noticed\n";
  for (const ContrastBand& b : bands) {
    // An empty band has no mean, and skipping it avoids dividing by zero.
    if (!b.samples) continue;
    const double n = static_cast<double>(b.samples);
    std::snprintf(line, sizeof line, "%4d-%-4d %8ld %15.3f %13.1f %8.1f %%\n", b.from, b.from + kBandWidth, b.samples,
                  b.contrastSum / n, b.pixelSum / n, 100.0 * static_cast<double>(b.noticed) / n);
    s << line;
  }
  return s.str();
}

// Writes one line per level and seed. Shots and hits are totals over all tries of that level,
// unlike the per-try means in the table.
void writeCsv(const Playtest& p, std::ostream& out) {
  out << "level,seed,rule,won_first,tries_to_win,tries,win_seconds,shots,hits,head_hits,losses\n";
  for (const LevelResult& l : p.levels) {
    int shots = 0, hits = 0, heads = 0;
    std::string losses;
    for (const Try& t : l.tries) {
      shots += t.shots;
      hits += t.hits;
      heads += t.headHits;
      if (!t.won()) losses += (losses.empty() ? "" : ";") + t.outcome;
    }
    // The win time is taken from the last try, so a won level must end with its winning try. A
    // level not won gets -1.0, which cannot be mistaken for a real time.
    out << l.level << "," << l.seed << ",\"" << l.rule << "\"," << (l.wonFirst() ? 1 : 0) << "," << l.triesToWin()
        << "," << l.tries.size() << "," << std::fixed << std::setprecision(1)
        << (l.won() ? l.tries.back().seconds : -1.0) << "," << shots << "," << hits << "," << heads << ",\"" << losses
        << "\"\n";
  }
}

// Works in two passes: the first adds sums into the mean fields, the second divides them. Wins in
// 40 s at try 1 and in 80 s at try 3 give 2.0 mean tries and 60 s, while their shots are divided
// by all 4 tries.
std::vector<LevelSummary> summarise(const Playtest& p) {
  std::map<int, LevelSummary> by;
  std::map<int, int> tryCount;
  for (const LevelResult& l : p.levels) {
    LevelSummary& s = by[l.level];
    s.level = l.level;
    // Takes the first rule that is not empty among the seeds of the level.
    if (s.rule.empty()) s.rule = l.rule;
    ++s.seeds;
    if (l.wonFirst()) ++s.wonFirst;
    if (l.won()) {
      ++s.wonWithin;
      s.meanTries += l.triesToWin();
      s.meanWinSeconds += l.tries.back().seconds;
    }
    // Lost tries count here too, so shots and hits describe play in general and not only the wins.
    for (const Try& t : l.tries) {
      ++tryCount[l.level];
      s.shots += t.shots;
      s.hits += t.hits;
      s.headHits += t.headHits;
      if (!t.won()) ++s.losses[t.outcome];
    }
  }
  std::vector<LevelSummary> out;
  for (auto& [level, s] : by) {
    // Before this division the two fields hold sums; with no win they stay 0, and wonWithin tells
    // the printing code to ignore them.
    if (s.wonWithin) {
      s.meanTries /= s.wonWithin;
      s.meanWinSeconds /= s.wonWithin;
    }
    // A level stored without tries has n = 0 and keeps its zeros.
    if (const int n = tryCount[level]) {
      s.shots /= n;
      s.hits /= n;
      s.headHits /= n;
    }
    out.push_back(s);
  }
  return out;
}

// The header and the rows use matching column widths, so a width changed in one format string must
// change in the other.
std::string formatTable(const std::vector<LevelSummary>& rows, int maxTries) {
  std::ostringstream s;
  char line[256];
  std::snprintf(line, sizeof line, "%-5s %-26s %9s %9s %6s %8s %6s %5s %5s  %s\n", "level", "rule", "1st try",
                ("<=" + std::to_string(maxTries) + " tries").c_str(), "tries", "win s", "shots", "hits", "head",
                "losses");
  s << line;
  for (const LevelSummary& r : rows) {
    std::string losses;
    for (const auto& [why, n] : r.losses) losses += (losses.empty() ? "" : ", ") + std::to_string(n) + "x " + why;
    // The rule is cut to the 26 characters of its column so that a long one cannot push the
    // figures out of line. The losses come last because their length varies.
    std::snprintf(line, sizeof line, "%-5d %-26s %6d/%-2d %6d/%-2d %6.2f %8.1f %6.1f %5.1f %5.1f  %s\n", r.level,
                  r.rule.substr(0, 26).c_str(), r.wonFirst, r.seeds, r.wonWithin, r.seeds,
                  r.wonWithin ? r.meanTries : 0.0, r.wonWithin ? r.meanWinSeconds : 0.0, r.shots, r.hits, r.headHits,
                  losses.c_str());
    s << line;
  }
  return s.str();
}

}  // namespace app::playtest
