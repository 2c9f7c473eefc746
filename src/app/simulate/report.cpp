// The simulator's results and how they are shown.
// Index
//   [rows and provenance]  rowOf, provenanceOf / provenanceMismatch, Result::add / merge
//   [JSON]                 toJson / resultFromJson (field tables shared by both directions)
//   [the table]            printTable with the dashboard (formats, placements, why nothing)
//   [CSV]                  printCsv: a line per session per format
//   [--compare]            printComparison: policies side by side, paired by seed
//   [--report FILE.html]   htmlReport: figures against fill rate (inline SVG)
#include "app/simulate/report.hpp"

#include "app/version.hpp"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

namespace app::sim {

using nlohmann::json;

// Flattens one session's figures into the row that JSON, CSV and --compare use. Shown counts are
// derived: a request kind asked for 10 times with 3 under ShownBy::Nothing gives 7 shown, and a
// house ad counts as shown. Revenue is the sum of paidMicros over the formats, and the violations
// shrink to their number.
SessionRow rowOf(const SessionFigures& f) {
  SessionRow r;
  r.seed = f.seed;
  r.minutes = f.minutes;
  r.levels = f.levels;
  r.fullScreenShows = f.fullScreenShows;
  auto shown = [](const RequestFigures& q) { return q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)]; };
  const auto& skip = f.requests[static_cast<int>(RequestKind::Skip)];
  const auto& end = f.requests[static_cast<int>(RequestKind::LevelEnd)];
  const auto& open = f.requests[static_cast<int>(RequestKind::AppOpen)];
  r.skips = skip.count;
  r.skipsShown = shown(skip);
  r.levelEnds = end.count;
  r.levelEndsShown = shown(end);
  r.appOpens = open.count;
  r.appOpensShown = shown(open);
  r.rewardsEarned = f.rewardsEarned;
  r.rewardsPaid = f.rewardsPaid;
  r.rewardsLost = f.rewardsLost;
  r.rewardsPaidTwice = f.rewardsPaidTwice;
  r.cancels = f.cancels;
  for (auto& fm : f.formats) r.revenueMicros += fm.paidMicros;
  // The row keeps one banner time: ordinary and native banner milliseconds are added, so the two
  // cannot be told apart again from a row.
  r.bannerMs = f.bannerMs + f.nativeBannerMs;
  r.violations = static_cast<std::int64_t>(f.violations.size());
  for (int i = 0; i < kAdKeys; ++i) {
    const FormatFigures& fm = f.formats[i];
    // Filled by position, so these five values must stay in the order in which the row's format
    // struct declares its members.
    r.formats[i] = {fm.requests, fm.fills, fm.shows, fm.showFailures, fm.paidMicros};
  }
  return r;
}

// Records what a run was made with, so that two results can be checked for being comparable. The
// session model becomes a phrase such as "independent sessions of 30 min"; with days on, it gives
// the ranges of days and minutes instead. The same text is printed and compared, so a change in
// its wording makes results saved earlier differ in sessionModel.
Provenance provenanceOf(const SimConfig& config, const std::string& plant) {
  Provenance p;
  p.version = version();
  p.configHash = configHash(config);
  p.firstSeed = config.seed;
  p.sessions = config.sessions;
  std::ostringstream model;
  if (config.days.on) {
    const DaysModel& d = config.days;
    model << "players over " << d.daysMin << ".." << d.daysMax << " days, " << d.sessionsPerDay << " sessions a day of "
          << d.sessionMinutesMin << ".." << d.sessionMinutesMax << " min";
    // Churn is named only when at least one of its two rates is above zero, so a run without churn
    // has the shorter text.
    if (d.sessionEndPerAd > 0 || d.quitPerAd > 0)
      model << ", churn " << d.sessionEndPerAd << " / " << d.quitPerAd << " per ad";
  } else {
    model << "independent sessions of " << config.sessionMinutes << " min";
  }
  p.sessionModel = model.str();
  p.plant = plant;
  return p;
}

// Looks a field up by the names provenanceMismatch returns, so a caller can print both sides of a
// difference. An empty plant reads as "none"; a name not listed here gives an empty string.
std::string provenanceField(const Provenance& p, const std::string& field) {
  if (field == "version") return p.version;
  if (field == "configHash") return p.configHash;
  if (field == "firstSeed") return std::to_string(p.firstSeed);
  if (field == "sessions") return std::to_string(p.sessions);
  if (field == "sessionModel") return p.sessionModel;
  if (field == "plant") return p.plant.empty() ? "none" : p.plant;
  return "";
}

// Returns the name of the first field that differs, or an empty string when all six agree. The
// order decides what gets named: sessionModel comes before configHash, so when both differ the
// readable description is reported rather than the hash. A field added to Provenance needs a line
// here and in provenanceField, or differences in it pass unnoticed.
std::string provenanceMismatch(const Provenance& a, const Provenance& b) {
  if (a.version != b.version) return "version";
  if (a.sessionModel != b.sessionModel) return "sessionModel";
  if (a.configHash != b.configHash) return "configHash";
  if (a.firstSeed != b.firstSeed) return "firstSeed";
  if (a.sessions != b.sessions) return "sessions";
  if (a.plant != b.plant) return "plant";
  return "";
}

// Takes in one session: its figures go into total and its row into rows. The row is made from the
// original and keeps the real seed, while the copy added to total carries seed 0. players is left
// alone here; merge adds it.
void Result::add(const SessionFigures& session) {
  SessionFigures copy = session;
  copy.seed = 0;
  total.add(copy);
  SessionRow row = rowOf(session);
  // The search for the first row whose seed is not smaller keeps rows in seed order whatever order
  // the sessions arrive in: with seeds 3, 7 and 9 present, 8 goes in before 9. merge and the
  // pairing in printComparison rely on that order.
  auto at = std::lower_bound(rows.begin(), rows.end(), row.seed,
                             [](const SessionRow& r, std::uint64_t seed) { return r.seed < seed; });
  rows.insert(at, row);
  // The sort is stable, so violations with the same seed keep their order relative to each other.
  std::stable_sort(total.violations.begin(), total.violations.end(),
                   [](const Violation& a, const Violation& b) { return a.seed < b.seed; });
}

