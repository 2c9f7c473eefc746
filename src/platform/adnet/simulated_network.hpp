#pragma once
// SimulatedNetwork: the back end for play and simulation. Loads fill or fail
// by a fill rate after a random latency, shows fail by a failure rate, and
// every impression pays a random value; all drawn from a seeded source, one
// stream per format, so the same seed and the same order of requests give
// the same fills, latencies, failures and values.
//
// Every callback and event arrives on the network thread. With the manual
// clock (the default) nothing runs until the driver calls advance(ms) or
// pump(): a headless runner stepping its clock gets the same sequence for the
// same seed. With the real-time clock the network runs on its own (the window).
//
// Shown ads go to the Presenter (see presenter.hpp); onScreen() lists them.
// Without a presenter they stay on screen until Presentation::close().
//
// Use: auto sim = SimulatedNetwork::create(config, std::make_shared<HeadlessAutoPresenter>());
//      Network net(sim); ... sim->advance(16);
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adnet/backend.hpp"
#include "platform/adnet/network_thread.hpp"
#include "platform/adnet/presenter.hpp"
#include "platform/adnet/seeded_random.hpp"

namespace platform::ads {

struct FormatProfile {
  double fillRate = 0.9;            // 0..1: share of loads that fill
  std::int64_t latencyMinMs = 200;  // load latency, ms (typical 200..1500)
  std::int64_t latencyMaxMs = 1200;
  // > 0: the latency is log-normal with this median and shape (typical 0.5),
  // clamped to [latencyMinMs, latencyMaxMs]; 0: uniform between them.
  double latencySigma = 0;
  std::int64_t latencyMedianMs = 600;
  double showFailureRate = 0.02;     // 0..1: share of accepted shows that fail
  std::int64_t paidMicrosMin = 500;  // value of one impression, micros (500 = $0.0005)
  std::int64_t paidMicrosMax = 20000;
  double paidSigma = 0;  // > 0: log-normal value with paidMedianMicros, clamped as above
  std::int64_t paidMedianMicros = 3000;
  std::string currencyCode = "USD";
  PrecisionType precision = PrecisionType::Estimated;
  // Faults, 0..1 each (0: never, and no random draw is spent on them).
  double neverAnswerRate = 0;        // a load is never answered
  double duplicateCallbackRate = 0;  // a load answer or a close is delivered twice
};

// What the network did, for observers (a simulator's accounting). Calls are
// noted on the caller's thread when made; deliveries on the network thread
// after the ad object took (or refused) them.
struct NetworkNote {
  enum class Kind { Call, Delivery, Withdrawn };  // Withdrawn: it left the screen (banners: time on screen)
  Kind kind = Kind::Call;
  AdCallKind call = AdCallKind::Create;  // Call
  bool accepted = true;                  // Call: the object accepted it; Delivery: the object raised it
  bool destroyedBefore = false;          // Delivery: the object was destroyed before it began
  AdSignal signal;                       // Delivery
  AdId adId = 0;
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  AdSize size;            // banners
  std::int64_t atMs = 0;  // network clock
};
using NetworkObserver = std::function<void(const NetworkNote&)>;

struct SimulationConfig {
  std::uint64_t seed = 1;
  ClockMode clock = ClockMode::Manual;
  Threading threading = Threading::OwnThread;                      // Inline: the manual clock's work runs in advance()
  std::array<FormatProfile, kAdFormatCount> formats{};             // indexed by AdFormat
  std::int64_t initLatencyMs = 300;                                // until initialize's callback
  std::string adapterClassName = "platform.ads.SimulatedAdapter";  // in every response info
  std::map<std::string, std::string> adapterClassNameByUnit;       // per unit id, instead of the one above
  Reward reward{"coins", 1};                                       // what rewarded formats grant
  std::int64_t offlineLatencyMs = 100;                             // offline: loads fail after this long
  NetworkObserver observer;                                        // optional; must not call back into the network
  FormatProfile& profile(AdFormat format) { return formats[static_cast<int>(format)]; }
  const FormatProfile& profile(AdFormat format) const { return formats[static_cast<int>(format)]; }
};

class SimulatedNetwork final : public Backend, public std::enable_shared_from_this<SimulatedNetwork> {
 public:
  static std::shared_ptr<SimulatedNetwork> create(SimulationConfig config,
                                                  std::shared_ptr<Presenter> presenter);  // presenter may be null
  ~SimulatedNetwork() override;

  const SimulationConfig& config() const { return config_; }
  NetworkThread& thread() { return thread_; }
  std::int64_t nowMs() const { return thread_.nowMs(); }
  void advance(std::int64_t ms) { thread_.advance(ms); }        // manual clock: run what falls due in the next ms
  void pump() { thread_.advance(0); }                           // manual clock: run what is due now
  std::vector<std::shared_ptr<Presentation>> onScreen() const;  // what is on screen now, oldest first
  std::thread::id networkThreadId() const { return thread_.id(); }
  // Offline: every load from now on fails with a network error (shows of
  // loaded ads still work). Any thread.
  void setOffline(bool offline);
  bool offline() const;
  // Delivers a signal to an ad object on the network thread now and tells the
  // observer (presenters use it for their events).
  void deliverNoted(const std::shared_ptr<AdObject>& ad, const AdSignal& signal);

  // --- Backend
  void initialize(InitCompleteCallback done) override;
  void openAdInspector(InspectorClosedCallback closed) override;
  void adCall(const AdCall& call) override;
  void shutdown() override;

  SimulatedNetwork(SimulationConfig config, std::shared_ptr<Presenter> presenter);  // use create()

 private:
  friend class Presentation;
  SeededRandom& stream(AdFormat format) { return streams_[static_cast<int>(format)]; }
  AdValue drawValueLocked(AdFormat format);
  std::int64_t drawLatencyLocked(AdFormat format);
  void noteCall(const AdCall& call);
  void load(const AdCall& call);
  void show(const AdCall& call);
  void presentFullScreen(const std::shared_ptr<AdObject>& ad, const AdValue& paid);  // network thread
  void showBanner(const std::shared_ptr<AdObject>& ad);                              // network thread
  void endPresentation(AdId adId);                                                   // network thread
  std::shared_ptr<Presentation> addPresentation(const std::shared_ptr<AdObject>& ad, const AdValue& paid);

  const SimulationConfig config_;
  const std::shared_ptr<Presenter> presenter_;
  mutable std::mutex mutex_;
  std::array<SeededRandom, kAdFormatCount> streams_;
  std::uint64_t responses_ = 0;
  std::uint64_t presentations_ = 0;
  std::vector<std::shared_ptr<Presentation>> onScreen_;
  bool offline_ = false;
  NetworkThread thread_;
};

}  // namespace platform::ads
