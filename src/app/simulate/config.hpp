#pragma once
// The mediation simulator's parameters: how many sessions, how long, how the
// player behaves, what the ad network does per format. Read from a JSON file
// (assets/sim/defaults.json holds the shipped defaults and documents every
// key); every key is optional and keeps the default below when missing.
// A wrong type, a value out of range or an unknown key is an error naming
// the key: a simulation run on a half-read file would mislead.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adnet/simulated_network.hpp"

namespace app::sim {

// How the game integrates the ads, for --compare.
enum class Policy {
  Plugin,    // the plugin as it is: fallback chain, retries after 2 s up to the failure limit
  Baseline,  // one format (rewarded for the skip, interstitial at the level end), loaded once, no retry
  Backoff,   // the plugin's chain, retries after 2^min(6,n) s for the n-th failure in a row, no limit
};
const char* policyName(Policy policy);  // "plugin", "baseline", "backoff"
std::optional<Policy> policyFromName(std::string_view name);

struct LevelRow {
  double winRate = 0.7;  // 0..1: share of attempts won
  double seconds = 60;   // typical length of an attempt, seconds
};

struct PlayerModel {
  double menuSecondsMin = 4, menuSecondsMax = 20;   // on the main menu before a level
  double panelSecondsMin = 2, panelSecondsMax = 8;  // on a level's end panel before the next tap
  double levelSecondsScale = 1;                     // × the row's seconds, × uniform 0.5..1.5
  double skipRate = 0.5;                            // a lost level: taps the rewarded skip
  double retryRate = 0.8;                           // lost, not skipped: retries (else the menu)
  double menuAfterWinRate = 0.1;                    // won: back to the menu (else the next level)
  double pausesPerMinute = 0.3;                     // while in a level
  double pauseSecondsMin = 3, pauseSecondsMax = 15;
  double appSwitchesPerMinute = 0.2;  // to another app and back (app-open ads)
  double backgroundSecondsMin = 5, backgroundSecondsMax = 60;
  double rewardedWatchRate = 0.9;                           // watches a rewarded ad until its reward
  double rewardedSecondsMin = 15, rewardedSecondsMax = 30;  // when the reward comes
  double closeSecondsMin = 3, closeSecondsMax = 8;  // closes a full-screen ad this long after it (or its reward)
  double houseCloseSecondsMin = 0.5, houseCloseSecondsMax = 3;  // taps a house ad's close once it can
  double reactionSecondsMin = 0.5, reactionSecondsMax = 2;      // back to the game after an ad
  double bannerClickRate = 0.01;                                // per banner impression
  double cardTapRate = 0.05;  // per main-menu visit: taps a cross-promotion card (off to the store and back)
  // Taps the rewarded skip once at the very start, as soon as every
  // full-screen format has answered its first load (before any retry): the
  // chain then meets each format loaded with its fill rate (theory checks).
  bool skipAtStart = false;
};

struct OfflineModel {
  double periodsPerHour = 2;  // the device loses the internet this often (Poisson)
  double secondsMin = 10, secondsMax = 90;
};

// Faults of the network's full-screen ads, 0..1 per ad shown.
struct SessionFaults {
  double rewardAfterCloseRate = 0;  // the reward arrives after the close
  double duplicateCloseRate = 0;    // the close is delivered twice
};

// Players over days (optional): each of the run's units is a player who
// plays daysMin..daysMax days in a row (uniform), each day a number of
// sessions (Poisson with mean sessionsPerDay, at least one) of
// sessionMinutesMin..Max minutes. With churn, each full-screen ad shown may
// end the session there (sessionEndPerAd) or, at the session's end, make the
// player stop playing for good (quitPerAd per ad of that session). Off: 0.
struct DaysModel {
  bool on = false;
  int daysMin = 1, daysMax = 14;
  double sessionsPerDay = 2;
  double sessionMinutesMin = 3, sessionMinutesMax = 15;
  double sessionEndPerAd = 0, quitPerAd = 0;
};

struct SimConfig {
  int sessions = 1000;
  double sessionMinutes = 10;
  std::uint64_t seed = 1;  // sessions are seed, seed+1, ...; each is replayable alone
  Policy policy = Policy::Plugin;
  PlayerModel player;
  OfflineModel offline;
  SessionFaults faults;
  std::array<platform::ads::FormatProfile, platform::ads::kAdFormatCount> network{};  // by AdFormat
  std::int64_t initLatencyMs = 300;
  std::vector<LevelRow> levels = std::vector<LevelRow>(30);  // levels 1..N; after the last, the last again
  // The plugin's own settings: keys of assets/ads/ad_config.json laid over the
  // shipped file (a JSON object as text; empty: the shipped file as it is).
  std::string plugin;
  DaysModel days;  // when on, "sessions" counts players
};

// Errors: none returned, `why` names the key and what is wrong.
std::optional<SimConfig> parseSimConfig(std::string_view json, std::string* why);
std::optional<SimConfig> loadSimConfig(const std::filesystem::path& file, std::string* why);
std::filesystem::path defaultSimConfigPath();  // <assets>/sim/defaults.json

// Every parameter as JSON (keys sorted, no comments): what a run used, and
// what parseSimConfig reads back to the same config.
std::string configJson(const SimConfig& config);
// 16 hex digits over configJson without "sessions" and "seed": the same for
// every shard of one run, different for any other parameter.
std::string configHash(const SimConfig& config);

}  // namespace app::sim