// Joins another result into this one. Provenance and policy are neither compared nor changed, so
// the caller must know that the two belong together. Both row lists must already be in seed order,
// which std::merge requires; for equal seeds this result's row comes first.
void Result::merge(const Result& other) {
  total.add(other.total);
  players.add(other.players);
  std::stable_sort(total.violations.begin(), total.violations.end(),
                   [](const Violation& a, const Violation& b) { return a.seed < b.seed; });
  // A separate vector is needed because the output of std::merge must not overlap its inputs. It
  // takes one pass over both lists, with the space reserved up front.
  std::vector<SessionRow> all;
  all.reserve(rows.size() + other.rows.size());
  std::merge(rows.begin(), rows.end(), other.rows.begin(), other.rows.end(), std::back_inserter(all),
             [](const SessionRow& a, const SessionRow& b) { return a.seed < b.seed; });
  rows = std::move(all);
}

// ---- JSON ------------------------------------------------------------------------

namespace {

// Writes each bucket under its index times ten: bucket 12 holding 5 becomes "120": 5. Only buckets
// present in the map are written, so an empty histogram is an empty object.
json histogramJson(const Histogram& h) {
  json o = json::object();
  for (auto& [b, n] : h.buckets) o[std::to_string(b * 10)] = n;
  return o;
}

// The inverse of histogramJson: "120" goes back to bucket 12. Counts are added, so keys in the
// same ten, such as "120" and "125", end up together. A key that does not start with a number
// makes stoll throw, which resultFromJson turns into a failure.
Histogram histogramFrom(const json& o) {
  Histogram h;
  for (auto& [k, v] : o.items()) h.buckets[std::stoll(k) / 10] += v.get<std::int64_t>();
  return h;
}

// The row's fields in one table, so that writing and reading cannot drift apart.
template <class R, class F>
void forRowFields(R& r, F&& f) {
  // R is deduced const for writing and plain for reading, so one list serves both. Each field must
  // be a std::int64_t, as the callbacks take it by reference. printCsv uses the list for its
  // heading and its values, so the order here is the column order. seed and minutes have other
  // types and are handled by the callers.
  f("levels", r.levels);
  f("fullScreenShows", r.fullScreenShows);
  f("skips", r.skips);
  f("skipsShown", r.skipsShown);
  f("levelEnds", r.levelEnds);
  f("levelEndsShown", r.levelEndsShown);
  f("appOpens", r.appOpens);
  f("appOpensShown", r.appOpensShown);
  f("rewardsEarned", r.rewardsEarned);
  f("rewardsPaid", r.rewardsPaid);
  f("rewardsLost", r.rewardsLost);
  f("rewardsPaidTwice", r.rewardsPaidTwice);
  f("cancels", r.cancels);
  f("revenueMicros", r.revenueMicros);
  f("bannerMs", r.bannerMs);
  f("violations", r.violations);
}

// The run's plain integer counters, shared by toJson and resultFromJson. minutes is a double and
// is handled beside the call. A field added here also becomes required when reading, so files
// saved without it are refused.
template <class S, class F>
void forTotalFields(S& s, F&& f) {
  f("levels", s.levels);
  f("rewardsEarned", s.rewardsEarned);
  f("rewardsPaid", s.rewardsPaid);
  f("rewardsLost", s.rewardsLost);
  f("rewardsPaidTwice", s.rewardsPaidTwice);
  f("cancels", s.cancels);
  f("bannerMs", s.bannerMs);
  f("nativeBannerMs", s.nativeBannerMs);
  f("houseBannerShows", s.houseBannerShows);
  f("fullScreenShows", s.fullScreenShows);
  f("offlinePeriods", s.offlinePeriods);
  f("maxLiveAds", s.maxLiveAds);
  f("framesRun", s.framesRun);
}

// The shorter set kept for a session's formats. No-fills, accounted money, impressions and load
// times are written for the totals only, so a saved result cannot give them per session.
template <class F, class G>
void forSessionFormatFields(F& fm, G&& g) {
  g("requests", fm.requests);
  g("fills", fm.fills);
  g("shows", fm.shows);
  g("showFailures", fm.showFailures);
  g("paidMicros", fm.paidMicros);
}

// The first seed and the session count are nested under "seeds"; provenanceFrom must follow the
// same nesting.
json provenanceJson(const Provenance& p) {
  return {{"version", p.version},
          {"configHash", p.configHash},
          {"seeds", {{"first", p.firstSeed}, {"sessions", p.sessions}}},
          {"sessionModel", p.sessionModel},
          {"plant", p.plant}};
}

// at() throws when a key is absent, so an incomplete provenance is refused as a whole instead of
// being read with defaults.
Provenance provenanceFrom(const json& o) {
  Provenance p;
  p.version = o.at("version").get<std::string>();
  p.configHash = o.at("configHash").get<std::string>();
  p.firstSeed = o.at("seeds").at("first").get<std::uint64_t>();
  p.sessions = o.at("seeds").at("sessions").get<std::int64_t>();
  p.sessionModel = o.at("sessionModel").get<std::string>();
  p.plant = o.at("plant").get<std::string>();
  return p;
}

// The fuller set for the run's totals. The load-time histogram is not a single number, so the
// callers write and read it next to this call.
template <class F, class G>
void forFormatFields(F& fm, G&& g) {
  g("requests", fm.requests);
  g("fills", fm.fills);
  g("noFills", fm.noFills);
  g("shows", fm.shows);
  g("showFailures", fm.showFailures);
  g("paidMicros", fm.paidMicros);
  g("accountedMicros", fm.accountedMicros);
  g("impressions", fm.impressions);
}

}  // namespace

