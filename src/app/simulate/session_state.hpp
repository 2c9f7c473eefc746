#pragma once
// What the parts of one simulated session share (internal to the simulator):
// the session's config, seed and random stream, its figures, the engine, the
// simulated network and the plugin's facade, the screens that ask for ads,
// and the frame clock. The stepper (session.cpp) owns it and builds the
// engine; the invariants (invariants.hpp) and the player model (player.hpp)
// read and act through it.
//
// Time: frames of 1/64 s (exact in binary, so a jump of k frames adds up to
// the same clock as k single frames).
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "ads/AdConfig.hpp"
#include "ads/AdController.hpp"
#include "ads/house/HouseAdAssets.hpp"
#include "app/simulate/config.hpp"
#include "app/simulate/policies.hpp"
#include "app/simulate/session.hpp"
#include "engine/engine.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/simulated_network.hpp"
#include "platform/event_log.hpp"

namespace app::sim {

struct SessionAssets {
  ZelkPlugin::AdConfig ads;
  std::optional<ZelkPlugin::HouseAdAssets> house;
  std::string houseError;
};

// The plugin's settings for a config: the shipped ad_config.json with the
// config's "plugin" keys laid over it, and the simulator's unit ids. Read
// once per distinct config and kept for the process.
const ZelkPlugin::AdConfig& pluginConfigFor(const SimConfig& config);

// Unit ids of their own per format, so that every network object and every
// revenue event names the plugin format it belongs to.
inline const std::array<std::string, kAdKeys> kUnits = {"sim/BANNER",       "sim/NATIVE",   "sim/STATIC",
                                                        "sim/INTERSTITIAL", "sim/REWARDED", "sim/REWARDED_INTERSTITIAL",
                                                        "sim/APP_OPEN"};
std::optional<AdKey> keyOfUnit(const std::string& unit);
inline std::string adapterNameOf(AdKey key) { return std::string("sim.") + adKeyName(key); }

inline constexpr double kStep = 1.0 / 64.0;        // seconds per frame: exact in binary
inline constexpr double kStepMs = 1000.0 / 64.0;   // 15.625
inline constexpr double kAttributionSeconds = 30;  // a show this long after a request no longer answers it
inline constexpr double kNever = std::numeric_limits<double>::infinity();

inline double uniform(platform::ads::SeededRandom& r, double lo, double hi) { return lo + (hi - lo) * r.unit(); }
inline double exponential(platform::ads::SeededRandom& r, double perSecond) {
  if (perSecond <= 0) return kNever;
  return -std::log(1.0 - r.unit()) / perSecond;
}
inline std::int64_t toMs(double s) { return static_cast<std::int64_t>(std::llround(s * 1000.0)); }
inline std::string secondsText(double s) {
  std::ostringstream o;
  o << std::fixed << std::setprecision(3) << s << " s";
  return o.str();
}

struct SessionState {
  SessionState(const SimConfig& c, std::uint64_t s, const SessionOptions& o)
      : config(c), options(o), seed(s), random(s * 0x9E3779B97F4A7C15ull + 17) {
    figures.seed = s;
    figures.minutes = c.sessionMinutes;
  }

  const SimConfig& config;
  const SessionOptions& options;
  const std::uint64_t seed;
  platform::ads::SeededRandom random;  // the player's and the stepper's draws, in one order
  SessionFigures figures;

  std::unique_ptr<engine::Engine> engine;
  engine::ManualClock* clock = nullptr;
  std::shared_ptr<platform::ads::SimulatedNetwork> sim;
  std::shared_ptr<platform::ads::Network> network;
  std::shared_ptr<platform::EventLog> eventLog;
  ZelkPlugin::AdController* facade = nullptr;
  std::unique_ptr<BaselineIntegration> baseline;
  std::unique_ptr<BackoffPolicy> backoff;
  engine::GameObject *menu = nullptr, *complete = nullptr, *over = nullptr, *pause = nullptr;

  std::int64_t frames = 0;
  double sessionEnd = 0;
  std::atomic<double> traceNow{0};

  double now() const { return static_cast<double>(frames) * kStep; }
  // The network's clock now, in seconds: requests and shows are stamped with
  // it, so that a show the network puts up at once is not "before" its request.
  double clockSeconds() const { return static_cast<double>(networkTargetMs(frames)) / 1000.0; }
  static std::int64_t networkTargetMs(std::int64_t frames) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(frames) * kStepMs));
  }

  void trace(const std::string& text) {
    if (options.trace)
      *options.trace << std::fixed << std::setprecision(3) << std::setw(9) << now() << "  " << text << "\n";
  }
  void violation(const std::string& what) {
    figures.violations.push_back({seed, now(), what});
    trace("VIOLATION " + what);
  }
};

}  // namespace app::sim
