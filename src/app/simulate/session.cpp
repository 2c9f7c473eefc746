// One simulated session, in three parts:
//   session.cpp     the figures' names and sums, the shared assets, and the
//                   stepper: set-up of the engine, network and screens, the
//                   frame loop that skips idle frames, tear-down
//   invariants.cpp  what the network did and what is on the screen, checked
//                   as it happens; rewards and revenue checked at the end
//   player.cpp      the player model: the game's screens, pauses, app
//                   switches, offline periods, and the ads watched or closed
#include "app/simulate/session.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "ads/AdRoot.hpp"
#include "ads/InAppLoadingMenu.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "app/ad_triggers.hpp"
#include "app/assets_dir.hpp"
#include "app/scenes.hpp"
#include "app/simulate/invariants.hpp"
#include "app/simulate/player.hpp"
#include "app/simulate/session_state.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/analytics_service.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace app::sim {

using platform::ads::NetworkNote;

// ---- names and small figures ------------------------------------------------

const char* adKeyName(AdKey key) {
  // The enum's integer value is the index, so these strings must stay in AdKey's order. Inserting
  // a key in the middle of either list alone would label every later format wrongly.
  static const char* names[] = {"BANNER",  "NATIVE", "STATIC", "INTERSTITIAL", "REWARDED", "REWARDED_INTERSTITIAL",
                                "APP_OPEN"};
  return names[static_cast<int>(key)];
}

const char* requestKindName(RequestKind kind) {
  static const char* names[] = {"rewarded skip", "level-end interstitial", "app-open return"};
  return names[static_cast<int>(kind)];
}

const char* shownByName(ShownBy by) {
  static const char* names[] = {"rewarded", "rewarded interstitial", "interstitial", "static", "app-open", "house ad",
                                "nothing"};
  return names[static_cast<int>(by)];
}

const char* nothingName(Nothing why) {
  // Reasons are looked up by position too; a new Nothing value needs its string at the same place
  // here, or the lookup reads the wrong entry or runs past the end.
  static const char* names[] = {"not loaded", "show failed", "skip flag", "one-at-a-time gate", "offline", "timed out"};
  return names[static_cast<int>(why)];
}

const char* bannerPlacementName(BannerPlacement p) {
  static const char* names[] = {"menus", "pause banners"};
  return names[static_cast<int>(p)];
}

const char* plantName(Plant plant) {
  // No default label, so a compiler can warn when a new Plant has no case. The return after the
  // switch covers a value outside the enumerators. Plant::None gives the empty text that
  // Provenance uses for a run without a planted fault.
  switch (plant) {
    case Plant::None:
      return "";
    case Plant::DoublePay:
      return "double-pay";
    case Plant::LostReward:
      return "lost-reward";
    case Plant::PaidUnearned:
      return "paid-unearned";
  }
  return "";
}

std::int64_t Histogram::count() const {
  std::int64_t n = 0;
  for (auto& [b, c] : buckets) n += c;
  return n;
}

// Nearest-rank percentile over the buckets in key order, with p as a fraction from 0 to 1; a key
// stands for its value times 10 ms. With buckets {3: 2, 7: 2}, p = 0.5 gives rank 2 and returns
// 30, while p = 0.95 gives rank ceil(3.8) = 4 and returns 70. An empty histogram returns -1, which
// callers must not treat as a time.
double Histogram::percentileMs(double p) const {
  const std::int64_t n = count();
  if (n == 0) return -1;
  const auto rank = static_cast<std::int64_t>(std::ceil(p * static_cast<double>(n)));
  std::int64_t seen = 0;
  for (auto& [b, c] : buckets) {
    seen += c;
    // The rank is raised to at least 1 so that p = 0 picks the first bucket holding a sample, not
    // an empty one in front of it.
    if (seen >= std::max<std::int64_t>(rank, 1)) return static_cast<double>(b * 10);
  }
  // Reached only if the rank exceeds the count, as with p above 1; the answer is then the highest
  // bucket.
  return static_cast<double>(buckets.rbegin()->first * 10);
}