// Writes the whole result so that resultFromJson can rebuild it. Formats, placements, request
// kinds and reasons are keyed by name rather than by index, so reordering an enum leaves saved
// files readable, while renaming or adding an entry makes the reader refuse them. The names within
// one group must differ, or a later entry would overwrite an earlier one.
std::string toJson(const Result& r) {
  json o;
  o["provenance"] = provenanceJson(r.provenance);
  o["policy"] = r.policy;
  // The reader compares this number with the rows in "perSession".
  o["sessions"] = r.sessions();
  const SessionFigures& t = r.total;
  o["minutes"] = t.minutes;
  forTotalFields(t, [&](const char* k, const std::int64_t& v) { o[k] = v; });
  json formats = json::object();
  for (int i = 0; i < kAdKeys; ++i) {
    json f;
    forFormatFields(t.formats[i], [&](const char* k, const std::int64_t& v) { f[k] = v; });
    f["loadMs"] = histogramJson(t.formats[i].loadMs);
    formats[adKeyName(static_cast<AdKey>(i))] = f;
  }
  o["formats"] = formats;
  json placements = json::object();
  for (int i = 0; i < kBannerPlacements; ++i) {
    const PlacementFigures& p = t.placements[i];
    placements[bannerPlacementName(static_cast<BannerPlacement>(i))] = {
        {"shown", p.shown}, {"impressions", p.impressions}, {"paidMicros", p.paidMicros}};
  }
  o["placements"] = placements;
  json requests = json::object();
  for (int i = 0; i < kRequestKinds; ++i) {
    const RequestFigures& q = t.requests[i];
    json j;
    j["count"] = q.count;
    json by = json::object();
    // Zeros are written too, because the reader asks for each name with at() and would fail on a
    // gap.
    for (int b = 0; b < kShownBy; ++b) by[shownByName(static_cast<ShownBy>(b))] = q.shownBy[b];
    j["shownBy"] = by;
    j["depthSum"] = q.depthSum;
    j["toShowMs"] = histogramJson(q.toShowMs);
    json why = json::object();
    for (int w = 0; w < kNothingReasons; ++w) why[nothingName(static_cast<Nothing>(w))] = q.nothingWhy[w];
    j["nothingWhy"] = why;
    j["impressions"] = q.impressions;
    j["paidMicros"] = q.paidMicros;
    requests[requestKindName(static_cast<RequestKind>(i))] = j;
  }
  o["requests"] = requests;
  // Starts as an array so that a run without violations is written as [] and not as null, which is
  // what a default json value gives.
  json violations = json::array();
  for (auto& v : t.violations) violations.push_back({{"seed", v.seed}, {"at", v.atSeconds}, {"what", v.what}});
  o["violations"] = violations;
  json rows = json::array();
  for (auto& row : r.rows) {
    json j;
    j["seed"] = row.seed;
    j["minutes"] = row.minutes;
    forRowFields(row, [&](const char* k, const std::int64_t& v) { j[k] = v; });
    json fs = json::object();
    for (int i = 0; i < kAdKeys; ++i) {
      json f;
      forSessionFormatFields(row.formats[i], [&](const char* k, const std::int64_t& v) { f[k] = v; });
      fs[adKeyName(static_cast<AdKey>(i))] = f;
    }
    j["formats"] = fs;
    rows.push_back(j);
  }
  o["perSession"] = rows;
  const PlayerTotals& p = r.players;
  o["players"] = {{"players", p.players},           {"playerDays", p.playerDays},
                  {"retainedDay1", p.retainedDay1}, {"retainedDay7", p.retainedDay7},
                  {"quitAfterAds", p.quitAfterAds}, {"sessionsEndedByAds", p.sessionsEndedByAds}};
  return o.dump();
}

// Rebuilds a Result from the text of toJson, or returns nullopt and puts the reason in why, which
// may be null. Parse errors, absent keys, wrong types and the checks at the end all report by
// throwing, and the one catch turns them into the same answer, so the caller gets a complete
// result or none. Extra keys are ignored.
std::optional<Result> resultFromJson(const std::string& text, std::string* why) {
  try {
    const json o = json::parse(text);
    Result r;
    // Tested first to give a message that names a likely cause; at() would fail too, but in the
    // library's wording.
    if (!o.contains("provenance")) throw std::runtime_error("no \"provenance\" (written by an older version?)");
    r.provenance = provenanceFrom(o.at("provenance"));
    r.policy = o.at("policy").get<std::string>();
    SessionFigures& t = r.total;
    t.minutes = o.at("minutes").get<double>();
    forTotalFields(t, [&](const char* k, std::int64_t& v) { v = o.at(k).get<std::int64_t>(); });
    for (int i = 0; i < kAdKeys; ++i) {
      const json& f = o.at("formats").at(adKeyName(static_cast<AdKey>(i)));
      forFormatFields(t.formats[i], [&](const char* k, std::int64_t& v) { v = f.at(k).get<std::int64_t>(); });
      t.formats[i].loadMs = histogramFrom(f.at("loadMs"));
    }
    for (int i = 0; i < kBannerPlacements; ++i) {
      const json& p = o.at("placements").at(bannerPlacementName(static_cast<BannerPlacement>(i)));
      // Filled by position: the three values share one type, so a swap would still compile. The
      // order has to follow the declaration of PlacementFigures.
      t.placements[i] = {p.at("shown").get<std::int64_t>(), p.at("impressions").get<std::int64_t>(),
                         p.at("paidMicros").get<std::int64_t>()};
    }
    for (int i = 0; i < kRequestKinds; ++i) {
      const json& j = o.at("requests").at(requestKindName(static_cast<RequestKind>(i)));
      RequestFigures& q = t.requests[i];
      q.count = j.at("count").get<std::int64_t>();
      for (int b = 0; b < kShownBy; ++b)
        q.shownBy[b] = j.at("shownBy").at(shownByName(static_cast<ShownBy>(b))).get<std::int64_t>();
      q.depthSum = j.at("depthSum").get<std::int64_t>();
      q.toShowMs = histogramFrom(j.at("toShowMs"));
      for (int w = 0; w < kNothingReasons; ++w)
        q.nothingWhy[w] = j.at("nothingWhy").at(nothingName(static_cast<Nothing>(w))).get<std::int64_t>();
      q.impressions = j.at("impressions").get<std::int64_t>();
      q.paidMicros = j.at("paidMicros").get<std::int64_t>();
    }
    for (auto& v : o.at("violations"))
      t.violations.push_back(
          {v.at("seed").get<std::uint64_t>(), v.at("at").get<double>(), v.at("what").get<std::string>()});
    for (auto& j : o.at("perSession")) {
      SessionRow row;
      row.seed = j.at("seed").get<std::uint64_t>();
      row.minutes = j.at("minutes").get<double>();
      forRowFields(row, [&](const char* k, std::int64_t& v) { v = j.at(k).get<std::int64_t>(); });
      for (int i = 0; i < kAdKeys; ++i) {
        const json& f = j.at("formats").at(adKeyName(static_cast<AdKey>(i)));
        forSessionFormatFields(row.formats[i],
                               [&](const char* k, std::int64_t& v) { v = f.at(k).get<std::int64_t>(); });
      }
      r.rows.push_back(row);
    }
    const json& p = o.at("players");
    // Six integers filled by position; as with the placements, only the order ties each one to its
    // member of PlayerTotals.
    r.players = {p.at("players").get<std::int64_t>(),      p.at("playerDays").get<std::int64_t>(),
                 p.at("retainedDay1").get<std::int64_t>(), p.at("retainedDay7").get<std::int64_t>(),
                 p.at("quitAfterAds").get<std::int64_t>(), p.at("sessionsEndedByAds").get<std::int64_t>()};
    // Text can be valid JSON and still disagree with itself: a file that says 100 sessions but
    // holds 99 rows is refused.
    if (static_cast<std::int64_t>(r.rows.size()) != o.at("sessions").get<std::int64_t>())
      throw std::runtime_error("\"sessions\" does not match the rows in \"perSession\"");
    // merge and printComparison take seed order for granted, so it is checked here, where rows
    // arrive without passing through add. Equal seeds next to each other are accepted.
    if (!std::is_sorted(r.rows.begin(), r.rows.end(),
                        [](const SessionRow& a, const SessionRow& b) { return a.seed < b.seed; }))
      throw std::runtime_error("\"perSession\" is not in seed order");
    return r;
  } catch (const std::exception& e) {
    if (why) *why = std::string("not a simulation result: ") + e.what();
    return std::nullopt;
  }
}

