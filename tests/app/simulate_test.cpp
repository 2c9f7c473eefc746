// The mediation simulator: sessions through the real ad root on the
// simulated network. Its checks must catch planted faults, its shortcuts
// (skipping idle frames, several processes, shards) must not change a single
// figure, and its show rate must match the probability theory predicts.
// Index: the config and its record; planted faults and the sessions that once
// broke an invariant; the shortcuts (idle frames, the network inline, jobs,
// shards); the dashboard's sums; players over days; theory; the HTML report;
// the command line (exit status, merge's refusals, provenance, CSV, A/B).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/console.hpp"
#include "app/simulate/ab.hpp"
#include "app/simulate/command.hpp"
#include "app/simulate/config.hpp"
#include "app/simulate/report.hpp"
#include "app/simulate/session.hpp"

namespace app::sim {
namespace {

SimConfig shipped() {
  std::string why;
  auto c = loadSimConfig(defaultSimConfigPath(), &why);
  EXPECT_TRUE(c) << why;
  return c ? *c : SimConfig{};
}

// A result with the frames it took left out: the one figure jumping changes.
std::string figuresOf(Result r) {
  r.total.framesRun = 0;
  return toJson(r);
}

TEST(SimulateAdsConfig, ShippedDefaultsParseAndBadKeysAreNamed) {
  SimConfig c = shipped();
  EXPECT_EQ(c.sessions, 1000);
  EXPECT_EQ(c.levels.size(), 30u);
  EXPECT_DOUBLE_EQ(c.network[static_cast<int>(platform::ads::AdFormat::Rewarded)].fillRate, 0.7);
  EXPECT_DOUBLE_EQ(c.network[static_cast<int>(platform::ads::AdFormat::Banner)].latencySigma, 0.6);  // from "every"

  // What a run records of its config reads back to the same config; the hash
  // ignores the seeds only.
  std::string why;
  const auto again = parseSimConfig(configJson(c), &why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(configJson(*again), configJson(c));
  SimConfig other = c;
  other.seed = 77;
  other.sessions = 5;
  EXPECT_EQ(configHash(other), configHash(c));
  other.player.skipRate = 0.51;
  EXPECT_NE(configHash(other), configHash(c));

  struct Bad {
    const char* json;
    const char* named;
  };
  const Bad cases[] = {
      {R"({"sessions": "many"})", "\"sessions\""},
      {R"({"player": {"skipRate": 1.5}})", "\"player.skipRate\""},
      {R"({"network": {"rewarded": {"fillRate": -0.1}}})", "\"network.rewarded.fillRate\""},
      {R"({"network": {"video": {}}})", "network.video"},
      {R"({"network": {"banner": {"latencyMinMs": 900, "latencyMaxMs": 100}}})", "network.banner latency"},
      {R"({"sesions": 3})", "unknown key \"sesions\""},
      {R"({"policy": "greedy"})", "\"policy\""},
      {R"({"levels": []})", "\"levels\""},
      {R"({"sessions": 3)", "not valid JSON"},
  };
  for (const Bad& b : cases) {
    std::string why;
    EXPECT_FALSE(parseSimConfig(b.json, &why)) << b.json;
    EXPECT_NE(why.find(b.named), std::string::npos) << b.json << " -> " << why;
  }
}

// Every lost level is skipped through a rewarded ad that always fills and is
// always watched: plenty of rewards to pay.
SimConfig rewardHeavy() {
  SimConfig c = shipped();
  c.sessionMinutes = 3;
  c.player.skipRate = 1;
  c.player.rewardedWatchRate = 1;
  for (auto& row : c.levels) {
    row.winRate = 0;
    row.seconds = 20;
  }
  c.network[static_cast<int>(platform::ads::AdFormat::Rewarded)].fillRate = 1;
  return c;
}

TEST(SimulateAds, PlantedRewardFaultsFailTheirSessionsByTheirSeeds) {
  struct Case {
    Plant plant;
    const char* message;
    double watchRate;  // the rest close the rewarded ad early: unearned
  };
  for (const Case& k :
       {Case{Plant::DoublePay, "reward paid 2 times", 1}, Case{Plant::LostReward, "reward earned and never paid", 1},
        Case{Plant::PaidUnearned, "rewards paid", 0.5}}) {
    SCOPED_TRACE(k.message);
    SimConfig c = rewardHeavy();
    c.player.rewardedWatchRate = k.watchRate;
    SessionOptions planted;
    planted.plant = k.plant;
    const Result r = runSessions(c, 0, 4, 1, planted);
    ASSERT_FALSE(r.total.violations.empty()) << k.message;
    for (const Violation& v : r.total.violations) {
      EXPECT_NE(v.what.find(k.message), std::string::npos) << v.what;
      EXPECT_GE(v.seed, c.seed);
      EXPECT_LT(v.seed, c.seed + 4);
    }
    if (k.plant == Plant::PaidUnearned)  // one violation per session, naming the unearned skips
      EXPECT_GT(r.total.rewardsPaid, r.total.rewardsEarned);
    else
      EXPECT_EQ(k.plant == Plant::DoublePay ? r.total.rewardsPaidTwice : r.total.rewardsLost,
                static_cast<std::int64_t>(r.total.violations.size()));

    // The named session replays alone, with a trace that shows the violation.
    const std::uint64_t seed = r.total.violations.front().seed;
    std::ostringstream trace;
    SessionOptions replay = planted;
    replay.trace = &trace;
    const SessionFigures alone = runSession(c, seed, replay);
    ASSERT_FALSE(alone.violations.empty());
    EXPECT_EQ(alone.violations.front().what, r.total.violations.front().what);
    EXPECT_NE(trace.str().find("VIOLATION " + alone.violations.front().what), std::string::npos);
    EXPECT_NE(trace.str().find("ZELK PLUGIN REWARDED AD SHOW CALL"), std::string::npos);  // the plugin's own log

    // Without the plant the same sessions keep every invariant.
    const Result clean = runSessions(c, 0, 4, 1, SessionOptions{});
    EXPECT_TRUE(clean.total.violations.empty()) << clean.total.violations.front().what;
    EXPECT_GT(clean.total.rewardsPaid, 0);
  }
}

// Sessions that once broke an invariant, each with the config that found it:
// an app-open ad paying after a failed re-request emptied its slot (its
// revenue was dropped), a house ad put up over an app-open ad on return, and
// a skip paid by a static ad that came up 31 s after the request (taken for
// unearned). Each keeps every invariant, earns what it pays and accounts all
// that the network paid.
TEST(SimulateAds, SessionsThatOnceBrokeAnInvariantHoldThemAll) {
  struct Case {
    const char* config;
    std::uint64_t seed;
  };
  for (const Case& k : {Case{"app-switches.json", 89}, Case{"app-switches.json", 174},
                        Case{"house-over-app-open.json", 512417}, Case{"paid-not-earned.json", 557000}}) {
    SCOPED_TRACE(std::string(k.config) + " session " + std::to_string(k.seed));
    std::string why;
    const auto c = loadSimConfig(std::string(SIM_CASES_DIR) + "/" + k.config, &why);
    ASSERT_TRUE(c) << why;
    const SessionFigures s = runSession(*c, k.seed, SessionOptions{});
    EXPECT_TRUE(s.violations.empty()) << s.violations.front().what;
    EXPECT_EQ(s.rewardsEarned, s.rewardsPaid);
    for (const FormatFigures& f : s.formats) EXPECT_EQ(f.paidMicros, f.accountedMicros);
  }
}

// Sessions of the shipped defaults in which a player left the game and came
// back to an app-open ad over one of ours: an interstitial or static ad
// waiting its second in the adapter, or a house ad.
TEST(SimulateAds, ComingBackDuringAWaitingInterstitialOrAHouseAdPutsNoAdOverAnother) {
  const SimConfig c = shipped();
  for (const std::uint64_t seed : {53u, 977u, 416u}) {
    SCOPED_TRACE(seed);
    const SessionFigures s = runSession(c, seed, SessionOptions{});
    EXPECT_TRUE(s.violations.empty()) << s.violations.front().what;
  }
}

// Offline periods and network faults on, so that the rare paths are crossed too.
SimConfig eventful() {
  SimConfig c = shipped();
  c.sessionMinutes = 4;
  c.offline.periodsPerHour = 30;
  c.faults.rewardAfterCloseRate = 0.2;
  c.faults.duplicateCloseRate = 0.2;
  for (auto& f : c.network) {
    f.neverAnswerRate = 0.03;
    f.duplicateCallbackRate = 0.1;
  }
  return c;
}

TEST(SimulateAds, SkippingIdleFramesGivesTheSameFiguresAsFrameByFrame) {
  const SimConfig c = eventful();
  SessionOptions everyFrame;
  everyFrame.frameByFrame = true;
  const Result jumped = runSessions(c, 0, 16, 1, SessionOptions{});
  const Result framed = runSessions(c, 0, 16, 2, everyFrame);
  EXPECT_EQ(figuresOf(jumped), figuresOf(framed));
  EXPECT_LT(jumped.total.framesRun * 4, framed.total.framesRun);  // and it does skip
  EXPECT_GT(jumped.total.offlinePeriods, 0);
}

// The network's work run inline on the session's thread gives every figure
// of the network on its own thread (whose callbacks really come from
// another thread), frame for frame.
TEST(SimulateAds, TheNetworkInlineGivesTheSameFiguresAsOnItsOwnThread) {
  const SimConfig c = eventful();
  SessionOptions threaded;
  threaded.networkThread = true;
  const Result inlined = runSessions(c, 0, 12, 1, SessionOptions{});
  const Result own = runSessions(c, 0, 12, 1, threaded);
  EXPECT_EQ(toJson(inlined), toJson(own));
  EXPECT_GT(inlined.total.fullScreenShows, 0);
}

// The dashboard's figures add up: every game request was shown or has one
// reason for nothing; impressions and revenue by placement are the formats'.
TEST(SimulateAds, EveryRequestShownOrWithOneReasonAndPlacementsAddUpToFormats) {
  SimConfig c = eventful();
  c.player.appSwitchesPerMinute = 2;
  const Result r = runSessions(c, 0, 12, 1, SessionOptions{});
  const SessionFigures& t = r.total;
  std::int64_t placedMicros = 0, fullScreenMicros = 0;
  for (int k = 0; k < kRequestKinds; ++k) {
    const RequestFigures& q = t.requests[k];
    std::int64_t why = 0;
    for (auto n : q.nothingWhy) why += n;
    EXPECT_EQ(why, q.shownBy[static_cast<int>(ShownBy::Nothing)]) << requestKindName(static_cast<RequestKind>(k));
    placedMicros += q.paidMicros;
  }
  const auto& appOpen = t.requests[static_cast<int>(RequestKind::AppOpen)];
  EXPECT_GT(appOpen.nothingWhy[static_cast<int>(Nothing::SkipFlag)], 0);
  EXPECT_GT(
      appOpen.nothingWhy[static_cast<int>(Nothing::NotLoaded)] + appOpen.nothingWhy[static_cast<int>(Nothing::Offline)],
      0);
  for (AdKey k : {AdKey::Static, AdKey::Interstitial, AdKey::Rewarded, AdKey::RewardedInterstitial, AdKey::AppOpen}) {
    const FormatFigures& f = t.formats[static_cast<int>(k)];
    fullScreenMicros += f.paidMicros;
    EXPECT_EQ(f.loadMs.count(), f.fills + f.noFills) << adKeyName(k);  // every answered load timed
  }
  EXPECT_LE(placedMicros, fullScreenMicros);  // what no request claims: shows answering none
  EXPECT_GT(placedMicros, fullScreenMicros * 9 / 10);
  const std::int64_t bannerImpressions =
      t.formats[static_cast<int>(AdKey::Banner)].impressions + t.formats[static_cast<int>(AdKey::Native)].impressions;
  std::int64_t placed = 0;
  for (const PlacementFigures& p : t.placements) placed += p.impressions;
  EXPECT_GT(placed, 0);
  EXPECT_LE(placed, bannerImpressions);
  EXPECT_GT(t.placements[static_cast<int>(BannerPlacement::Menus)].shown, 0);
}

// Players over days: the days played make the retention; churn trades
// revenue against it; the result does not depend on the jobs.
TEST(SimulateAds, PlayersOverDaysGiveRetentionAndChurnCostsIt) {
  SimConfig c = shipped();
  c.days.on = true;
  c.days.daysMin = 1;
  c.days.daysMax = 10;
  c.days.sessionMinutesMin = 2;
  c.days.sessionMinutesMax = 4;
  const Result one = runSessions(c, 0, 8, 1, SessionOptions{});
  std::string error;
  const Result two = runSessions(c, 0, 8, 2, SessionOptions{}, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(toJson(one), toJson(two));
  const PlayerTotals& p = one.players;
  EXPECT_EQ(p.players, 8);
  EXPECT_GE(p.playerDays, 8);
  EXPECT_LE(p.playerDays, 80);
  EXPECT_GE(one.sessions(), p.playerDays);  // at least one session a day
  EXPECT_GE(p.retainedDay1, p.retainedDay7);
  EXPECT_TRUE(one.total.violations.empty()) << one.total.violations.front().what;

  SimConfig churn = c;
  churn.days.sessionEndPerAd = 0.3;
  churn.days.quitPerAd = 0.2;
  const Result churned = runSessions(churn, 0, 8, 1, SessionOptions{});
  EXPECT_LT(churned.players.playerDays, p.playerDays);
  EXPECT_GT(churned.players.quitAfterAds, 0);
  EXPECT_GT(churned.players.sessionsEndedByAds, 0);
  EXPECT_TRUE(churned.total.violations.empty()) << churned.total.violations.front().what;
}

TEST(SimulateAds, TheResultDoesNotDependOnJobsOrShards) {
  const SimConfig c = eventful();
  const Result one = runSessions(c, 0, 9, 1, SessionOptions{});
  std::string error;
  const Result three = runSessions(c, 0, 9, 3, SessionOptions{}, &error);  // three threads, an engine each
  EXPECT_EQ(error, "");
  EXPECT_EQ(toJson(one), toJson(three));
  const Result forked = runSessions(c, 0, 9, 3, SessionOptions{}, &error, JobMode::Processes);
  EXPECT_EQ(error, "");
  EXPECT_EQ(toJson(one), toJson(forked));

  // Two shards written out, read back and merged: the single run again.
  std::string why;
  auto first = resultFromJson(toJson(runSessions(c, 0, 4, 1, SessionOptions{})), &why);
  auto second = resultFromJson(toJson(runSessions(c, 4, 9, 2, SessionOptions{})), &why);
  ASSERT_TRUE(first && second) << why;
  second->merge(*first);  // in either order
  EXPECT_EQ(toJson(*second), toJson(one));
  EXPECT_EQ(one.sessions(), 9);

  EXPECT_FALSE(resultFromJson(R"({"policy": "plugin"})", &why));
  EXPECT_NE(why.find("not a simulation result"), std::string::npos);
}

// With zero latency and one load per format, the chain rewarded -> rewarded
// interstitial -> interstitial -> static finds some network ad with
// probability 1 - prod(1 - f_i); the static format's house ad takes the rest.
TEST(SimulateAds, ShowRateAtZeroLatencyMatchesTheTheory) {
  using platform::ads::AdFormat;
  SimConfig c = shipped();
  c.sessionMinutes = 0.1;
  c.initLatencyMs = 0;
  c.player.skipAtStart = true;
  c.player.skipRate = 0;
  c.player.appSwitchesPerMinute = 0;
  c.offline.periodsPerHour = 0;
  for (auto& f : c.network) {
    f.latencyMinMs = f.latencyMaxMs = 0;
    f.latencySigma = 0;
    f.showFailureRate = 0;
  }
  const double fr = 0.3, fri = 0.2, fi = 0.25;  // the static unit is an interstitial of its own
  c.network[static_cast<int>(AdFormat::Rewarded)].fillRate = fr;
  c.network[static_cast<int>(AdFormat::RewardedInterstitial)].fillRate = fri;
  c.network[static_cast<int>(AdFormat::Interstitial)].fillRate = fi;
  const int n = 1200;
  const Result r = runSessions(c, 0, n, 2, SessionOptions{});
  const RequestFigures& skip = r.total.requests[static_cast<int>(RequestKind::Skip)];
  ASSERT_EQ(skip.count, n);
  auto by = [&](ShownBy b) { return skip.shownBy[static_cast<int>(b)]; };
  const std::int64_t network =
      by(ShownBy::Rewarded) + by(ShownBy::RewardedInterstitial) + by(ShownBy::Interstitial) + by(ShownBy::Static);
  const double expected = 1 - (1 - fr) * (1 - fri) * (1 - fi) * (1 - fi);
  const double observed = static_cast<double>(network) / n;
  const double halfWidth = 2.58 * std::sqrt(expected * (1 - expected) / n);  // 99 %
  EXPECT_NEAR(observed, expected, halfWidth);
  EXPECT_NEAR(static_cast<double>(by(ShownBy::Rewarded)) / n, fr, 2.58 * std::sqrt(fr * (1 - fr) / n));
  EXPECT_EQ(by(ShownBy::House), n - network);
  EXPECT_EQ(by(ShownBy::Nothing), 0);
  EXPECT_TRUE(r.total.violations.empty()) << r.total.violations.front().what;
}

TEST(SimulateAds, HtmlReportShowsItsChartsInHeadlessChromium) {
  const char* browsers[] = {"/usr/bin/chromium", "/usr/bin/chromium-browser"};
  std::string browser;
  for (const char* b : browsers)
    if (std::filesystem::exists(b)) browser = b;
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/deps.sh installs it)";

  SimConfig c = shipped();
  c.sessionMinutes = 2;
  std::vector<std::pair<double, Result>> byFill;
  for (double fill : {0.2, 0.6, 1.0}) {
    for (auto& f : c.network) f.fillRate = fill;
    byFill.emplace_back(fill, runSessions(c, 0, 3, 1, SessionOptions{}));
  }
  const std::string html = htmlReport(byFill);
  EXPECT_EQ(html.find("<script"), std::string::npos);  // self-contained, nothing to fetch or run

  char dir[] = "/tmp/skyreach-sim-html-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path page = std::filesystem::path(dir) / "report.html";
  const std::filesystem::path dom = std::filesystem::path(dir) / "dom.html";
  std::ofstream(page) << html;
  const std::string command = browser + " --headless --no-sandbox --disable-gpu --user-data-dir=" + dir +
                              "/profile --dump-dom file://" + page.string() + " > " + dom.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dom);
  std::stringstream shown;
  shown << in.rdbuf();
  const std::string text = shown.str();
  std::filesystem::remove_all(dir);

  // What the browser built from the page: three charts, a line per series with one point per fill rate.
  auto count = [&](const std::string& pattern) {
    std::regex re(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
  };
  EXPECT_EQ(count("<svg id=\"(show-rate|fallback-depth|revenue)\""), 3);
  EXPECT_EQ(count("<polyline class=\"series\""), kRequestKinds * 3 + kAdKeys);  // show rate: any ad and network ads
  EXPECT_NE(text.find("Show rate of each game request"), std::string::npos);
  EXPECT_NE(text.find("data-name=\"REWARDED_INTERSTITIAL\""), std::string::npos);
  EXPECT_EQ(count("<td>(0\\.2|0\\.6|1)</td>"), 3);  // one table row per fill rate
  std::smatch points;
  const std::string line = text.substr(text.find("data-name=\"rewarded skip\""));
  ASSERT_TRUE(std::regex_search(line, points, std::regex("points=\"([^\"]*)\"")));
  const std::string xy = points[1].str();
  EXPECT_EQ(std::count(xy.begin(), xy.end(), ','), 3);
}

}  // namespace
}  // namespace app::sim

namespace app::sim {
namespace {

// The command line: its exit status says whether every invariant held, and
// bad input (options, a file that is no result, a session in two files) is
// refused with status 2 and nothing written.
class SimulateAdsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skyreach-sim-cmd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int run(std::vector<std::string> args) {
    CLI::App cli;
    auto command = addSimulateAdsCommand(cli);
    args.insert(args.begin(), "skyreach");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    try {
      cli.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError&) {
      return 2;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = command().value_or(-1);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return rc;
  }
  std::string file(const std::string& name) { return (std::filesystem::path(dir) / name).string(); }

