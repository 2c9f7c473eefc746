#include "app/simulate/session.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iomanip>
#include <limits>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>

#include "ads/AdConfig.hpp"
#include "ads/AdController.hpp"
#include "ads/AdRoot.hpp"
#include "ads/AdsCaller.hpp"
#include "ads/InAppLoadingMenu.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/house/HouseAdAssets.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "ads/house/ZelkLocalBannerController.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "ads/house/ZelkLocalNativeBannerController.hpp"
#include "shared/ZelkAdsDebuger.hpp"
#include "analytics/RevenueDecimal.hpp"
#include "app/assets_dir.hpp"
#include "app/scenes.hpp"
#include "app/simulate/policies.hpp"
#include "engine/culture.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/ui.hpp"
#include "shared/AdFacadeSeam.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/StoredText.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/simulated_network.hpp"
#include "platform/analytics_service.hpp"
#include "platform/event_log.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"

namespace app::sim {

using platform::ads::AdEvent;
using platform::ads::AdFormat;
using platform::ads::NetworkNote;

// ---- names and small figures ------------------------------------------------

const char* adKeyName(AdKey key) {
  static const char* names[] = {"BANNER",   "NATIVE",   "STATIC", "INTERSTITIAL",
                                "REWARDED", "REWARDED_INTERSTITIAL", "APP_OPEN"};
  return names[static_cast<int>(key)];
}

const char* requestKindName(RequestKind kind) {
  static const char* names[] = {"rewarded skip", "level-end interstitial", "app-open return"};
  return names[static_cast<int>(kind)];
}

const char* shownByName(ShownBy by) {
  static const char* names[] = {"rewarded", "rewarded interstitial", "interstitial", "static",
                                "app-open", "house ad", "nothing"};
  return names[static_cast<int>(by)];
}

const char* plantName(Plant plant) {
  switch (plant) {
    case Plant::None: return "";
    case Plant::DoublePay: return "double-pay";
    case Plant::LostReward: return "lost-reward";
    case Plant::PaidUnearned: return "paid-unearned";
  }
  return "";
}

std::int64_t Histogram::count() const {
  std::int64_t n = 0;
  for (auto& [b, c] : buckets) n += c;
  return n;
}

double Histogram::percentileMs(double p) const {
  const std::int64_t n = count();
  if (n == 0) return -1;
  const auto rank = static_cast<std::int64_t>(std::ceil(p * static_cast<double>(n)));
  std::int64_t seen = 0;
  for (auto& [b, c] : buckets) {
    seen += c;
    if (seen >= std::max<std::int64_t>(rank, 1)) return static_cast<double>(b * 10);
  }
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
}

void RequestFigures::add(const RequestFigures& o) {
  count += o.count;
  for (int i = 0; i < kShownBy; ++i) shownBy[i] += o.shownBy[i];
  depthSum += o.depthSum;
  toShowMs.merge(o.toShowMs);
}

void SessionFigures::add(const SessionFigures& o) {
  minutes += o.minutes;
  levels += o.levels;
  for (int i = 0; i < kAdKeys; ++i) formats[i].add(o.formats[i]);
  for (int i = 0; i < kRequestKinds; ++i) requests[i].add(o.requests[i]);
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
  maxLiveAds = std::max(maxLiveAds, o.maxLiveAds);
  framesRun += o.framesRun;
  violations.insert(violations.end(), o.violations.begin(), o.violations.end());
}

// ---- shared assets ---------------------------------------------------------------

struct SessionAssets {
  ZelkPlugin::AdConfig ads;
  std::optional<ZelkPlugin::HouseAdAssets> house;
  std::string houseError;
};

namespace {

// Unit ids of their own per format, so that every network object and every
// revenue event names the plugin format it belongs to.
const std::array<std::string, kAdKeys> kUnits = {"sim/BANNER",       "sim/NATIVE",   "sim/STATIC",
                                                 "sim/INTERSTITIAL", "sim/REWARDED", "sim/REWARDED_INTERSTITIAL",
                                                 "sim/APP_OPEN"};

std::optional<AdKey> keyOfUnit(const std::string& unit) {
  for (int i = 0; i < kAdKeys; ++i)
    if (kUnits[i] == unit) return static_cast<AdKey>(i);
  return std::nullopt;
}

std::string adapterNameOf(AdKey key) { return std::string("sim.") + adKeyName(key); }

}  // namespace

const SessionAssets& sessionAssets() {
  static const SessionAssets assets = [] {
    SessionAssets a;
    const std::string dir = assetsDir();
    a.ads = ZelkPlugin::loadAdConfig(ZelkPlugin::defaultAdConfigPath(dir));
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

namespace {

constexpr double kStep = 1.0 / 64.0;        // seconds per frame: exact in binary
constexpr double kStepMs = 1000.0 / 64.0;   // 15.625
constexpr std::int64_t kMaxJump = 64 * 60;  // at most a minute per frame
constexpr double kAttributionSeconds = 30;  // a show this long after a request no longer answers it
constexpr double kNever = std::numeric_limits<double>::infinity();

double uniform(platform::ads::SeededRandom& r, double lo, double hi) { return lo + (hi - lo) * r.unit(); }
double exponential(platform::ads::SeededRandom& r, double perSecond) {
  if (perSecond <= 0) return kNever;
  return -std::log(1.0 - r.unit()) / perSecond;
}
std::int64_t toMs(double s) { return static_cast<std::int64_t>(std::llround(s * 1000.0)); }

// The chain each kind of request falls down, first format first.
const std::vector<ShownBy>& chainOf(RequestKind kind) {
  static const std::vector<ShownBy> skip = {ShownBy::Rewarded, ShownBy::RewardedInterstitial, ShownBy::Interstitial,
                                            ShownBy::Static, ShownBy::House};
  static const std::vector<ShownBy> levelEnd = {ShownBy::Interstitial, ShownBy::Static, ShownBy::House};
  static const std::vector<ShownBy> appOpen = {ShownBy::AppOpen};
  switch (kind) {
    case RequestKind::Skip: return skip;
    case RequestKind::LevelEnd: return levelEnd;
    case RequestKind::AppOpen: return appOpen;
  }
  return skip;
}

std::optional<ShownBy> shownByOf(AdKey key) {
  switch (key) {
    case AdKey::Rewarded: return ShownBy::Rewarded;
    case AdKey::RewardedInterstitial: return ShownBy::RewardedInterstitial;
    case AdKey::Interstitial: return ShownBy::Interstitial;
    case AdKey::Static: return ShownBy::Static;
    case AdKey::AppOpen: return ShownBy::AppOpen;
    default: return std::nullopt;
  }
}

// The player in front of a full-screen ad, on the network thread: watches a
// rewarded ad to its reward (or closes it early), closes the others after a
// while; taps a banner now and then. Draws from its own seeded stream.
class PlayerPresenter final : public platform::ads::Presenter {
 public:
  PlayerPresenter(const PlayerModel& player, const SessionFaults& faults, std::uint64_t seed)
      : player_(player), faults_(faults), random_(seed) {}

  void present(const std::shared_ptr<platform::ads::Presentation>& ad, platform::ads::NetworkThread& timers) override {
    std::lock_guard lock(mutex_);
    if (!ad->isFullScreen()) {
      if (random_.chance(player_.bannerClickRate))
        timers.schedule(toMs(uniform(random_, 1, 5)), [ad] { ad->click(); });
      return;
    }
    platform::ads::Presentation::CloseFaults faults;
    if (faults_.duplicateCloseRate > 0) faults.duplicateClose = random_.chance(faults_.duplicateCloseRate);
    const bool late = faults_.rewardAfterCloseRate > 0 && random_.chance(faults_.rewardAfterCloseRate);
    if (ad->isRewarded()) {
      if (random_.chance(player_.rewardedWatchRate)) {
        const double rewardAt = uniform(random_, player_.rewardedSecondsMin, player_.rewardedSecondsMax);
        if (late) {
          faults.rewardAfterClose = true;
          timers.schedule(toMs(rewardAt), [ad, faults] { ad->close(faults); });
        } else {
          timers.schedule(toMs(rewardAt), [ad] { ad->earnReward(); });
          const double closeAt = rewardAt + uniform(random_, player_.closeSecondsMin, player_.closeSecondsMax);
          timers.schedule(toMs(closeAt), [ad, faults] { ad->close(faults); });
        }
      } else {
        const double closeAt = uniform(random_, 2, std::max(2.0, player_.rewardedSecondsMin));
        timers.schedule(toMs(closeAt), [ad, faults] { ad->close(faults); });
      }
      return;
    }
    timers.schedule(toMs(uniform(random_, player_.closeSecondsMin, player_.closeSecondsMax)),
                    [ad, faults] { ad->close(faults); });
  }

 private:
  const PlayerModel player_;
  const SessionFaults faults_;
  std::mutex mutex_;
  platform::ads::SeededRandom random_;
};

// Writes every engine log line (the plugin's debug log among them) to the trace.
class TraceSink final : public engine::LogSink {
 public:
  TraceSink(std::ostream& out, const std::atomic<double>& now) : out_(out), now_(now) {}
  void write(const engine::LogLine& line) override {
    out_ << std::fixed << std::setprecision(3) << std::setw(9) << now_.load() << "  log   " << line.text << "\n";
  }

 private:
  std::ostream& out_;
  const std::atomic<double>& now_;
};

class Session {
 public:
  Session(const SimConfig& config, std::uint64_t seed, const SessionOptions& options)
      : config_(config), options_(options), seed_(seed), random_(seed * 0x9E3779B97F4A7C15ull + 17) {
    figures_.seed = seed;
    figures_.minutes = config.sessionMinutes;
  }

  SessionFigures run() {
    setUp();
    loop(false);
    endSession();
    loop(true);
    account();
    tearDown();
    return std::move(figures_);
  }

 private:
  struct Request {
    RequestKind kind;
    double atSeconds;
    bool shown = false;
    bool late = false;  // answered after kAttributionSeconds: counted as answered by nothing
    bool earned = false;
    std::shared_ptr<int> paid = std::make_shared<int>(0);
    std::shared_ptr<int> cancels = std::make_shared<int>(0);
  };
  struct AdInfo {
    std::optional<AdKey> key;
    AdFormat format = AdFormat::Banner;
    bool destroyed = false;
    bool fullScreenUp = false;
    double bannerSince = -1;
    int request = -1;  // the request its show answered
  };
  struct HouseSeen {
    std::weak_ptr<engine::Component> screen;
    int request = -1;
    double clickAt = kNever;
  };
  enum class Stage { Start, Menu, Level, LevelEnding, Panel, SkipWait, Done };

  // ---- time
  double now() const { return static_cast<double>(frames_) * kStep; }
  // The network's clock now, in seconds: requests and shows are stamped with
  // it, so that a show the network puts up at once is not "before" its request.
  double clockSeconds() const { return static_cast<double>(networkTargetMs(frames_)) / 1000.0; }
  std::int64_t networkTargetMs(std::int64_t frames) const {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(frames) * kStepMs));
  }

  void trace(const std::string& text) {
    if (options_.trace)
      *options_.trace << std::fixed << std::setprecision(3) << std::setw(9) << now() << "  " << text << "\n";
  }
  void violation(const std::string& what) {
    figures_.violations.push_back({seed_, now(), what});
    trace("VIOLATION " + what);
  }

  // ---- set-up and tear-down
  void setUp() {
    const SessionAssets& assets = sessionAssets();
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    clearAdFacade();
    if (options_.trace) {
      traceSink_ = std::make_shared<TraceSink>(*options_.trace, traceNow_);
      engine::log().addSink(traceSink_);
    }

    engine_ = std::make_unique<engine::Engine>(std::make_unique<engine::ManualClock>(kStep));
    clock_ = static_cast<engine::ManualClock*>(&engine_->clock());
    if (options_.trace) engine_->prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);

    platform::ads::SimulationConfig net;
    net.seed = seed_;
    net.clock = platform::ads::ClockMode::Manual;
    net.formats = config_.network;
    net.initLatencyMs = config_.initLatencyMs;
    for (int i = 0; i < kAdKeys; ++i) net.adapterClassNameByUnit[kUnits[i]] = adapterNameOf(static_cast<AdKey>(i));
    net.observer = [this](const NetworkNote& note) {
      std::lock_guard lock(notesMutex_);
      notes_.push_back(note);
    };
    presenter_ = std::make_shared<PlayerPresenter>(config_.player, config_.faults, seed_ ^ 0x5DEECE66Dull);
    sim_ = platform::ads::SimulatedNetwork::create(net, presenter_);
    network_ = std::make_shared<platform::ads::Network>(sim_);
    platform::Services services;
    services.eventLog = std::make_shared<platform::EventLog>();
    services.analytics = std::make_shared<platform::AnalyticsService>(services.eventLog);
    services.adNetwork = network_;
    platform::installServices(services);
    eventLog_ = services.eventLog;

    engine::Engine& e = *engine_;
    if (config_.policy == Policy::Baseline) {
      baseline_ = std::make_unique<BaselineIntegration>(e, *network_, kUnits[4], kUnits[3]);
    } else {
      ZelkPlugin::AdRootConfig root;
      root.ads = assets.ads;
      root.network = network_;
      root.loadingMenuUI = buildLoadingScreenTemplate(e);
      ZelkPlugin::HouseAdTemplateSet templates{};
      if (assets.house) {
        templates = ZelkPlugin::buildHouseAdTemplates(e, *assets.house);
        root.houseAdTemplates = templates.byFormat();
      }
      engine::GameObject* adRoot = ZelkPlugin::buildAdRoot(e, root);
      if (assets.house) ZelkPlugin::attachHouseAds(*adRoot, *assets.house, templates);
      facade_ = adRoot->getComponent<ZelkPlugin::AdController>();
      if (config_.policy == Policy::Backoff) backoff_ = std::make_unique<BackoffPolicy>(*facade_);
    }

    // The screens that ask for ads, with their triggers set as the game's scenes set them.
    e.beginBatch();
    menu_ = screen("MainMenuCanvas", [](AdsCaller& a) {
      a.shouldShowBannerAds = true;
      a.shouldHideBannerAds = true;
    });
    auto levelEnd = [](AdsCaller& a) {
      a.initialDelay = 1;
      a.intersitialAd = true;
    };
    complete_ = screen("GameCompleteUI", levelEnd);
    over_ = screen("GameOverUI", levelEnd);
    pause_ = screen("PauseUI", [](AdsCaller& a) {
      a.shouldShowBannerAds = a.shouldHideBannerAds = true;
      a.shouldShowNativeAds = a.shouldHideNativeAds = true;
    });
    if (facade_ && assets.house) ZelkPlugin::addMainMenuCrossPromotion(e, menu_);  // the menu's cards
    e.endBatch();

    sessionEnd_ = config_.sessionMinutes * 60.0;
    nextAct_ = config_.player.skipAtStart ? 0.0 : 3.0;  // the start scene's loader opens the main menu after 3 s
    nextSwitch_ = kNever;
    nextOffline_ = exponential(random_, config_.offline.periodsPerHour / 3600.0);
    trace("session " + std::to_string(seed_) + " (" + policyName(config_.policy) + ")");
  }

  template <class F>
  engine::GameObject* screen(const char* name, F&& configure) {
    engine::GameObject* o = engine_->createObject(name);
    if (config_.policy != Policy::Baseline) o->addComponentWith<AdsCaller>(std::forward<F>(configure));
    o->setActive(false);
    return o;
  }

  void tearDown() {
    baseline_.reset();
    backoff_.reset();
    engine_.reset();  // the adapter destroys the ad objects it holds
    platform::resetServices();
    network_.reset();
    sim_.reset();
    processNotes();
    if (traceSink_) engine::log().removeSink(traceSink_);
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // ---- the frame loop
  void loop(bool draining) {
    bool lastActive = true;
    double quietSince = -1;
    const double drainEnd = now() + 120;
    while (true) {
      // The end is a due moment like any other, so that skipping frames stops on the same frame.
      double stopAt = sessionEnd_;
      if (draining) {
        if (busy()) quietSince = -1;
        else if (quietSince < 0) quietSince = now();
        stopAt = quietSince >= 0 ? std::min(quietSince + 2, drainEnd) : drainEnd;
      }
      if (now() >= stopAt) return;
      const bool acted = actDue(draining);
      if (std::isfinite(switchEnd_)) {
        // In another app the game is paused (no frames) while the network goes on.
        const std::int64_t k = options_.frameByFrame ? 1 : framesToNextDue(stopAt, false);
        frames_ += k;
        traceNow_ = now();
        sim_->advance(networkTargetMs(frames_) - sim_->nowMs());
        processNotes();
        lastActive = true;
        continue;
      }
      std::int64_t k = 1, dueK = 1;
      if (!options_.frameByFrame) {
        dueK = framesToNextDue(stopAt);
        if (!lastActive && !acted) k = dueK;
      }
      step(k);
      const std::uint64_t wakes = sim_->thread().wakeups();
      sim_->advance(networkTargetMs(frames_) - sim_->nowMs());
      const bool netRan = wakes != sim_->thread().wakeups();
      const bool noted = processNotes();
      observeScene();
      lastActive = k == dueK || acted || netRan || noted;
    }
  }

  void step(std::int64_t k) {
    // The network's clock first goes to where it stood before the landing
    // frame (nothing falls due there), so that what the frame schedules on
    // the network counts from the same moment as frame by frame.
    if (k > 1) sim_->advance(networkTargetMs(frames_ + k - 1) - sim_->nowMs());
    clock_->setStep(static_cast<double>(k) * kStep);
    if (backoff_) backoff_->beforeFrame();
    traceNow_ = static_cast<double>(frames_ + k) * kStep;  // lines written in this frame carry its time
    engine_->step();
    frames_ += k;
    ++figures_.framesRun;
  }

  // The smallest jump (in frames) that reaches something due: a delayed call
  // or timed wait of the engine, work of the network thread, the player's
  // next step. Each test is the very comparison its owner makes.
  std::int64_t framesToNextDue(double endSeconds, bool engineRuns = true) {
    const engine::Engine::Due due = engineRuns ? engine_->nextDue() : engine::Engine::Due{};
    if (due.nextFrame) return 1;
    std::int64_t best = kMaxJump;
    auto consider = [&](auto reached) {
      if (!reached(best)) return;
      std::int64_t lo = 1, hi = best;
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (reached(mid)) hi = mid;
        else lo = mid + 1;
      }
      best = lo;
    };
    const double real = engine_->time().realTime;
    const double scaled = engine_->time().time;
    const double scale = engine_->timeScale();
    constexpr double eps = engine::Engine::kDueEpsilon;
    if (std::isfinite(due.realTime))
      consider([&](std::int64_t k) { return real + static_cast<double>(k) * kStep + eps >= due.realTime; });
    if (std::isfinite(due.scaledTime) && scale > 0)
      consider([&](std::int64_t k) { return scaled + static_cast<double>(k) * kStep * scale + eps >= due.scaledTime; });
    const std::int64_t netDue = sim_->thread().nextDueMs();
    if (netDue != platform::ads::NetworkThread::kNever)
      consider([&](std::int64_t k) { return networkTargetMs(frames_ + k) >= netDue; });
    const double playerDue = std::min(nextPlayerDue(), endSeconds);
    if (std::isfinite(playerDue))
      consider([&](std::int64_t k) { return static_cast<double>(frames_ + k) * kStep >= playerDue; });
    return best;
  }

  // ---- what the network did
  bool processNotes() {
    std::vector<NetworkNote> notes;
    {
      std::lock_guard lock(notesMutex_);
      notes.swap(notes_);
    }
    for (const NetworkNote& n : notes) note(n);
    return !notes.empty();
  }

  void note(const NetworkNote& n) {
    AdInfo& ad = ads_[n.adId];
    if (!ad.key) {
      ad.key = keyOfUnit(n.unitId);
      ad.format = n.format;
    }
    const double at = static_cast<double>(n.atMs) / 1000.0;
    FormatFigures* f = ad.key ? &figures_.formats[static_cast<int>(*ad.key)] : nullptr;
    const bool fullScreen = n.format != AdFormat::Banner;
    if (n.kind == NetworkNote::Kind::Call) {
      if (!n.accepted) return;
      switch (n.call) {
        case platform::ads::AdCallKind::Create:
          ++live_;
          figures_.maxLiveAds = std::max<std::int64_t>(figures_.maxLiveAds, live_);
          if (live_ > kMaxLiveAds)
            violation("live ad objects grew to " + std::to_string(live_) + " (the adapter holds at most " +
                      std::to_string(kMaxLiveAds) + ")");
          break;
        case platform::ads::AdCallKind::Destroy:
          --live_;
          ad.destroyed = true;
          break;
        case platform::ads::AdCallKind::Load:
          if (f) ++f->requests;
          break;
        default: break;
      }
      return;
    }
    if (n.kind == NetworkNote::Kind::Withdrawn) {
      bannerOff(ad, at);
      return;
    }
    if (!n.accepted) return;  // the object refused it (destroyed, stale): nothing reached the plugin
    if (n.destroyedBefore)
      violation(std::string(adEventName(n.signal.event)) + " raised by " + adFormatName(n.format) + "#" +
                std::to_string(n.adId) + " after its destroy");
    if (!f) return;
    switch (n.signal.event) {
      case AdEvent::Loaded: ++f->fills; break;
      case AdEvent::FailedToLoad:
        ++f->noFills;
        // A callback-loaded format hands out no object on a failure: the network drops it.
        if (n.format == AdFormat::RewardedInterstitial || n.format == AdFormat::AppOpen) --live_;
        break;
      case AdEvent::FailedToShow: ++f->showFailures; break;
      case AdEvent::Paid:
        f->paidMicros += n.signal.value.valueMicros;
        if (!fullScreen) {
          ++f->shows;  // a banner pays once per time on screen
          if (ad.bannerSince < 0 && now() < sessionEnd_) ad.bannerSince = at;
        }
        break;
      case AdEvent::Opening:
        if (!fullScreen) break;  // a tapped banner
        ++f->shows;
        fullScreenOn(ad, at);
        break;
      case AdEvent::Closed:
        if (!fullScreen) break;
        if (ad.fullScreenUp) {
          ad.fullScreenUp = false;
          --fullScreenUp_;
        }
        if (ad.request >= 0 && requests_[ad.request].kind == RequestKind::Skip &&
            (*ad.key == AdKey::Interstitial || *ad.key == AdKey::Static))
          requests_[ad.request].earned = true;  // a fallback watched for a reward pays on its close
        break;
      case AdEvent::Reward:
        if (ad.request >= 0 && requests_[ad.request].kind == RequestKind::Skip) requests_[ad.request].earned = true;
        break;
      default: break;
    }
  }

  void bannerOff(AdInfo& ad, double at) {
    if (ad.bannerSince < 0 || !ad.key) return;
    const auto ms = toMs(std::min(at, sessionEnd_) - ad.bannerSince);
    (*ad.key == AdKey::Native ? figures_.nativeBannerMs : figures_.bannerMs) += std::max<std::int64_t>(ms, 0);
    ad.bannerSince = -1;
  }

  std::string whatIsUp() const {
    std::string up;
    for (auto& [id, a] : ads_)
      if (a.fullScreenUp && a.key) up += std::string(up.empty() ? "" : ", ") + adKeyName(*a.key);
    for (auto& h : houses_)
      if (!h.screen.expired()) up += std::string(up.empty() ? "" : ", ") + "house ad";
    return up;
  }

  void fullScreenOn(AdInfo& ad, double at) {
    if (fullScreenUp_ > 0 || liveHouses() > 0)
      violation(std::string(adKeyName(*ad.key)) + " shown over " + whatIsUp());
    ad.fullScreenUp = true;
    ++fullScreenUp_;
    ++figures_.fullScreenShows;
    if (auto by = shownByOf(*ad.key)) ad.request = attribute(*by, at);
  }

  // The newest request still waiting whose chain holds `by`. An answer more
  // than kAttributionSeconds late counts as none in the figures, but stays
  // tied to its request: a reward its close pays is still an earned one.
  int attribute(ShownBy by, double at) {
    for (int i = static_cast<int>(requests_.size()) - 1; i >= 0; --i) {
      Request& r = requests_[i];
      if (r.shown || at < r.atSeconds) continue;
      const auto& chain = chainOf(r.kind);
      auto it = std::find(chain.begin(), chain.end(), by);
      if (it == chain.end()) continue;
      r.shown = true;
      if (at - r.atSeconds > kAttributionSeconds) {
        r.late = true;
        trace(std::string("late answer to the ") + requestKindName(r.kind) + " at " + seconds(r.atSeconds));
        return i;
      }
      RequestFigures& rf = figures_.requests[static_cast<int>(r.kind)];
      ++rf.shownBy[static_cast<int>(by)];
      rf.depthSum += it - chain.begin();
      rf.toShowMs.add(std::max<std::int64_t>(0, toMs(at - r.atSeconds)));
      return i;
    }
    return -1;
  }

  int openRequest(RequestKind kind) {
    requests_.push_back(Request{kind, clockSeconds()});
    ++figures_.requests[static_cast<int>(kind)].count;
    trace(std::string("request: ") + requestKindName(kind));
    return static_cast<int>(requests_.size()) - 1;
  }

  // ---- what is on the screen
  int liveHouses() const {
    int n = 0;
    for (auto& h : houses_) n += !h.screen.expired();
    return n;
  }
  bool busy() const { return fullScreenUp_ > 0 || liveHouses() > 0 || loadingUp_; }

  // House ads live under the ad root (the format controllers put them there)
  // and the loading screen at the scene root: looking there alone keeps the
  // check per frame cheap.
  void observeScene() {
    loadingUp_ = engine_->find("InAppLoadingMenu") != nullptr;
    size_t banners = 0;
    std::vector<ZelkPlugin::ZelkLocalFullScreenAdController*> screens;
    if (facade_)
      for (engine::GameObject* child : facade_->gameObject().children()) {
        if (child->isDestroyed() || !child->activeInHierarchy()) continue;
        if (auto* screen = child->getComponent<ZelkPlugin::ZelkLocalFullScreenAdController>()) screens.push_back(screen);
        else if (child->getComponent<ZelkPlugin::ZelkLocalBannerController>() ||
                 child->getComponent<ZelkPlugin::ZelkLocalNativeBannerController>())
          ++banners;
      }
    for (auto* screen : screens) {
      auto self = screen->weak_from_this();
      bool known = false;
      for (auto& h : houses_) known = known || h.screen.lock().get() == screen;
      if (known) continue;
      if (fullScreenUp_ > 0 || liveHouses() > 0) violation("house ad shown over " + whatIsUp());
      HouseSeen seen{self, attribute(ShownBy::House, clockSeconds())};
      houses_.push_back(seen);
      ++figures_.fullScreenShows;
      trace("house ad on screen");
    }
    for (auto it = houses_.begin(); it != houses_.end();) {
      auto screen = std::static_pointer_cast<ZelkPlugin::ZelkLocalFullScreenAdController>(it->screen.lock());
      if (!screen || screen->isDestroyed()) {
        if (it->request >= 0 && requests_[it->request].kind == RequestKind::Skip) requests_[it->request].earned = true;
        trace("house ad gone");
        it = houses_.erase(it);
        continue;
      }
      if (!std::isfinite(it->clickAt)) {
        engine::GameObject* close = screen->closeButton.get();
        auto* button = close ? close->getComponent<engine::Button>() : nullptr;
        if (button && button->interactable && close->activeInHierarchy())
          it->clickAt = now() + uniform(random_, config_.player.houseCloseSecondsMin, config_.player.houseCloseSecondsMax);
      }
      ++it;
    }
    if (banners > houseBanners_) figures_.houseBannerShows += static_cast<std::int64_t>(banners - houseBanners_);
    houseBanners_ = banners;
    if (waitingForIdle_ && !busy()) {
      waitingForIdle_ = false;
      nextAct_ = now() + uniform(random_, config_.player.reactionSecondsMin, config_.player.reactionSecondsMax);
    }
  }

  // ---- the player
  double nextPlayerDue() const {
    double due = std::min({nextAct_, nextPause_, pauseEnd_, nextSwitch_, switchEnd_, nextOffline_, offlineEnd_});
    for (auto& h : houses_) due = std::min(due, h.clickAt);
    if (backoff_) due = std::min(due, backoff_->nextDue());
    return due;
  }

  bool actDue(bool draining) {
    bool acted = false;
    const double t = now();
    if (backoff_) acted = backoff_->act(t);
    for (auto& h : houses_)
      if (h.clickAt <= t) {
        h.clickAt = kNever;
        if (auto screen = std::static_pointer_cast<ZelkPlugin::ZelkLocalFullScreenAdController>(h.screen.lock()))
          if (auto* close = screen->closeButton.get())
            if (auto* button = close->getComponent<engine::Button>()) {
              trace("player: closes the house ad");
              button->click();
              acted = true;
            }
      }
    if (offlineEnd_ <= t) {
      offlineEnd_ = kNever;
      setOnline(true);
      nextOffline_ = t + exponential(random_, config_.offline.periodsPerHour / 3600.0);
      acted = true;
    }
    if (draining) return acted;
    if (nextOffline_ <= t) {
      nextOffline_ = kNever;
      setOnline(false);
      offlineEnd_ = t + uniform(random_, config_.offline.secondsMin, config_.offline.secondsMax);
      ++figures_.offlinePeriods;
      acted = true;
    }
    if (switchEnd_ <= t) {
      const double away = t - switchStart_;
      switchEnd_ = kNever;
      trace("player: back in the game");
      network_->notifyAppState(platform::ads::AppState::Foreground);
      if (baseline_) baseline_->onForeground();
      openRequest(RequestKind::AppOpen);
      // The game stood still while away: its own plans move on by that much.
      for (double* d : {&nextAct_, &nextPause_, &pauseEnd_})
        if (std::isfinite(*d)) *d += away;
      nextSwitch_ = t + exponential(random_, config_.player.appSwitchesPerMinute / 60.0);
      return true;
    }
    if (std::isfinite(switchEnd_)) return acted;  // away: nothing else happens
    if (nextSwitch_ <= t) {
      nextSwitch_ = kNever;
      switchStart_ = t;
      switchEnd_ = t + uniform(random_, config_.player.backgroundSecondsMin, config_.player.backgroundSecondsMax);
      trace("player: switches to another app");
      network_->notifyAppState(platform::ads::AppState::Background);
      return true;
    }
    if (pauseEnd_ <= t) {
      pauseEnd_ = kNever;
      pause_->setActive(false);
      nextAct_ += t - pauseStart_;
      nextPause_ = t + exponential(random_, config_.player.pausesPerMinute / 60.0);
      trace("player: resumes");
      return true;
    }
    if (std::isfinite(pauseEnd_)) return acted;
    if (nextPause_ <= t) {
      nextPause_ = kNever;
      if (stage_ == Stage::Level && !busy()) {
        pauseStart_ = t;
        pauseEnd_ = t + uniform(random_, config_.player.pauseSecondsMin, config_.player.pauseSecondsMax);
        pause_->setActive(true);
        trace("player: pauses");
        return true;
      }
    }
    if (nextAct_ <= t) {
      if (busy()) {
        nextAct_ = kNever;
        waitingForIdle_ = true;
        return acted;
      }
      advanceStage();
      return true;
    }
    return acted;
  }

  const LevelRow& row() const {
    const size_t i = static_cast<size_t>(std::max(1, level_)) - 1;
    return config_.levels[std::min(i, config_.levels.size() - 1)];
  }

  void showMenu() {
    stage_ = Stage::Menu;
    menu_->setActive(true);
    nextAct_ = now() + uniform(random_, config_.player.menuSecondsMin, config_.player.menuSecondsMax);
    trace("player: main menu");
  }

  void startLevel() {
    menu_->setActive(false);
    complete_->setActive(false);
    over_->setActive(false);
    stage_ = Stage::Level;
    ++figures_.levels;
    const double length = row().seconds * config_.player.levelSecondsScale * uniform(random_, 0.5, 1.5);
    nextAct_ = now() + length;
    nextPause_ = now() + exponential(random_, config_.player.pausesPerMinute / 60.0);
    trace("player: plays level " + std::to_string(level_));
  }

  void advanceStage() {
    const PlayerModel& p = config_.player;
    switch (stage_) {
      case Stage::Start:
        if (p.skipAtStart && !firstSkipDone_) {
          if (!firstLoadsAnswered()) {
            nextAct_ = now() + kStep;
            break;
          }
          firstSkipDone_ = true;
          requestRewardedSkip(requests_[openRequest(RequestKind::Skip)]);
          nextAct_ = std::max(now() + 1.0, 3.0);
          break;
        }
        showMenu();
        nextSwitch_ = now() + exponential(random_, p.appSwitchesPerMinute / 60.0);
        break;
      case Stage::Menu:
        if (facade_ && random_.chance(p.cardTapRate) && tapCard()) break;
        startLevel();
        break;
      case Stage::Level:
        won_ = random_.chance(row().winRate);
        stage_ = Stage::LevelEnding;
        nextPause_ = kNever;
        nextAct_ = now() + 2;  // the outcome is scheduled 2 s after the end
        trace(std::string("player: level ") + std::to_string(level_) + (won_ ? " won" : " lost"));
        break;
      case Stage::LevelEnding:
        (won_ ? complete_ : over_)->setActive(true);
        if (config_.policy == Policy::Baseline) baseline_->showInterstitial();
        openRequest(RequestKind::LevelEnd);
        stage_ = Stage::Panel;
        nextAct_ = now() + uniform(random_, p.panelSecondsMin, p.panelSecondsMax);
        break;
      case Stage::Panel:
        if (won_) {
          ++level_;
          if (random_.chance(p.menuAfterWinRate)) {
            complete_->setActive(false);
            showMenu();
          } else {
            startLevel();
          }
        } else if (random_.chance(p.skipRate)) {
          skip_ = openRequest(RequestKind::Skip);
          requestRewardedSkip(requests_[skip_]);
          stage_ = Stage::SkipWait;
          nextAct_ = now() + 0.5;
        } else {
          afterLoss();
        }
        break;
      case Stage::SkipWait: {
        Request& r = requests_[skip_];
        if (*r.paid > 0) {
          ++level_;  // the skip: the next level
          startLevel();
        } else if (r.shown || clockSeconds() - r.atSeconds > kAttributionSeconds) {
          afterLoss();
        } else {
          nextAct_ = now() + 0.5;
        }
        break;
      }
      case Stage::Done: nextAct_ = kNever; break;
    }
  }

  // A cross-promotion card on the menu, tapped: its store page opens, so the
  // player is in another app for a while and then comes back to the menu.
  bool tapCard() {
    for (auto* card : engine_->findObjectsOfType<CustomCrossPromotion::ZelkCrossPromotion>()) {
      if (card->isDestroyed() || !card->gameObject().activeInHierarchy()) continue;
      trace("player: taps a cross-promotion card");
      card->onCrossPromoClicked();
      switchStart_ = now();
      switchEnd_ = now() + uniform(random_, config_.player.backgroundSecondsMin, config_.player.backgroundSecondsMax);
      nextSwitch_ = kNever;
      network_->notifyAppState(platform::ads::AppState::Background);
      nextAct_ = now() + uniform(random_, config_.player.menuSecondsMin, config_.player.menuSecondsMax);
      return true;
    }
    return false;
  }

  bool firstLoadsAnswered() const {
    for (AdKey k : {AdKey::Static, AdKey::Interstitial, AdKey::Rewarded, AdKey::RewardedInterstitial}) {
      const FormatFigures& f = figures_.formats[static_cast<int>(k)];
      if (f.fills + f.noFills == 0) return false;
    }
    return true;
  }

  void afterLoss() {
    if (random_.chance(config_.player.retryRate)) {
      startLevel();
    } else {
      over_->setActive(false);
      showMenu();
    }
  }

  // What the skip button does: the facade's rewarded ad with the skip as its reward.
  void requestRewardedSkip(Request& r) {
    auto paid = r.paid;
    auto cancels = r.cancels;
    std::function<void()> reward;
    switch (options_.plant) {
      case Plant::None: reward = [paid] { ++*paid; }; break;
      case Plant::DoublePay: reward = [paid] { *paid += 2; }; break;  // an integration that skips twice
      case Plant::LostReward: reward = [] {}; break;                  // one that drops the skip
      case Plant::PaidUnearned:  // one that skips at once, before any ad, and not again after it
        ++*paid;
        reward = [] {};
        break;
    }
    auto cancel = [cancels] { ++*cancels; };
    if (baseline_) {
      baseline_->showRewarded(reward, cancel);
      return;
    }
    if (AdFacade* ads = adFacade()) ads->showRewardedAd(true, reward, cancel);
  }

  void setOnline(bool online) {
    platform::Reachability::set(online ? platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                       : platform::NetworkReachability::NotReachable);
    sim_->setOffline(!online);
    trace(online ? "device: online again" : "device: offline");
  }

  void endSession() {
    trace("player: quits");
    stage_ = Stage::Done;
    nextAct_ = nextPause_ = pauseEnd_ = nextSwitch_ = nextOffline_ = kNever;
    for (auto& [id, ad] : ads_) bannerOff(ad, sessionEnd_);
    switchEnd_ = kNever;  // a player who quits while away does not come back
  }

  // ---- at the end: rewards and revenue, checked
  void account() {
    processNotes();
    struct {
      std::int64_t paid, earned;
    } before{figures_.rewardsPaid, figures_.rewardsEarned};
    std::string unearned;
    for (auto& r : requests_) {
      if (!r.shown || r.late) ++figures_.requests[static_cast<int>(r.kind)].shownBy[static_cast<int>(ShownBy::Nothing)];
      if (r.kind != RequestKind::Skip) continue;
      figures_.rewardsEarned += r.earned;
      figures_.rewardsPaid += std::min(*r.paid, 1);
      figures_.cancels += *r.cancels;
      const std::string when = " for the rewarded skip at " + seconds(r.atSeconds);
      if (*r.paid > 1) {
        ++figures_.rewardsPaidTwice;
        violation("reward paid " + std::to_string(*r.paid) + " times" + when);
      }
      if (r.earned && *r.paid == 0) {
        ++figures_.rewardsLost;
        violation("reward earned and never paid" + when);
      }
      if (*r.paid > 0 && !r.earned) unearned += (unearned.empty() ? "" : ", ") + seconds(r.atSeconds);
    }
    // Every paid skip was earned: watched to its reward, or a fallback or house ad closed.
    const std::int64_t paid = figures_.rewardsPaid - before.paid, earned = figures_.rewardsEarned - before.earned;
    if (paid > earned)
      violation("rewards paid " + std::to_string(paid) + " > earned " + std::to_string(earned) +
                " (paid, never earned: the rewarded skips at " + unearned + ")");
    if (config_.policy == Policy::Baseline) {
      for (auto& f : figures_.formats) f.accountedMicros = f.paidMicros;  // no revenue accounting to check
    } else {
      accountRevenue();
    }
    if (network_->leakedAdCount() > 0)
      violation(std::to_string(network_->leakedAdCount()) + " ad objects dropped without destroy");
  }

  static std::string seconds(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(3) << s << " s";
    return o.str();
  }

  void accountRevenue() {
    for (const auto& e : eventLog_->events()) {
      if (e.name != "paid_ad_impressions_new") continue;
      double value = 0;
      std::string adapter;
      for (const auto& p : e.parameters) {
        if (p.name == "value" && std::holds_alternative<double>(p.value)) value = std::get<double>(p.value);
        if (p.name == "network" && std::holds_alternative<std::string>(p.value)) adapter = std::get<std::string>(p.value);
      }
      for (int i = 0; i < kAdKeys; ++i)
        if (adapter == adapterNameOf(static_cast<AdKey>(i)))
          figures_.formats[i].accountedMicros += std::llround(value * 1e6);
    }
    for (int i = 0; i < kAdKeys; ++i) {
      const std::string key = prefs_keys::revenueKey(adKeyName(static_cast<AdKey>(i)));
      const std::string text = engine_->prefs().getString(key, std::string(prefs_keys::kRevenueDefault));
      if (auto stored = StoredText::read<ZelkPlugin::RevenueDecimal>(
              engine_->prefs(), key, text,
              [](const engine::Culture& c, std::string_view t) { return ZelkPlugin::RevenueDecimal::parse(t, c); }))
        figures_.formats[i].accountedMicros += std::llround(stored->toDouble() * 1e6);
      else
        violation("stored revenue \"" + text + "\" under " + key + " is not a number");
      const FormatFigures& f = figures_.formats[i];
      if (f.paidMicros != f.accountedMicros)
        violation(std::string("revenue of ") + adKeyName(static_cast<AdKey>(i)) + ": the network paid " +
                  std::to_string(f.paidMicros) + " micros, the plugin accounted " + std::to_string(f.accountedMicros));
    }
  }

  static constexpr int kMaxLiveAds = 9;  // seven slots, a replaced object still on screen, one being replaced

  const SimConfig& config_;
  const SessionOptions& options_;
  const std::uint64_t seed_;
  platform::ads::SeededRandom random_;
  SessionFigures figures_;

  std::shared_ptr<TraceSink> traceSink_;
  std::atomic<double> traceNow_{0};
  std::unique_ptr<engine::Engine> engine_;
  engine::ManualClock* clock_ = nullptr;
  std::shared_ptr<PlayerPresenter> presenter_;
  std::shared_ptr<platform::ads::SimulatedNetwork> sim_;
  std::shared_ptr<platform::ads::Network> network_;
  std::shared_ptr<platform::EventLog> eventLog_;
  ZelkPlugin::AdController* facade_ = nullptr;
  std::unique_ptr<BaselineIntegration> baseline_;
  std::unique_ptr<BackoffPolicy> backoff_;
  engine::GameObject *menu_ = nullptr, *complete_ = nullptr, *over_ = nullptr, *pause_ = nullptr;

  std::mutex notesMutex_;
  std::vector<NetworkNote> notes_;
  std::map<platform::ads::AdId, AdInfo> ads_;
  std::vector<Request> requests_;
  std::vector<HouseSeen> houses_;
  size_t houseBanners_ = 0;
  bool loadingUp_ = false;
  int fullScreenUp_ = 0;
  int live_ = 0;

  std::int64_t frames_ = 0;
  Stage stage_ = Stage::Start;
  int level_ = 1;
  bool won_ = false;
  int skip_ = -1;
  bool waitingForIdle_ = false;
  bool firstSkipDone_ = false;
  double sessionEnd_ = 0;
  double nextAct_ = kNever, nextPause_ = kNever, pauseEnd_ = kNever, pauseStart_ = 0;
  double nextSwitch_ = kNever, switchEnd_ = kNever, switchStart_ = 0;
  double nextOffline_ = kNever, offlineEnd_ = kNever;
};

}  // namespace

SessionFigures runSession(const SimConfig& config, std::uint64_t seed, const SessionOptions& options) {
  Session session(config, seed, options);
  return session.run();
}

}  // namespace app::sim