// ---- the table ----------------------------------------------------------------------

namespace {

// A share with one decimal: 1 of 3 gives "33.3 %". With a whole of 0 there is no share, and "-"
// keeps that apart from a true 0.0 %.
std::string pct(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return "-";
  std::ostringstream o;
  o << std::fixed << std::setprecision(1) << 100.0 * static_cast<double>(part) / static_cast<double>(whole) << " %";
  return o.str();
}

// Micros are millionths of a dollar, so six decimals show the amount down to the last micro:
// 1234567 becomes 1.234567.
std::string money(std::int64_t micros) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(6) << static_cast<double>(micros) / 1e6;
  return o.str();
}

std::string fixed(double v, int digits) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(digits) << v;
  return o.str();
}

}  // namespace

// eCPM: revenue per thousand impressions.
std::string ecpm(std::int64_t micros, std::int64_t impressions) {
  // Without impressions there is no rate, only "-". Otherwise micros / 1e6 dollars times 1000
  // comes down to micros / 1e3 over the impressions: 250000 micros over 100 impressions give
  // 2.500.
  if (impressions == 0) return "-";
  return fixed(static_cast<double>(micros) / 1e3 / static_cast<double>(impressions), 3);
}

// Formats a percentile, given as a fraction such as 0.95, in whole milliseconds. A negative value
// from percentileMs is shown as "-".
std::string ms(const Histogram& h, double p) {
  const double v = h.percentileMs(p);
  return v < 0 ? "-" : fixed(v, 0);
}

// Prints three tables from the totals: the formats, the placements, and why requests showed
// nothing. The latency columns differ in meaning: in the first table they are the time to load an
// ad, in the second the time from the game's request to the show. Widths are set separately in the
// heading and in the rows, so they must be changed together.
void printDashboard(const Result& r, std::ostream& out) {
  const SessionFigures& t = r.total;
  out << "\n"
      << std::left << std::setw(24) << "format" << std::right << std::setw(9) << "requests" << std::setw(9) << "fills"
      << std::setw(9) << "shows" << std::setw(10) << "show/fill" << std::setw(9) << "impr." << std::setw(10) << "eCPM"
      << std::setw(13) << "revenue" << std::setw(9) << "p50 ms" << std::setw(9) << "p95 ms" << std::setw(9) << "p99 ms"
      << "   (load latency)\n";
  for (int i = 0; i < kAdKeys; ++i) {
    const FormatFigures& f = t.formats[i];
    out << std::left << std::setw(24) << adKeyName(static_cast<AdKey>(i)) << std::right << std::setw(9) << f.requests
        << std::setw(9) << f.fills << std::setw(9) << f.shows << std::setw(10) << pct(f.shows, f.fills) << std::setw(9)
        << f.impressions << std::setw(10) << ecpm(f.paidMicros, f.impressions) << std::setw(13) << money(f.paidMicros)
        << std::setw(9) << ms(f.loadMs, 0.5) << std::setw(9) << ms(f.loadMs, 0.95) << std::setw(9) << ms(f.loadMs, 0.99)
        << "\n";
  }
  out << "\n"
      << std::left << std::setw(24) << "placement" << std::right << std::setw(9) << "requests" << std::setw(9)
      << "shows" << std::setw(10) << "show %" << std::setw(9) << "impr." << std::setw(10) << "eCPM" << std::setw(13)
      << "revenue" << std::setw(9) << "p50 ms" << std::setw(9) << "p95 ms" << std::setw(9) << "p99 ms"
      << "   (request to show)\n";
  // Indexed by RequestKind, so the entries must follow that enum in order and number. The table of
  // reasons further down uses the same names.
  static const char* placementOf[] = {"skip", "level end", "app-open return"};
  for (int k = 0; k < kRequestKinds; ++k) {
    const RequestFigures& q = t.requests[k];
    const std::int64_t shown = q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)];
    out << std::left << std::setw(24) << placementOf[k] << std::right << std::setw(9) << q.count << std::setw(9)
        << shown << std::setw(10) << pct(shown, q.count) << std::setw(9) << q.impressions << std::setw(10)
        << ecpm(q.paidMicros, q.impressions) << std::setw(13) << money(q.paidMicros) << std::setw(9)
        << ms(q.toShowMs, 0.5) << std::setw(9) << ms(q.toShowMs, 0.95) << std::setw(9) << ms(q.toShowMs, 0.99) << "\n";
  }
  for (int b = 0; b < kBannerPlacements; ++b) {
    const PlacementFigures& p = t.placements[b];
    out << std::left << std::setw(24) << bannerPlacementName(static_cast<BannerPlacement>(b)) << std::right
        << std::setw(9) << p.shown << std::setw(9) << "-" << std::setw(10) << "-" << std::setw(9) << p.impressions
        << std::setw(10) << ecpm(p.paidMicros, p.impressions) << std::setw(13) << money(p.paidMicros) << "\n";
  }
  out << "\n"
      << std::left << std::setw(24) << "shown nothing, why" << std::right << std::setw(9) << "requests" << std::setw(9)
      << "shown";
  // One short label for each Nothing value, in enum order. A new reason needs an entry here, as
  // the loop runs to kNothingReasons and would read past the end of the array without it.
  static const char* whyShort[] = {"not loaded", "show fail", "skip flag", "1-at-a-time", "offline", "timed out"};
  for (int w = 0; w < kNothingReasons; ++w) out << std::setw(12) << whyShort[w];
  out << "\n";
  for (int k = 0; k < kRequestKinds; ++k) {
    const RequestFigures& q = t.requests[k];
    out << std::left << std::setw(24) << placementOf[k] << std::right << std::setw(9) << q.count << std::setw(9)
        << q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)];
    for (int w = 0; w < kNothingReasons; ++w) out << std::setw(12) << q.nothingWhy[w];
    out << "\n";
  }
}