void FormatFigures::add(const FormatFigures& o) {
  requests += o.requests;
  fills += o.fills;
  noFills += o.noFills;
  shows += o.shows;
  showFailures += o.showFailures;
  paidMicros += o.paidMicros;
  accountedMicros += o.accountedMicros;
  impressions += o.impressions;
  loadMs.merge(o.loadMs);
}

void RequestFigures::add(const RequestFigures& o) {
  count += o.count;
  for (int i = 0; i < kShownBy; ++i) shownBy[i] += o.shownBy[i];
  depthSum += o.depthSum;
  toShowMs.merge(o.toShowMs);
  for (int i = 0; i < kNothingReasons; ++i) nothingWhy[i] += o.nothingWhy[i];
  impressions += o.impressions;
  paidMicros += o.paidMicros;
}

// Folds another session, or another sum, into this one. The seed is left alone, as a sum has none.
// A new figure must be added here as well, or it will be missing from the totals.
void SessionFigures::add(const SessionFigures& o) {
  minutes += o.minutes;
  levels += o.levels;
  for (int i = 0; i < kAdKeys; ++i) formats[i].add(o.formats[i]);
  for (int i = 0; i < kRequestKinds; ++i) requests[i].add(o.requests[i]);
  for (int i = 0; i < kBannerPlacements; ++i) placements[i].add(o.placements[i]);
  rewardsEarned += o.rewardsEarned;
  rewardsPaid += o.rewardsPaid;
  rewardsLost += o.rewardsLost;
  rewardsPaidTwice += o.rewardsPaidTwice;
  cancels += o.cancels;
  bannerMs += o.bannerMs;
  nativeBannerMs += o.nativeBannerMs;
  houseBannerShows += o.houseBannerShows;
  fullScreenShows += o.fullScreenShows;
  offlinePeriods += o.offlinePeriods;
  // A peak, not a quantity: sessions that reached 3 and 5 live ads give 5, not 8.
  maxLiveAds = std::max(maxLiveAds, o.maxLiveAds);
  framesRun += o.framesRun;
  endedByAd += o.endedByAd;
  violations.insert(violations.end(), o.violations.begin(), o.violations.end());
}

// ---- shared assets ---------------------------------------------------------------

const SessionAssets& sessionAssets() {
  // A function-local static is initialised once, even when several threads arrive together, so the
  // files are read a single time and all sessions share the same constant object.
  static const SessionAssets assets = [] {
    SessionAssets a;
    const std::string dir = assetsDir();
    a.ads = ZelkPlugin::loadAdConfig(ZelkPlugin::defaultAdConfigPath(dir));
    // The configured unit ids are replaced by kUnits, in AdKey order. setUp() keys the adapter
    // names by the same ids, so a unit left out here would not match its entry there.
    a.ads.ANDROID_Banner = kUnits[0];
    a.ads.ANDROID_NativeBanner = kUnits[1];
    a.ads.ANDROID_Static = kUnits[2];
    a.ads.ANDROID_Interstitial = kUnits[3];
    a.ads.ANDROID_Rewarded = kUnits[4];
    a.ads.ANDROID_Rewarded_Interstitial = kUnits[5];
    a.ads.ANDROID_OPEN_ADS = kUnits[6];
    a.house = ZelkPlugin::loadHouseAdAssets(dir, &a.houseError);
    return a;
  }();
  return assets;
}

