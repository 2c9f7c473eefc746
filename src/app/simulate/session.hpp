#pragma once
// One simulated player session: the real ad plugin (facade, format
// controllers, adapter, house ads, ad analytics, the scene ad triggers)
// built by buildAdRoot on a fresh engine with a manual clock, the simulated
// ad network (inline, or on its own thread), and a player model that goes through the
// game's screens as the scenes do (start-up, menu banner, levels won and
// lost, the level-end interstitial, the rewarded skip after a loss, pauses,
// app switches, offline periods) and watches or closes the ads.
//
// Time: frames of 1/64 s (exact in binary, so a jump of k frames adds up to
// the same clock as k single frames). By default the session skips frames in
// which nothing can happen: it asks the engine, the network thread and the
// player model for their next due moment and steps straight to it (the frame
// after any frame in which something ran is always run too). frameByFrame
// runs every frame; both give the same figures.
//
// Everything is checked as it happens; violations name what broke and when:
//   - a reward paid twice, or earned and never paid (lost); more rewards paid
//     in a session than earned;
//   - a full-screen ad (network or house) shown while another is on screen;
//   - network-paid revenue per format not equal, to the micro, to what the
//     plugin accounted (its "paid_ad_impressions_new" events plus the stored
//     "tROAS" totals);
//   - an ad object raising an event after it was destroyed;
//   - live ad objects growing (more than the adapter's slots can hold), or
//     ad objects dropped without destroy.
// Main thread; one session per process at a time (the plugin has singletons).
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/simulate/config.hpp"

namespace app::sim {

// The formats as the plugin's revenue keys name them.
enum class AdKey { Banner, Native, Static, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr int kAdKeys = 7;
const char* adKeyName(
    AdKey key);  // "BANNER", "NATIVE", "STATIC", "INTERSTITIAL", "REWARDED", "REWARDED_INTERSTITIAL", "APP_OPEN"

// The game's requests for a full-screen ad, and what answered them.
enum class RequestKind { Skip, LevelEnd, AppOpen };
inline constexpr int kRequestKinds = 3;
const char* requestKindName(RequestKind kind);  // "rewarded skip", "level-end interstitial", "app-open return"
enum class ShownBy { Rewarded, RewardedInterstitial, Interstitial, Static, AppOpen, House, Nothing };
inline constexpr int kShownBy = 7;
const char* shownByName(ShownBy by);  // "rewarded", ..., "house ad", "nothing"
// Why a game request showed nothing (each such request has one reason).
enum class Nothing { NotLoaded, ShowFailed, SkipFlag, OneAtATime, Offline, TimedOut };
inline constexpr int kNothingReasons = 6;
const char* nothingName(
    Nothing why);  // "not loaded", "show failed", "skip flag", "one-at-a-time gate", "offline", "timed out"
// The banner placements: the screens that show banners.
enum class BannerPlacement { Menus, Pause };
inline constexpr int kBannerPlacements = 2;
const char* bannerPlacementName(BannerPlacement p);  // "menus", "pause banners"

// Milliseconds in 10 ms buckets (mergeable; percentiles to 10 ms).
struct Histogram {
  std::map<std::int64_t, std::int64_t> buckets;  // bucket (ms / 10) -> count
  void add(std::int64_t ms) { ++buckets[ms / 10]; }
  void merge(const Histogram& o) {
    for (auto& [b, n] : o.buckets) buckets[b] += n;
  }
  std::int64_t count() const;
  double percentileMs(double p) const;  // p in 0..1; the bucket's lower edge; -1 when empty
};

struct FormatFigures {
  std::int64_t requests = 0;         // loads asked of the network
  std::int64_t fills = 0;            // loads answered with an ad
  std::int64_t noFills = 0;          // loads answered with an error (no fill, offline)
  std::int64_t shows = 0;            // on screen (full screen: opened; banners: impressions)
  std::int64_t showFailures = 0;     // failed to show / present
  std::int64_t paidMicros = 0;       // what the network paid for this format's impressions
  std::int64_t accountedMicros = 0;  // what the plugin accounted: revenue events + stored "tROAS" total
  std::int64_t impressions = 0;      // paid impressions
  Histogram loadMs;                  // load asked to answered (filled or not)
  void add(const FormatFigures& o);
};

struct RequestFigures {
  std::int64_t count = 0;
  std::array<std::int64_t, kShownBy> shownBy{};            // first ad on screen for the request
  std::int64_t depthSum = 0;                               // fallback steps down the chain, over the shown ones
  Histogram toShowMs;                                      // request to on screen
  std::array<std::int64_t, kNothingReasons> nothingWhy{};  // the requests shown by nothing, by reason
  std::int64_t impressions = 0, paidMicros = 0;            // of the ads that answered
  void add(const RequestFigures& o);
};

// A screen that shows banners: how often it came up, and the banners'
// impressions and revenue while it was up.
struct PlacementFigures {
  std::int64_t shown = 0, impressions = 0, paidMicros = 0;
  void add(const PlacementFigures& o) {
    shown += o.shown;
    impressions += o.impressions;
    paidMicros += o.paidMicros;
  }
};

struct Violation {
  std::uint64_t seed = 0;
  double atSeconds = 0;
  std::string what;
};

struct SessionFigures {
  std::uint64_t seed = 0;
  double minutes = 0;
  std::int64_t levels = 0;  // level attempts started
  std::array<FormatFigures, kAdKeys> formats{};
  std::array<RequestFigures, kRequestKinds> requests{};
  std::array<PlacementFigures, kBannerPlacements> placements{};
  std::int64_t rewardsEarned = 0, rewardsPaid = 0, rewardsLost = 0, rewardsPaidTwice = 0, cancels = 0;
  std::int64_t bannerMs = 0, nativeBannerMs = 0;  // network banners on screen
  std::int64_t houseBannerShows = 0;
  std::int64_t fullScreenShows = 0;  // network and house full-screen ads on screen
  std::int64_t offlinePeriods = 0;
  std::int64_t maxLiveAds = 0;
  std::int64_t framesRun = 0;  // engine frames stepped (a jump counts one)
  std::int64_t endedByAd = 0;  // the player ended the session after an ad (churn, players over days)
  std::vector<Violation> violations;
  void add(const SessionFigures& o);  // sums; violations appended
};

// Deliberate faults in the game's reward action, to prove the checks work.
enum class Plant { None, DoublePay, LostReward, PaidUnearned };
const char* plantName(Plant plant);  // "", "double-pay", "lost-reward", "paid-unearned"

struct SessionOptions {
  bool frameByFrame = false;
  // The simulated network on a thread of its own, as the real SDK's callbacks
  // come; by default its work runs inline on the session's thread (still
  // counted as off the main thread), which gives the same figures faster.
  bool networkThread = false;
  std::ostream* trace = nullptr;  // when set: the player's steps, the network's deliveries and the plugin's debug log
  Plant plant = Plant::None;
};

// Loaded once per process and shared by its sessions.
struct SessionAssets;
const SessionAssets& sessionAssets();  // reads assets/ads and assets/house on first use

SessionFigures runSession(const SimConfig& config, std::uint64_t seed, const SessionOptions& options);

}  // namespace app::sim