// Prints the full text report: the run and its provenance, formats, game requests, the dashboard,
// then the summary lines and the violations. The sum over the formats gathered on the way is used
// again for the revenue and per-player figures, so the format loop has to come first.
void printTable(const Result& r, std::ostream& out) {
  const SessionFigures& t = r.total;
  const auto n = r.sessions();
  out << "simulate-ads: " << n << " sessions, " << fixed(t.minutes, 0) << " minutes of play, policy " << r.policy
      << "\n";
  const Provenance& p = r.provenance;
  out << "skyreach " << p.version << ", config " << p.configHash << ", seeds from " << p.firstSeed << " (" << p.sessions
      << " in the run), " << p.sessionModel << (p.plant.empty() ? "" : ", planted " + p.plant) << "\n\n";
  out << std::left << std::setw(24) << "format" << std::right << std::setw(9) << "requests" << std::setw(9) << "fills"
      << std::setw(9) << "fill %" << std::setw(9) << "shows" << std::setw(9) << "failed" << std::setw(16)
      << "paid (USD)" << std::setw(16) << "accounted"
      << "\n";
  FormatFigures all;
  for (int i = 0; i < kAdKeys; ++i) {
    const FormatFigures& f = t.formats[i];
    all.add(f);
    // The fill rate is taken over fills plus noFills and not over requests: 80 fills and 20
    // no-fills give 80.0 % even when 105 loads were requested.
    out << std::left << std::setw(24) << adKeyName(static_cast<AdKey>(i)) << std::right << std::setw(9) << f.requests
        << std::setw(9) << f.fills << std::setw(9) << pct(f.fills, f.fills + f.noFills) << std::setw(9) << f.shows
        << std::setw(9) << f.showFailures << std::setw(16) << money(f.paidMicros) << std::setw(16)
        << money(f.accountedMicros) << "\n";
  }
  out << std::left << std::setw(24) << "all" << std::right << std::setw(9) << all.requests << std::setw(9) << all.fills
      << std::setw(9) << pct(all.fills, all.fills + all.noFills) << std::setw(9) << all.shows << std::setw(9)
      << all.showFailures << std::setw(16) << money(all.paidMicros) << std::setw(16) << money(all.accountedMicros)
      << "\n\n";

  out << std::left << std::setw(24) << "game request" << std::right << std::setw(8) << "count" << std::setw(9)
      << "shown";
  // One label for each ShownBy value, in enum order. The shares in a row are all of q.count, the
  // "nothing" column included.
  static const char* shortNames[] = {"rewarded", "rew.inter", "interst.", "static", "app-open", "house", "nothing"};
  for (int b = 0; b < kShownBy; ++b) out << std::setw(11) << shortNames[b];
  out << std::setw(8) << "depth" << std::setw(9) << "p50 ms" << std::setw(9) << "p95 ms"
      << "\n";
  for (int i = 0; i < kRequestKinds; ++i) {
    const RequestFigures& q = t.requests[i];
    const std::int64_t shown = q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)];
    out << std::left << std::setw(24) << requestKindName(static_cast<RequestKind>(i)) << std::right << std::setw(8)
        << q.count << std::setw(9) << pct(shown, q.count);
    for (int b = 0; b < kShownBy; ++b) out << std::setw(11) << pct(q.shownBy[b], q.count);
    // Depth is averaged over the requests that showed an ad, not over all of them: a depthSum of
    // 30 with 20 shown is 1.50. When none was shown it is "-".
    out << std::setw(8) << (shown ? fixed(static_cast<double>(q.depthSum) / static_cast<double>(shown), 2) : "-")
        << std::setw(9) << q.toShowMs.percentileMs(0.5) << std::setw(9) << q.toShowMs.percentileMs(0.95) << "\n";
  }
  printDashboard(r, out);
  out << "\nrewards: earned " << t.rewardsEarned << ", paid " << t.rewardsPaid << ", lost " << t.rewardsLost
      << ", paid twice " << t.rewardsPaidTwice << ", cancels " << t.cancels << "\n";
  // The floor keeps the divisions below finite for a result without play time. Banner times are in
  // milliseconds, hence 60000 per minute: 900000 ms in 30 minutes is 50.0 %.
  const double minutes = std::max(t.minutes, 1e-9);
  out << "banner on screen: " << fixed(100.0 * static_cast<double>(t.bannerMs) / (minutes * 60000.0), 1)
      << " % of the time, native banner "
      << fixed(100.0 * static_cast<double>(t.nativeBannerMs) / (minutes * 60000.0), 1) << " %; house banners shown "
      << t.houseBannerShows << "\n";
  out << "full-screen ads: " << fixed(n ? static_cast<double>(t.fullScreenShows) / static_cast<double>(n) : 0, 2)
      << " per session, " << fixed(static_cast<double>(t.fullScreenShows) / minutes, 3) << " per minute; levels "
      << t.levels << "; offline periods " << t.offlinePeriods << "; most live ad objects " << t.maxLiveAds << "\n";
  // Integer division drops what is below one micro: 10 micros over 3 sessions print as 0.000003.
  // Without sessions the figure is 0.
  out << "revenue: " << money(all.paidMicros) << " USD, " << money(n ? all.paidMicros / n : 0) << " per session\n";
  if (const PlayerTotals& p = r.players; p.players > 0) {
    std::int64_t impressions = 0;
    for (auto& f : t.formats) impressions += f.impressions;
    // Player-days are the daily active players summed over the days, so dividing by them gives
    // figures per DAU: 50 USD over 1000 player-days is an ARPDAU of 0.05. The minimum of 1 keeps
    // the division defined.
    const double dau = static_cast<double>(std::max<std::int64_t>(p.playerDays, 1));
    out << "players over days: " << p.players << " players, " << p.playerDays << " player-days; ARPDAU "
        << fixed(static_cast<double>(all.paidMicros) / 1e6 / dau, 6) << " USD, impressions per DAU "
        << fixed(static_cast<double>(impressions) / dau, 2) << ", sessions per DAU "
        << fixed(static_cast<double>(n) / dau, 2) << "; retention day 1 " << pct(p.retainedDay1, p.players)
        << ", day 7 " << pct(p.retainedDay7, p.players) << "; stopped playing after ads " << p.quitAfterAds
        << ", sessions ended by an ad " << p.sessionsEndedByAds << "\n";
  }
  if (t.violations.empty()) {
    out << "invariants: all held in every session\n";
  } else {
    out << "invariants: " << t.violations.size() << " violations; replay one with --session SEED --trace\n";
    // At most 20 violations are listed. With 25 of them the 21st pass prints "5 more" and stops;
    // with exactly 20 that line does not appear. add and merge leave the list in seed order, so
    // the lowest seeds are the ones named.
    size_t shown = 0;
    for (auto& v : t.violations) {
      if (++shown > 20) {
        out << "  ... " << t.violations.size() - 20 << " more\n";
        break;
      }
      out << "  session " << v.seed << " at " << fixed(v.atSeconds, 3) << " s: " << v.what << "\n";
    }
  }
}