// Without overrides this is the shared configuration. Otherwise the result is cached by the exact
// override text, so two spellings of the same JSON make two entries. The lock is held through
// parsing, so sessions starting together with the same text build it once.
const ZelkPlugin::AdConfig& pluginConfigFor(const SimConfig& config) {
  if (config.plugin.empty()) return sessionAssets().ads;
  static std::mutex lock;
  static std::map<std::string, ZelkPlugin::AdConfig> byText;
  std::lock_guard guard(lock);
  auto it = byText.find(config.plugin);
  if (it != byText.end()) return it->second;
  std::ifstream in(ZelkPlugin::defaultAdConfigPath(assetsDir()), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions switched off, unreadable JSON yields a discarded value rather than a throw.
  // That is not an object, so the overrides are then applied to an empty one.
  nlohmann::json merged = nlohmann::json::parse(text.str(), nullptr, false);
  if (!merged.is_object()) merged = nlohmann::json::object();
  // Merge-patch semantics: objects merge key by key, null removes a key, anything else replaces.
  // {"a":1,"b":2} patched with {"b":null,"c":3} becomes {"a":1,"c":3}. Malformed override text
  // throws here, before anything is cached.
  merged.merge_patch(nlohmann::json::parse(config.plugin));
  ZelkPlugin::AdConfig ads = ZelkPlugin::parseAdConfig(merged.dump(), "the config's \"plugin\"");
  // Done after the merge so that neither the file nor the overrides can change the simulated unit
  // ids.
  const ZelkPlugin::AdConfig& units = sessionAssets().ads;
  ads.ANDROID_Banner = units.ANDROID_Banner;
  ads.ANDROID_NativeBanner = units.ANDROID_NativeBanner;
  ads.ANDROID_Static = units.ANDROID_Static;
  ads.ANDROID_Interstitial = units.ANDROID_Interstitial;
  ads.ANDROID_Rewarded = units.ANDROID_Rewarded;
  ads.ANDROID_Rewarded_Interstitial = units.ANDROID_Rewarded_Interstitial;
  ads.ANDROID_OPEN_ADS = units.ANDROID_OPEN_ADS;
  // Handing out a reference is sound because inserting into a std::map does not move its existing
  // elements, and nothing here erases one.
  return byText.emplace(config.plugin, std::move(ads)).first->second;
}

namespace {

// 64 * 60 = 3840 frames. It is also the starting upper bound of the search in framesToNextDue(),
// so with nothing due the loop still runs a frame after that many.
constexpr std::int64_t kMaxJump = std::int64_t{64} * 60;  // at most a minute per frame

// Writes every engine log line (the plugin's debug log among them) to the trace.
class TraceSink final : public engine::LogSink {
 public:
  // Keeps references only: the stream and the time must outlive the sink's registration with the
  // log, which tearDown() ends.
  TraceSink(std::ostream& out, const std::atomic<double>& now) : out_(out), now_(now) {}
  void write(const engine::LogLine& line) override {
    // setw applies to the next item only, so just the time is padded: 12.5 is written as "12.500"
    // in nine columns.
    out_ << std::fixed << std::setprecision(3) << std::setw(9) << now_.load() << "  log   " << line.text << "\n";
  }

 private:
  std::ostream& out_;
  const std::atomic<double>& now_;
};

// The stepper: builds the session's engine, network and screens, runs the
// frames (skipping those in which nothing can happen), hands the network's
// notes to the invariants and lets the player act between frames.
class Session {
 public:
  Session(const SimConfig& config, std::uint64_t seed, const SessionOptions& options)
      : s_(config, seed, options), checks_(s_), player_(s_, checks_) {}

  // Plays to the session's end, then lets the player quit and drains what is still under way
  // before the accounts are checked. The figures are moved out last because tearDown() can still
  // process notes that add to them. A Session is spent afterwards, so run() is called once per
  // object.
  SessionFigures run() {
    setUp();
    loop(false);
    player_.quit();
    loop(true);
    processNotes();
    checks_.account();
    tearDown();
    return std::move(s_.figures);
  }

 private:
  // ---- set-up and tear-down
  void setUp() {
    const SessionAssets& assets = sessionAssets();
    const SimConfig& config = s_.config;
    // Reachability and the ad facade are not members of the session, so whatever an earlier one
    // left behind is cleared before anything new is built.
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    if (s_.options.trace) {
      traceSink_ = std::make_shared<TraceSink>(*s_.options.trace, s_.traceNow);
      engine::log().addSink(traceSink_);
    }

    s_.engine = std::make_unique<engine::Engine>(std::make_unique<engine::ManualClock>(kStep));
    // The engine owns the clock; this is a borrowed pointer, dangling once tearDown() resets the
    // engine. The cast holds because the engine was given a ManualClock just above.
    s_.clock = static_cast<engine::ManualClock*>(&s_.engine->clock());
    if (s_.options.trace) s_.engine->prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);

    platform::ads::SimulationConfig net;
    net.seed = s_.seed;
    net.clock = platform::ads::ClockMode::Manual;
    net.threading = s_.options.networkThread ? platform::ads::Threading::OwnThread : platform::ads::Threading::Inline;
    net.formats = config.network;
    net.initLatencyMs = config.initLatencyMs;
    for (int i = 0; i < kAdKeys; ++i) net.adapterClassNameByUnit[kUnits[i]] = adapterNameOf(static_cast<AdKey>(i));
    // The observer only queues. With its own thread the network may call it while a frame runs, so
    // the checks wait for processNotes(), called from the frame loop. It captures this, so the
    // Session must not move while the network lives.
    net.observer = [this](const NetworkNote& note) {
      std::lock_guard lock(notesMutex_);
      notes_.push_back(note);
    };
    // The constant gives the presenter a different seed from the network's, while both still
    // follow from the session's seed, so a rerun repeats them.
    presenter_ = std::make_shared<PlayerPresenter>(config.player, config.faults, s_.seed ^ 0x5DEECE66Dull);
    s_.sim = platform::ads::SimulatedNetwork::create(net, presenter_);
    s_.network = std::make_shared<platform::ads::Network>(s_.sim);
    platform::Services services;
    services.eventLog = std::make_shared<platform::EventLog>();
    services.analytics = std::make_shared<platform::AnalyticsService>(services.eventLog);
    services.adNetwork = s_.network;
    platform::installServices(services);
    s_.eventLog = services.eventLog;

    engine::Engine& e = *s_.engine;
    // The baseline talks to the network directly and builds no ad root, which is why the facade is
    // tested before use further down. Backoff is the plugin set-up with a policy wrapped around
    // its facade.
    if (config.policy == Policy::Baseline) {
      s_.baseline = std::make_unique<BaselineIntegration>(e, *s_.network, kUnits[4], kUnits[3]);
    } else {
      ZelkPlugin::AdRootConfig root;
      root.ads = pluginConfigFor(config);
      root.network = s_.network;
      root.loadingMenuUI = buildLoadingScreenTemplate(e);
      ZelkPlugin::HouseAdTemplateSet templates{};
      if (assets.house) {
        templates = ZelkPlugin::buildHouseAdTemplates(e, *assets.house);
        root.houseAdTemplates = templates.byFormat();
      }
      engine::GameObject* adRoot = ZelkPlugin::buildAdRoot(e, root);
      if (assets.house) ZelkPlugin::attachHouseAds(*adRoot, *assets.house, templates);
      s_.facade = adRoot->getComponent<ZelkPlugin::AdController>();
      if (config.policy == Policy::Backoff) s_.backoff = std::make_unique<BackoffPolicy>(*s_.facade);
    }

    // The screens that ask for ads, with the triggers the game's scenes put on them.
    e.beginBatch();
    s_.menu = screen("MainMenuCanvas", AdTrigger::Menu);
    s_.complete = screen("GameCompleteUI", AdTrigger::LevelEnd);
    s_.over = screen("GameOverUI", AdTrigger::LevelEnd);
    s_.pause = screen("PauseUI", AdTrigger::Pause);
    if (s_.facade && assets.house) ZelkPlugin::addMainMenuCrossPromotion(e, s_.menu);  // the menu's cards
    e.endBatch();

    s_.sessionEnd = config.sessionMinutes * 60.0;
    // Comes after the screens and the session end are in place.
    player_.start();
    s_.trace("session " + std::to_string(s_.seed) + " (" + policyName(config.policy) + ")");
  }

  engine::GameObject* screen(const char* name, AdTrigger trigger) {
    engine::GameObject* o = s_.engine->createObject(name);
    if (s_.config.policy != Policy::Baseline) addAdTrigger(o, trigger);
    // Screens start hidden, after their trigger has been attached and before the first frame.
    o->setActive(false);
    return o;
  }

  void tearDown() {
    // Users go before what they use: the baseline was given the engine and the network, the
    // backoff policy the facade inside the engine. Only then can the engine, the services and the
    // network go.
    s_.baseline.reset();
    s_.backoff.reset();
    s_.engine.reset();  // the adapter destroys the ad objects it holds
    platform::resetServices();
    s_.network.reset();
    s_.sim.reset();
    // Destroying the ad objects may produce further notes, and the checks should see those as
    // well. The trace sink is removed after this so that log lines written during tear-down are
    // still recorded.
    processNotes();
    if (traceSink_) engine::log().removeSink(traceSink_);
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // ---- the frame loop
  void loop(bool draining) {
    // Starts as true so that the first frame is a single step, not a jump.
    bool lastActive = true;
    double quietSince = -1;
    // Upper limit of the drain, in simulated seconds, so that it ends even if the checks stay
    // busy.
    const double drainEnd = s_.now() + 120;
    while (true) {
      // The end is a due moment like any other, so that skipping frames stops on the same frame.
      double stopAt = s_.sessionEnd;
      if (draining) {
        // Draining needs two unbroken seconds without anything busy. Quiet since 300 means
        // stopping at 302; becoming busy at 301 resets the mark and the count starts over.
        if (checks_.busy())
          quietSince = -1;
        else if (quietSince < 0)
          quietSince = s_.now();
        stopAt = quietSince >= 0 ? std::min(quietSince + 2, drainEnd) : drainEnd;
      }
      if (s_.now() >= stopAt) return;
      const bool acted = player_.act(draining);
      if (player_.away()) {
        // In another app the game is paused (no frames) while the network goes on.
        const std::int64_t k = s_.options.frameByFrame ? 1 : framesToNextDue(stopAt, false);
        s_.frames += k;
        s_.traceNow = s_.now();
        // The step is the distance to an absolute target computed from the frame number, so
        // rounding to whole milliseconds does not build up over a long session.
        s_.sim->advance(s_.networkTargetMs(s_.frames) - s_.sim->nowMs());
        processNotes();
        // Forces a single step on the first frame back in the game, since the engine has not run
        // in the meantime.
        lastActive = true;
        continue;
      }
      // k is what will be run and dueK the distance to the next due moment. They differ after an
      // active frame: that may have left follow-up work for the next one, so a single frame is run
      // first.
      std::int64_t k = 1, dueK = 1;
      if (!s_.options.frameByFrame) {
        dueK = framesToNextDue(stopAt);
        if (!lastActive && !acted) k = dueK;
      }
      step(k);
      // The wakeup count shows that the network thread did work even when it produced no note.
      const std::uint64_t wakes = s_.sim->thread().wakeups();
      s_.sim->advance(s_.networkTargetMs(s_.frames) - s_.sim->nowMs());
      const bool netRan = wakes != s_.sim->thread().wakeups();
      const bool noted = processNotes();
      checks_.observeScene();
      player_.observe();
      // Example: after an active frame dueK is 40 but k is 1. If nothing happens, this becomes
      // false and the next pass jumps the remaining 39 frames. That frame has k == dueK, so it
      // counts as active and the one after it is single again.
      lastActive = k == dueK || acted || netRan || noted;
    }
  }

  void step(std::int64_t k) {
    // The network's clock first goes to where it stood before the landing
    // frame (nothing falls due there), so that what the frame schedules on
    // the network counts from the same moment as frame by frame.
    if (k > 1) s_.sim->advance(s_.networkTargetMs(s_.frames + k - 1) - s_.sim->nowMs());
    // One engine step covers all k frames, so the skipped ones cost nothing but still pass in game
    // time.
    s_.clock->setStep(static_cast<double>(k) * kStep);
    if (s_.backoff) s_.backoff->beforeFrame();
    s_.traceNow = static_cast<double>(s_.frames + k) * kStep;  // lines written in this frame carry its time
    s_.engine->step();
    s_.frames += k;
    // Counts engine steps, not simulated frames: a jump of 39 adds 1 here and 39 to s_.frames.
    ++s_.figures.framesRun;
  }

  // The smallest jump (in frames) that reaches something due: a delayed call
  // or timed wait of the engine, work of the network thread, the player's
  // next step. Each test is the very comparison its owner makes.
  std::int64_t framesToNextDue(double endSeconds, bool engineRuns = true) {
    // While the player is away the engine stands still, so its timers must not limit the jump.
    const engine::Engine::Due due = engineRuns ? s_.engine->nextDue() : engine::Engine::Due{};
    if (due.nextFrame) return 1;
    std::int64_t best = kMaxJump;
    // Binary search for the first k at which the test holds, which requires that a test once true
    // stays true for larger k. With best = 8 and something due at 3, mid 4 lowers hi to 4, mid 2
    // raises lo to 3, and mid 3 settles on 3. A test not met at best returns at once, so best only
    // shrinks, and overdue work gives 1.
    auto consider = [&](auto reached) {
      if (!reached(best)) return;
      std::int64_t lo = 1, hi = best;
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (reached(mid))
          hi = mid;
        else
          lo = mid + 1;
      }
      best = lo;
    };
    const double real = s_.engine->time().realTime;
    const double scaled = s_.engine->time().time;
    const double scale = s_.engine->timeScale();
    constexpr double eps = engine::Engine::kDueEpsilon;
    if (std::isfinite(due.realTime))
      consider([&](std::int64_t k) { return real + static_cast<double>(k) * kStep + eps >= due.realTime; });
    // Scaled timers stand still at time scale 0, so they are left out; at scale 0.5 the same wait
    // takes twice as many frames.
    if (std::isfinite(due.scaledTime) && scale > 0)
      consider([&](std::int64_t k) { return scaled + static_cast<double>(k) * kStep * scale + eps >= due.scaledTime; });
    const std::int64_t netDue = s_.sim->thread().nextDueMs();
    if (netDue != platform::ads::NetworkThread::kNever)
      consider([&](std::int64_t k) { return s_.networkTargetMs(s_.frames + k) >= netDue; });
    // The end time competes with the player's next step, so a jump lands on the closing frame and
    // does not pass it.
    const double playerDue = std::min(player_.nextDue(), endSeconds);
    if (std::isfinite(playerDue))
      consider([&](std::int64_t k) { return static_cast<double>(s_.frames + k) * kStep >= playerDue; });
    return best;
  }

  // ---- what the network did
  bool processNotes() {
    {
      // The lock covers only the swap. Notes arriving while the checks run go into notes_ and wait
      // for the next call, leaving the loop over handling_ undisturbed.
      std::lock_guard lock(notesMutex_);
      if (notes_.empty()) return false;
      handling_.swap(notes_);  // both keep their capacity: no allocation per frame
    }
    for (const NetworkNote& n : handling_) checks_.note(n);
    handling_.clear();
    return true;
  }

  // Members are initialised in declaration order, so the state must stay ahead of the checks and
  // the player, which are constructed from it.
  SessionState s_;
  Invariants checks_;
  Player player_;
  std::shared_ptr<TraceSink> traceSink_;
  std::shared_ptr<PlayerPresenter> presenter_;
  std::mutex notesMutex_;
  std::vector<NetworkNote> notes_;
  std::vector<NetworkNote> handling_;
};

}  // namespace

SessionFigures runSession(const SimConfig& config, std::uint64_t seed, const SessionOptions& options) {
  Session session(config, seed, options);
  return session.run();
}

}  // namespace app::sim