  std::string dir, out, err;
};

TEST_F(SimulateAdsCommand, ExitStatusShardsAndMerge) {
  const std::vector<std::string> small = {"simulate-ads", "--sessions", "4", "--minutes", "2"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = small;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  EXPECT_EQ(run(with({"--shard", "1/2", "--out", file("a.json")})), 0) << err;
  EXPECT_EQ(run(with({"--shard", "2/2", "--out", file("b.json")})), 0) << err;
  EXPECT_EQ(run(with({"--json"})), 0) << err;
  const std::string whole = out;
  EXPECT_EQ(run({"simulate-ads", "merge", file("a.json"), file("b.json"), "--json"}), 0) << err;
  EXPECT_EQ(out, whole);

  EXPECT_EQ(run({"simulate-ads", "merge", file("a.json"), file("a.json")}), 2);
  EXPECT_NE(err.find("is in more than one file"), std::string::npos) << err;

  // Parts that do not belong together are refused, naming what differs.
  const struct {
    std::vector<std::string> args;
    const char* field;
  } strangers[] = {
      {{"simulate-ads", "--sessions", "4", "--minutes", "3", "--shard", "2/2"}, "\"sessionModel\" differs"},
      {{"simulate-ads", "--sessions", "6", "--minutes", "2", "--shard", "2/2"}, "\"sessions\" differs"},
      {{"simulate-ads", "--sessions", "4", "--minutes", "2", "--seed", "9", "--shard", "2/2"}, "\"firstSeed\" differs"},
      {{"simulate-ads", "--sessions", "4", "--minutes", "2", "--plant", "double-pay", "--shard", "2/2"},
       "\"plant\" differs"},
      {{"simulate-ads", "--sessions", "4", "--minutes", "2", "--shard", "2/2", "--config", file("other.json")},
       "\"configHash\" differs"},
  };
  std::ofstream(file("other.json")) << R"({"player": {"skipRate": 0.25}})";
  for (const auto& s : strangers) {
    std::vector<std::string> args = s.args;
    args.insert(args.end(), {"--out", file("c.json")});
    EXPECT_NE(run(args), 2) << err;
    EXPECT_EQ(run({"simulate-ads", "merge", file("a.json"), file("c.json")}), 2) << s.field;
    EXPECT_NE(err.find(s.field), std::string::npos) << err;
  }

  // Every result says where it comes from; the CSV has a line per session per format.
  EXPECT_EQ(run(with({"--json", "--csv", file("s.csv")})), 0) << err;
  EXPECT_NE(out.find(R"("provenance":{"configHash":")"), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find(R"("seeds":{"first":1,"sessions":4})"), std::string::npos);
  EXPECT_NE(out.find(R"("sessionModel":"independent sessions of 2 min")"), std::string::npos);
  std::ifstream csv(file("s.csv"));
  std::string header, line;
  std::getline(csv, header);
  EXPECT_EQ(header.rfind("version,configHash,firstSeed,runSessions,sessionModel,plant,policy,seed,", 0), 0u) << header;
  int lines = 0, banners = 0;
  while (std::getline(csv, line)) {
    ++lines;
    banners += line.find(",BANNER,") != std::string::npos;
  }
  EXPECT_EQ(lines, 4 * 7);
  EXPECT_EQ(banners, 4);
  std::ofstream(file("junk.json")) << "{\"sessions\": 1}";
  EXPECT_EQ(run({"simulate-ads", "merge", file("a.json"), file("junk.json")}), 2);
  EXPECT_NE(err.find("not a simulation result"), std::string::npos) << err;

  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  const Bad bad[] = {
      {with({"--shard", "3/2"}), "--shard takes K/N"},
      {with({"--policy", "greedy"}), "--policy takes"},
      {with({"--trace"}), "--trace goes with --session"},
      {with({"--plant", "everything"}), "--plant takes"},
      {with({"--report", file("r.html"), "--fill-sweep", "0.9:0.1:0.1"}), "--fill-sweep takes"},
      {{"simulate-ads", "--config", file("missing.json")}, "cannot be read"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(run(b.args), 2) << b.says;
    EXPECT_NE(err.find(b.says), std::string::npos) << err;
  }
  EXPECT_FALSE(std::filesystem::exists(file("r.html")));

  // A planted fault fails the run, naming the sessions.
  std::ofstream(file("skips.json")) << R"({"sessionMinutes": 3, "player": {"skipRate": 1, "rewardedWatchRate": 1},
      "network": {"rewarded": {"fillRate": 1}}, "levels": [{"winRate": 0, "seconds": 20}]})";
  EXPECT_EQ(run({"simulate-ads", "--config", file("skips.json"), "--sessions", "3", "--plant", "double-pay"}), 1);
  EXPECT_NE(out.find("reward paid 2 times"), std::string::npos) << out;
  EXPECT_NE(out.find("replay one with --session SEED --trace"), std::string::npos);
}

// -v, -q and --log-file as the game takes them, standing after the command's name or
// (sharing the main command's switches) before it. The results never change; -q leaves
// stderr empty, -v shows the log's info lines, the file takes every line.
TEST_F(SimulateAdsCommand, TakesTheConsoleSwitchesOfTheGame) {
  const std::vector<std::string> small = {"simulate-ads", "--sessions", "3", "--minutes", "1", "--json"};
  ASSERT_EQ(run(small), 0) << err;
  const std::string results = out;
  const std::string logFile = file("sim.log");
  const struct {
    std::vector<std::string> args;
    bool costLine, infoLines;
  } cases[] = {
      {{"-q"}, false, false},
      {{"--quiet", "--log-file", logFile}, false, false},
      {{"-v"}, true, true},
      {{"--log-file", logFile}, true, false},
      {{}, true, false},  // last: the console as the other tests expect it
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = small;
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::filesystem::remove(logFile);
    ASSERT_EQ(run(args), 0) << err;
    SCOPED_TRACE(c.args.empty() ? "no switch" : c.args.front());
    EXPECT_EQ(out, results);
    EXPECT_EQ(err.find("simulate-ads: 3 sessions in ") != std::string::npos, c.costLine) << err;
    EXPECT_EQ(err.find("[info] ") != std::string::npos, c.infoLines) << err;
    if (c.costLine && !c.infoLines) {
      EXPECT_EQ(err.find('['), std::string::npos) << "no log line by default: " << err;
    }
    if (std::find(c.args.begin(), c.args.end(), "--log-file") != c.args.end()) {
      std::ifstream in(logFile);
      std::stringstream log;
      log << in.rdbuf();
      EXPECT_NE(log.str().find("[info] Initialization complete."), std::string::npos) << log.str();
    }
  }
  EXPECT_EQ(run({"simulate-ads", "--sessions", "2", "--log-file", file("no/such/folder/x.log")}), 2);
  EXPECT_NE(err.find("cannot open the log file " + file("no/such/folder/x.log")), std::string::npos) << err;
  EXPECT_EQ(run({"simulate-ads", "-v", "-q"}), 2) << "parse error";

  // Before the name, the main command's switches count for the simulator.
  CLI::App cli;
  ConsoleOptions mainSwitches;
  addConsoleOptions(cli, mainSwitches);
  auto command = addSimulateAdsCommand(cli, &mainSwitches);
  std::vector<std::string> line = {"skyreach", "-q", "simulate-ads", "--sessions", "3", "--minutes", "1", "--json"};
  std::vector<char*> argv;
  for (auto& a : line) argv.push_back(a.data());
  cli.parse(static_cast<int>(argv.size()), argv.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(command().value_or(-1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), results);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "-q before the name";
  ASSERT_EQ(run(small), 0) << "the console back to its default";
}

// A/B: two configs over the same seeds. A config against itself differs by
// exactly nothing; a config without app-open ads shows none, a clear change.
TEST_F(SimulateAdsCommand, AbPairsTwoConfigsBySeed) {
  auto shippedText = [] {
    std::ifstream in(defaultSimConfigPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::ofstream(file("a.json")) << shippedText();
  nlohmann::json b = nlohmann::json::parse(shippedText(), nullptr, true, true);
  b["plugin"] = {{"canShowAdOnApplicationPause", false}};
  b["player"]["appSwitchesPerMinute"] = 2;
  nlohmann::json a = nlohmann::json::parse(shippedText(), nullptr, true, true);
  a["player"]["appSwitchesPerMinute"] = 2;
  std::ofstream(file("a.json")) << a.dump();
  std::ofstream(file("b.json")) << b.dump();
  EXPECT_EQ(run({"simulate-ads", "--ab", file("a.json"), file("b.json"), "--sessions", "6", "--minutes", "4",
                 "--report", file("ab.html")}),
            0)
      << err;
  EXPECT_NE(out.find("paired by seed"), std::string::npos) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(APP_OPEN shows\s+(\S+) ± \S+\s+(\S+) ± \S+\s+(\S+) ± \S+)")))
      << out;
  EXPECT_GT(std::stod(m[1]), 0);
  EXPECT_EQ(std::stod(m[2]), 0);
  std::ifstream html(file("ab.html"));
  std::stringstream page;
  page << html.rdbuf();
  EXPECT_NE(page.str().find("id=\"ab-chart\""), std::string::npos);
  EXPECT_NE(page.str().find("id=\"provenance\""), std::string::npos);

  SimConfig c = shipped();
  c.sessionMinutes = 3;
  const Result r = runSessions(c, 0, 5, 1, SessionOptions{});
  for (const AbFigure& f : abFigures(r, r)) {
    EXPECT_EQ(f.difference.mean, 0) << f.name;
    EXPECT_EQ(f.difference.half, 0) << f.name;
  }
}

}  // namespace
}  // namespace app::sim