// One line per session per format: the provenance, the session's own
// figures, then that format's; a session is the lines with its seed.
void printCsv(const Result& r, std::ostream& out) {
  const Provenance& p = r.provenance;
  out << "version,configHash,firstSeed,runSessions,sessionModel,plant,policy,seed,minutes";
  // The heading comes from a default row sent through the same field tables as the data, so names
  // and values stay in step. Its values are ignored.
  SessionRow header;
  forRowFields(header, [&](const char* k, const std::int64_t&) { out << "," << k; });
  out << ",format";
  forSessionFormatFields(header.formats[0], [&](const char* k, const std::int64_t&) { out << ",format." << k; });
  out << "\n";
  // The part that is the same on every line is built once. sessionModel is quoted because its text
  // can hold commas, as in "players over 1..7 days, 3 sessions a day"; the other fields go in
  // bare.
  std::ostringstream lead;
  lead << p.version << "," << p.configHash << "," << p.firstSeed << "," << p.sessions << ",\"" << p.sessionModel
       << "\"," << p.plant << "," << r.policy << ",";
  // A session's own figures repeat on each of its format lines, so adding up a column such as
  // revenueMicros over the whole file counts it once per format. The columns starting with
  // "format." can be summed directly.
  for (auto& row : r.rows)
    for (int i = 0; i < kAdKeys; ++i) {
      out << lead.str() << row.seed << "," << row.minutes;
      forRowFields(row, [&](const char*, const std::int64_t& v) { out << "," << v; });
      out << "," << adKeyName(static_cast<AdKey>(i));
      forSessionFormatFields(row.formats[i], [&](const char*, const std::int64_t& v) { out << "," << v; });
      out << "\n";
    }
}

// ---- --compare -------------------------------------------------------------------------

namespace {

// A named figure worked out from one row. A plain function pointer is enough, as the lambdas in
// kMetrics capture nothing.
struct Metric {
  const char* name;
  double (*of)(const SessionRow&);  // NaN: the session does not count for it
};

double nan() { return std::numeric_limits<double>::quiet_NaN(); }

// Rates are worked out per session and then averaged, so a session weighs the same however many
// requests it had: 1 of 1 and 1 of 3 average 0.667, where pooling the requests would give 0.5. A
// session without such a request returns NaN and is left out, since a 0 would pull the mean down.
const Metric kMetrics[] = {
    {"revenue per session (USD)", [](const SessionRow& r) { return static_cast<double>(r.revenueMicros) / 1e6; }},
    {"full-screen ads per session", [](const SessionRow& r) { return static_cast<double>(r.fullScreenShows); }},
    {"skip show rate",
     [](const SessionRow& r) {
       return r.skips ? static_cast<double>(r.skipsShown) / static_cast<double>(r.skips) : nan();
     }},
    {"skip rewards paid per skip",
     [](const SessionRow& r) {
       return r.skips ? static_cast<double>(r.rewardsPaid) / static_cast<double>(r.skips) : nan();
     }},
    {"level-end show rate",
     [](const SessionRow& r) {
       return r.levelEnds ? static_cast<double>(r.levelEndsShown) / static_cast<double>(r.levelEnds) : nan();
     }},
    {"levels per session", [](const SessionRow& r) { return static_cast<double>(r.levels); }},
};

struct MeanCi {
  double mean = 0, half = 0;
  std::int64_t n = 0;
};

// Gives the mean and the half width of a 95 % confidence interval by the normal approximation:
// 1.96 times the sample standard deviation, with n - 1 in the divisor, over the root of n. For 1,
// 2 and 3 the mean is 2, the deviation 1 and the half width 1.96 / 1.732 = 1.13. With few values
// the approximation is rough.
MeanCi meanCi(const std::vector<double>& xs) {
  MeanCi m;
  for (double x : xs) m.mean += x;
  m.n = static_cast<std::int64_t>(xs.size());
  // Returned before the division, as 0 with no width. A single value gets its mean and a half
  // width of 0, which says nothing about how certain it is.
  if (m.n == 0) return m;
  m.mean /= static_cast<double>(m.n);
  double ss = 0;
  for (double x : xs) ss += (x - m.mean) * (x - m.mean);
  if (m.n > 1) m.half = 1.96 * std::sqrt(ss / static_cast<double>(m.n - 1)) / std::sqrt(static_cast<double>(m.n));
  return m;
}

std::string ci(const MeanCi& m) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(4) << m.mean << " ± " << m.half;
  return o.str();
}

}  // namespace

// The first result is the reference. Each metric prints one mean per policy, then the difference
// of each later policy from the first. The heading speaks of equal session counts and the same
// seeds for all, which the caller has to provide.
void printComparison(const std::vector<Result>& results, std::ostream& out) {
  if (results.empty()) return;
  out << "compare: " << results.front().sessions()
      << " sessions each, the same seeds; means per session with 95 % "
         "confidence intervals; differences paired by seed, against "
      << results.front().policy << "\n";
  for (auto& r : results)
    out << "  " << r.policy << ": skyreach " << r.provenance.version << ", config " << r.provenance.configHash
        << ", seeds from " << r.provenance.firstSeed << ", " << r.provenance.sessionModel << "\n";
  out << "\n";
  out << std::left << std::setw(30) << "metric";
  for (auto& r : results) out << std::setw(24) << r.policy;
  for (size_t i = 1; i < results.size(); ++i) out << std::setw(26) << (results[i].policy + " - " + results[0].policy);
  out << "\n";
  for (const Metric& metric : kMetrics) {
    out << std::left << std::setw(30) << metric.name;
    for (auto& r : results) {
      std::vector<double> xs;
      for (auto& row : r.rows)
        if (double x = metric.of(row); !std::isnan(x)) xs.push_back(x);
      out << std::setw(24) << ci(meanCi(xs));
    }
    // Differences are taken seed by seed before averaging. What a seed brings to both policies
    // alike cancels out, so a small effect can show that the separate intervals would hide.
    for (size_t i = 1; i < results.size(); ++i) {
      std::vector<double> ds;
      const auto& a = results[0].rows;
      const auto& b = results[i].rows;
      // Rows are matched by position and the seed is then compared, so a position with unequal
      // seeds adds nothing. A seed where either policy has NaN is dropped too, so the mean
      // difference need not equal the difference of the two printed means. A positive number means
      // the later policy had the higher value.
      for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
        if (a[k].seed != b[k].seed) continue;
        const double x = metric.of(b[k]), y = metric.of(a[k]);
        if (!std::isnan(x) && !std::isnan(y)) ds.push_back(x - y);
      }
      out << std::setw(26) << ci(meanCi(ds));
    }
    out << "\n";
  }
  for (auto& r : results)
    out << r.policy << ": " << r.total.violations.size() << " invariant violations, rewards lost "
        << r.total.rewardsLost << ", paid twice " << r.total.rewardsPaidTwice << "\n";
}

// ---- --report FILE.html ---------------------------------------------------------------------

namespace {

// ys runs parallel to the chart's xs, one value per fill rate. dashed changes the line and also
// makes the legend's swatch thinner.
struct Series {
  std::string name;
  std::string color;
  std::vector<double> ys;
  bool dashed = false;
};

// One line chart: x the fill rates, y the series; axes labelled.
std::string chart(const std::string& id, const std::string& title, const std::string& yLabel,
                  const std::vector<double>& xs, const std::vector<Series>& series) {
  // The right margin is wide because the legend stands there. That leaves a plot 760 - 70 - 270 =
  // 420 wide and 320 - 30 - 50 = 240 high, into which px and py map the data.
  const double w = 760, h = 320, left = 70, right = 270, top = 30, bottom = 50;
  double ymax = 0;
  for (auto& s : series)
    for (double y : s.ys) ymax = std::max(ymax, y);
  // A chart without positive values gets a scale of 1, since py divides by ymax.
  if (ymax <= 0) ymax = 1;
  // xs must be ascending, as its two ends are taken for the range. The tiny minimum width lets a
  // single fill rate be drawn, at the left edge, without dividing by zero.
  const double xmin = xs.empty() ? 0 : xs.front(), xmax = xs.empty() ? 1 : std::max(xs.back(), xmin + 1e-9);
  auto px = [&](double x) { return left + (x - xmin) / (xmax - xmin) * (w - left - right); };
  // SVG's y axis grows downwards, so the scaled value is subtracted from the base line: 0 lands at
  // 270 and ymax at 30.
  auto py = [&](double y) { return h - bottom - y / ymax * (h - top - bottom); };
  std::ostringstream o;
  o << std::fixed << std::setprecision(2);
  o << "<figure><svg id=\"" << id << "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
    << "\" viewBox=\"0 0 " << w << " " << h << "\">\n";
  o << "<title>" << htmlEscape(title) << "</title>\n";
  o << "<text x=\"" << left << "\" y=\"18\" font-size=\"15\" font-weight=\"bold\">" << htmlEscape(title) << "</text>\n";
  o << "<line x1=\"" << left << "\" y1=\"" << h - bottom << "\" x2=\"" << w - right << "\" y2=\"" << h - bottom
    << "\" stroke=\"black\"/>\n<line x1=\"" << left << "\" y1=\"" << top << "\" x2=\"" << left << "\" y2=\""
    << h - bottom << "\" stroke=\"black\"/>\n";
  // Five ticks at quarters of ymax. Scales below 10 get three decimals, larger ones none. The
  // precision is put back to 2 at once, because it would otherwise stay in force for the
  // coordinates that follow.
  for (int i = 0; i <= 4; ++i) {
    const double y = ymax * i / 4.0;
    o << "<text class=\"ytick\" x=\"" << left - 6 << "\" y=\"" << py(y) + 4
      << "\" font-size=\"11\" text-anchor=\"end\">" << std::setprecision(ymax < 10 ? 3 : 0) << y << std::setprecision(2)
      << "</text>\n";
  }
  for (double x : xs)
    o << "<text class=\"xtick\" x=\"" << px(x) << "\" y=\"" << h - bottom + 16
      << "\" font-size=\"11\" text-anchor=\"middle\">" << x << "</text>\n";
  o << "<text x=\"" << (left + w - right) / 2 << "\" y=\"" << h - 10
    << "\" font-size=\"12\" text-anchor=\"middle\">fill rate of every format</text>\n";
  o << "<text x=\"14\" y=\"" << (top + h - bottom) / 2
    << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 14 " << (top + h - bottom) / 2 << ")\">"
    << htmlEscape(yLabel) << "</text>\n";
  int row = 0;
  for (auto& s : series) {
    o << "<polyline class=\"series\" data-name=\"" << htmlEscape(s.name) << "\" fill=\"none\" stroke=\"" << s.color
      << "\" stroke-width=\"2\"" << (s.dashed ? " stroke-dasharray=\"6 4\"" : "") << " points=\"";
    // Stops at the shorter of xs and ys, so a series with too few values is drawn as far as it
    // goes.
    for (size_t i = 0; i < xs.size() && i < s.ys.size(); ++i) o << px(xs[i]) << "," << py(s.ys[i]) << " ";
    o << "\"/>\n";
    // Each circle holds a title element, which browsers show as a tooltip with the point's fill
    // rate and value.
    for (size_t i = 0; i < xs.size() && i < s.ys.size(); ++i)
      o << "<circle cx=\"" << px(xs[i]) << "\" cy=\"" << py(s.ys[i]) << "\" r=\"3\" fill=\"" << s.color << "\"><title>"
        << htmlEscape(s.name) << " at fill " << xs[i] << ": " << s.ys[i] << "</title></circle>\n";
    // Legend entries stand 18 units apart in the right margin, in the order of the series.
    o << "<rect x=\"" << w - right + 12 << "\" y=\"" << top + row * 18 << "\" width=\"12\" height=\""
      << (s.dashed ? 4 : 12) << "\" fill=\"" << s.color << "\"/><text class=\"legend\" x=\"" << w - right + 30
      << "\" y=\"" << top + row * 18 + 10 << "\" font-size=\"12\">" << htmlEscape(s.name) << "</text>\n";
    ++row;
  }
  o << "</svg></figure>\n";
  return o.str();
}

}  // namespace

// Prints the seeds as a closed range: first seed 100 with 50 sessions gives 100 to 149. The count
// is raised to at least 1 before 1 is subtracted; with first seed 0 and no sessions the unsigned
// result would otherwise wrap around to a huge number.
std::string provenanceHtml(const Provenance& p) {
  std::ostringstream o;
  o << "<p id=\"provenance\"><small>skyreach " << htmlEscape(p.version) << "; config " << htmlEscape(p.configHash)
    << "; seeds " << p.firstSeed << " to "
    << p.firstSeed + static_cast<std::uint64_t>(std::max<std::int64_t>(p.sessions, 1)) - 1 << "; "
    << htmlEscape(p.sessionModel) << (p.plant.empty() ? "" : "; planted fault " + htmlEscape(p.plant))
    << "</small></p>\n";
  return o.str();
}

// Builds one page without outside resources from a result per fill rate: three charts, a table of
// the same runs and the provenance of the first. byFill must be in ascending order of fill rate,
// because chart reads its range from the ends of the list.
std::string htmlReport(const std::vector<std::pair<double, Result>>& byFill) {
  // Indexed by request kind and also by format, so the list must be at least as long as the larger
  // of kRequestKinds and kAdKeys.
  static const char* colors[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2"};
  std::vector<double> xs;
  xs.reserve(byFill.size());
  for (auto& [fill, r] : byFill) xs.push_back(fill);
  std::vector<Series> showRate, depth, revenue;
  for (int k = 0; k < kRequestKinds; ++k) {
    const std::string kind = requestKindName(static_cast<RequestKind>(k));
    // Each kind gives two show-rate lines in one colour: solid for any ad, dashed for network ads
    // alone. With 200 requests, of which 20 showed nothing and 30 a house ad, the lines stand at
    // 90 and 75, and the gap between them is the share of the house ads.
    Series s{kind, colors[k], {}};
    Series network{kind + " (network ad)", colors[k], {}, true};  // without the house ad
    Series d{kind, colors[k], {}};
    for (auto& [fill, r] : byFill) {
      const RequestFigures& q = r.total.requests[k];
      const std::int64_t shown = q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)];
      const std::int64_t byNetwork = shown - q.shownBy[static_cast<int>(ShownBy::House)];
      // A kind without requests is drawn at 0 and not left out, so each series has one point per
      // fill rate and stays aligned with xs.
      s.ys.push_back(q.count ? 100.0 * static_cast<double>(shown) / static_cast<double>(q.count) : 0);
      network.ys.push_back(q.count ? 100.0 * static_cast<double>(byNetwork) / static_cast<double>(q.count) : 0);
      d.ys.push_back(shown ? static_cast<double>(q.depthSum) / static_cast<double>(shown) : 0);
    }
    showRate.push_back(s);
    showRate.push_back(network);
    depth.push_back(d);
  }
  for (int i = 0; i < kAdKeys; ++i) {
    Series s{adKeyName(static_cast<AdKey>(i)), colors[i], {}};
    for (auto& [fill, r] : byFill)
      s.ys.push_back(r.sessions()
                         ? static_cast<double>(r.total.formats[i].paidMicros) / 1e6 / static_cast<double>(r.sessions())
                         : 0);
    revenue.push_back(s);
  }
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Skyreach ad mediation against fill "
       "rate</title>\n<style>body{font-family:sans-serif;margin:24px;max-width:900px}table{border-collapse:collapse}"
       "td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}</style></head><body>\n";
  // The session count is read from the first run but stated for every point, so the runs are
  // expected to be of equal size. The table gives each run's own count.
  o << "<h1>Ad mediation against fill rate</h1>\n<p>Each point is one run of "
    << (byFill.empty() ? 0 : byFill.front().second.sessions())
    << " simulated sessions with every network format filling at the rate on the x axis; the plugin, the player "
       "model and the other network settings as configured.</p>\n";
  o << chart("show-rate", "Show rate of each game request (dashed: network ads only)", "% of requests with an ad shown",
             xs, showRate);
  o << chart("fallback-depth", "Fallback depth taken", "mean steps down the chain", xs, depth);
  o << chart("revenue", "Revenue per format", "USD per session", xs, revenue);
  o << "<table id=\"figures\"><tr><th>fill rate</th><th>sessions</th>";
  for (int k = 0; k < kRequestKinds; ++k)
    o << "<th>" << requestKindName(static_cast<RequestKind>(k)) << " shown %</th>";
  o << "<th>revenue per session (USD)</th><th>violations</th></tr>\n";
  // One table row per run, with the show rates of the solid lines. Where a kind had no requests,
  // pct prints "-" while the chart draws 0. Revenue is summed over the formats and divided in
  // whole micros, as in printTable.
  for (auto& [fill, r] : byFill) {
    std::int64_t micros = 0;
    for (auto& f : r.total.formats) micros += f.paidMicros;
    o << "<tr><td>" << fill << "</td><td>" << r.sessions() << "</td>";
    for (int k = 0; k < kRequestKinds; ++k) {
      const RequestFigures& q = r.total.requests[k];
      o << "<td>" << pct(q.count - q.shownBy[static_cast<int>(ShownBy::Nothing)], q.count) << "</td>";
    }
    o << "<td>" << money(r.sessions() ? micros / r.sessions() : 0) << "</td><td>" << r.total.violations.size()
      << "</td></tr>\n";
  }
  o << "</table>\n";
  if (!byFill.empty()) o << provenanceHtml(byFill.front().second.provenance);
  o << "</body></html>\n";
  return o.str();
}

}  // namespace app::sim
