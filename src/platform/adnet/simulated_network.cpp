/*
 * Simulates an ad network by turning each ad call into a task on the network thread, which later
 * delivers the outcome to the ad object. adCall() reports the call to the observer and passes it
 * on; load() and full-screen show() draw their outcome at once, under mutex_, and schedule only
 * the delivery. Ads that appear become Presentations in onScreen_ and stay there until
 * endPresentation() takes them off. The mutex also guards the random streams, counters and offline
 * flag, and is released before events, observer or presenter run. Tasks hold the network weakly,
 * so pending work does not keep it alive.
 */
#include "platform/adnet/simulated_network.hpp"

#include <algorithm>
#include <cmath>

#include "platform/adnet/ad_object.hpp"

namespace platform::ads {

namespace {

// The + 1 keeps the factor nonzero for a format numbered 0, which would otherwise leave the seed
// unchanged. One draw through the mixer then spreads the few differing bits over the whole stream
// seed.
std::uint64_t streamSeed(std::uint64_t seed, AdFormat format) {
  SeededRandom mix(seed ^ (0xA5A5A5A5ull * (static_cast<std::uint64_t>(format) + 1)));
  return mix.next();
}

// The order must follow the numeric values of AdFormat, because stream() indexes the array by
// them.
std::array<SeededRandom, kAdFormatCount> makeStreams(std::uint64_t seed) {
  return {SeededRandom(streamSeed(seed, AdFormat::Banner)), SeededRandom(streamSeed(seed, AdFormat::Interstitial)),
          SeededRandom(streamSeed(seed, AdFormat::Rewarded)),
          SeededRandom(streamSeed(seed, AdFormat::RewardedInterstitial)),
          SeededRandom(streamSeed(seed, AdFormat::AppOpen))};
}

// A standard normal draw (Box-Muller: two uniform draws).
double normal(SeededRandom& random) {
  // unit() can return 0 but not 1, so the subtraction keeps log() away from zero, where it would
  // be minus infinity.
  const double u1 = 1.0 - random.unit();  // (0, 1]
  const double u2 = random.unit();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Scales the median by exp(sigma * normal), so a normal draw of 0 gives the median itself. With
// median 600, sigma 0.5 and limits 200 to 1200, a draw of 1 gives 989, while a draw of 2 gives
// 1631 and is cut to 1200. If hi is below lo the result is lo, since std::clamp needs ordered
// limits.
std::int64_t logNormal(SeededRandom& random, std::int64_t median, double sigma, std::int64_t lo, std::int64_t hi) {
  const double v = static_cast<double>(median) * std::exp(sigma * normal(random));
  return std::clamp(static_cast<std::int64_t>(std::llround(v)), lo, std::max(lo, hi));
}

AdSignal failure(AdEvent event, AdError error) {
  AdSignal signal = makeSignal(event);
  signal.error = std::move(error);
  return signal;
}

}  // namespace

// The object must be owned by a shared_ptr: with an empty weak_from_this(), the scheduled tasks
// would find no network and do nothing.
std::shared_ptr<SimulatedNetwork> SimulatedNetwork::create(SimulationConfig config,
                                                           std::shared_ptr<Presenter> presenter) {
  return std::make_shared<SimulatedNetwork>(std::move(config), std::move(presenter));
}

// The parameter is moved from first, so the later initialisers read the member config_, which is
// declared before them.
SimulatedNetwork::SimulatedNetwork(SimulationConfig config, std::shared_ptr<Presenter> presenter)
    : config_(std::move(config)),
      presenter_(std::move(presenter)),
      streams_(makeStreams(config_.seed)),
      thread_(config_.clock, config_.threading) {}

SimulatedNetwork::~SimulatedNetwork() { shutdown(); }

// Returns a copy, so the caller can walk the list without the lock while ads come and go.
std::vector<std::shared_ptr<Presentation>> SimulatedNetwork::onScreen() const {
  std::lock_guard lock(mutex_);
  return onScreen_;
}

void SimulatedNetwork::initialize(InitCompleteCallback done) {
  InitializationStatus status;
  status.adapterStatuses[config_.adapterClassName] =
      AdapterStatus{AdapterState::Ready, "Simulated", static_cast<int>(config_.initLatencyMs)};
  // The task captures the status by value and nothing of the network, so it needs no weak pointer.
  thread_.schedule(config_.initLatencyMs, [done = std::move(done), status] {
    if (done) done(status);
  });
}

void SimulatedNetwork::openAdInspector(InspectorClosedCallback closed) {
  thread_.schedule(0, [closed = std::move(closed)] {
    if (closed) closed(std::nullopt);
  });
}

// load() reads the flag when the request is made, so loads already scheduled keep the outcome they
// drew.
void SimulatedNetwork::setOffline(bool offline) {
  std::lock_guard lock(mutex_);
  offline_ = offline;
}

bool SimulatedNetwork::offline() const {
  std::lock_guard lock(mutex_);
  return offline_;
}

void SimulatedNetwork::noteCall(const AdCall& call) {
  if (!config_.observer || !call.ad) return;
  NetworkNote note;
  note.kind = NetworkNote::Kind::Call;
  note.call = call.kind;
  note.accepted = call.accepted;
  note.adId = call.ad->id();
  note.format = call.ad->format();
  note.unitId = call.ad->unitId();
  note.size = call.ad->placement().size;
  note.atMs = thread_.nowMs();
  config_.observer(note);
}

void SimulatedNetwork::deliverNoted(const std::shared_ptr<AdObject>& ad, const AdSignal& signal) {
  // Read before the delivery because a handler may destroy the ad during it, and the note has to
  // tell the two cases apart.
  const bool destroyedBefore = config_.observer && ad->isDestroyed();
  const bool raised = ad->deliver(signal);
  if (!config_.observer) return;
  NetworkNote note;
  note.destroyedBefore = destroyedBefore;
  note.kind = NetworkNote::Kind::Delivery;
  note.accepted = raised;
  note.signal = signal;
  note.adId = ad->id();
  note.format = ad->format();
  note.unitId = ad->unitId();
  note.size = ad->placement().size;
  note.atMs = thread_.nowMs();
  config_.observer(note);
}

void SimulatedNetwork::adCall(const AdCall& call) {
  // Noted before anything is scheduled, so the observer sees the call ahead of its answer.
  noteCall(call);
  switch (call.kind) {
    case AdCallKind::Create:
      break;
    case AdCallKind::Load:
      if (call.accepted) load(call);
      break;
    case AdCallKind::Show:
      // Refused shows are passed on too, since show() may have to answer them with an event.
      show(call);
      break;
    case AdCallKind::Hide:
    case AdCallKind::Destroy:
      if (call.accepted) {
        // Captures only the id, so the queued task does not prolong the life of a destroyed ad.
        const AdId id = call.ad->id();
        std::weak_ptr<SimulatedNetwork> self = weak_from_this();
        thread_.schedule(0, [self, id] {
          if (auto net = self.lock()) net->endPresentation(id);
        });
      }
      break;
  }
}

// The caller must hold mutex_, as the draw advances a shared stream. A log-normal value costs two
// draws and a uniform one costs one, so switching paidSigma on or off shifts all later outcomes of
// that format.
AdValue SimulatedNetwork::drawValueLocked(AdFormat format) {
  const FormatProfile& profile = config_.profile(format);
  const std::int64_t micros = profile.paidSigma > 0
                                  ? logNormal(stream(format), profile.paidMedianMicros, profile.paidSigma,
                                              profile.paidMicrosMin, profile.paidMicrosMax)
                                  : stream(format).between(profile.paidMicrosMin, profile.paidMicrosMax);
  return AdValue{micros, profile.currencyCode, profile.precision};
}

// Needs mutex_ held as well. With equal limits and no sigma the latency is fixed, yet still spends
// one draw.
std::int64_t SimulatedNetwork::drawLatencyLocked(AdFormat format) {
  const FormatProfile& profile = config_.profile(format);
  if (profile.latencySigma > 0)
    return logNormal(stream(format), profile.latencyMedianMs, profile.latencySigma, profile.latencyMinMs,
                     profile.latencyMaxMs);
  return stream(format).between(profile.latencyMinMs, profile.latencyMaxMs);
}

// The outcome is settled here rather than at delivery, so it depends on the order of requests and
// not on when tasks run.
void SimulatedNetwork::load(const AdCall& call) {
  const AdFormat format = call.ad->format();
  const FormatProfile& profile = config_.profile(format);
  if (call.ad->unitId().empty()) {
    // The real network refuses a request without an ad unit; no draw from the
    // seeded streams, so the other ads' fills stay as they were.
    AdSignal refused =
        failure(AdEvent::FailedToLoad, {AdErrorCode::InvalidRequest, "Invalid request: empty ad unit id."});
    refused.loadGeneration = call.loadGeneration;
    std::weak_ptr<SimulatedNetwork> self = weak_from_this();
    thread_.schedule(profile.latencyMinMs, [self, ad = call.ad, refused] {
      if (auto net = self.lock()) net->deliverNoted(ad, refused);
    });
    return;
  }
  bool filled = false, offline = false, answers = true, twice = false;
  std::int64_t latency = 0;
  ResponseInfo info;
  {
    std::lock_guard lock(mutex_);
    offline = offline_;
    if (offline) {
      // Offline loads spend no draws, so the stream resumes where it stood once the network is
      // back.
      latency = config_.offlineLatencyMs;
    } else {
      // The order of these draws is part of what a seed means: reordering them changes the seeded
      // results. The latency is drawn even without a fill, so both outcomes use up the same amount
      // of the stream.
      filled = stream(format).chance(profile.fillRate);
      latency = drawLatencyLocked(format);
      if (profile.neverAnswerRate > 0) answers = !stream(format).chance(profile.neverAnswerRate);
      if (profile.duplicateCallbackRate > 0) twice = stream(format).chance(profile.duplicateCallbackRate);
    }
    // The counter also rises for loads that are never answered, so ids can skip: if the second of
    // three loads stays silent, only sim-1 and sim-3 are seen.
    auto named = config_.adapterClassNameByUnit.find(call.ad->unitId());
    info = ResponseInfo{"sim-" + std::to_string(++responses_),
                        named != config_.adapterClassNameByUnit.end() ? named->second : config_.adapterClassName};
  }
  if (!answers) return;  // the fault: this load is never answered
  AdSignal signal = offline  ? failure(AdEvent::FailedToLoad, {AdErrorCode::NetworkError, "Network error."})
                    : filled ? makeSignal(AdEvent::Loaded)
                             : failure(AdEvent::FailedToLoad, {AdErrorCode::NoFill, "No fill."});
  signal.responseInfo = info;
  signal.loadGeneration = call.loadGeneration;
  std::weak_ptr<SimulatedNetwork> self = weak_from_this();
  // The task owns a reference to the ad, keeping it alive until the answer is delivered.
  thread_.schedule(latency, [self, ad = call.ad, signal, twice] {
    auto net = self.lock();
    if (!net) return;
    // Written out instead of calling deliverNoted(), which does not return whether the ad took the
    // signal; the banner step below needs that.
    const bool destroyedBefore = net->config_.observer && ad->isDestroyed();
    const bool delivered = ad->deliver(signal);
    if (net->config_.observer) {
      NetworkNote note;
      note.destroyedBefore = destroyedBefore;
      note.kind = NetworkNote::Kind::Delivery;
      note.accepted = delivered;
      note.signal = signal;
      note.adId = ad->id();
      note.format = ad->format();
      note.unitId = ad->unitId();
      note.size = ad->placement().size;
      note.atMs = net->thread_.nowMs();
      net->config_.observer(note);
    }
    if (twice) net->deliverNoted(ad, signal);
    // A banner goes up by itself once loaded. Only the first delivery counts here, so a duplicate
    // answer does not trigger it again.
    if (delivered && signal.event == AdEvent::Loaded && ad->format() == AdFormat::Banner) net->showBanner(ad);
  });
}

void SimulatedNetwork::show(const AdCall& call) {
  const AdFormat format = call.ad->format();
  std::weak_ptr<SimulatedNetwork> self = weak_from_this();
  if (!call.accepted) {
    if (call.refusal) {  // a callback-loaded ad shown again: the network says so
      thread_.schedule(0, [self, ad = call.ad, signal = failure(AdEvent::FailedToShow, *call.refusal)] {
        if (auto net = self.lock()) net->deliverNoted(ad, signal);
      });
    }
    return;
  }
  // Banners skip the failure draw, and their value is drawn in showBanner() only if they really go
  // up.
  if (format == AdFormat::Banner) {
    thread_.schedule(0, [self, ad = call.ad] {
      if (auto net = self.lock()) net->showBanner(ad);
    });
    return;
  }
  bool fails = false;
  AdValue paid;
  {
    std::lock_guard lock(mutex_);
    // Both draws are made even when the show fails, so a failure does not shift the outcomes that
    // follow.
    fails = stream(format).chance(config_.profile(format).showFailureRate);
    paid = drawValueLocked(format);
  }
  thread_.schedule(0, [self, ad = call.ad, fails, paid] {
    auto net = self.lock();
    if (!net) return;
    if (fails)
      net->deliverNoted(ad, failure(AdEvent::FailedToShow, {AdErrorCode::ShowFailed, "The ad failed to show."}));
    else
      net->presentFullScreen(ad, paid);
  });
}

// Takes mutex_ itself, so callers must have released it. Appending keeps the list oldest first.
std::shared_ptr<Presentation> SimulatedNetwork::addPresentation(const std::shared_ptr<AdObject>& ad,
                                                                const AdValue& paid) {
  std::lock_guard lock(mutex_);
  auto presentation =
      std::make_shared<Presentation>(++presentations_, weak_from_this(), ad, thread_.nowMs(), paid, config_.reward);
  onScreen_.push_back(presentation);
  return presentation;
}

void SimulatedNetwork::presentFullScreen(const std::shared_ptr<AdObject>& ad, const AdValue& paid) {
  // The ad may have been destroyed between the show call and this task.
  if (ad->isDestroyed()) return;
  // Listed before Opening is delivered, so a handler of that event already finds it in onScreen().
  auto presentation = addPresentation(ad, paid);
  deliverNoted(ad, makeSignal(AdEvent::Opening));
  if (ad->format() == AdFormat::RewardedInterstitial || ad->format() == AdFormat::AppOpen) {
    deliverNoted(ad, makeSignal(AdEvent::ImpressionRecorded));
  }
  if (presenter_) presenter_->present(presentation, thread_);
}

void SimulatedNetwork::showBanner(const std::shared_ptr<AdObject>& ad) {
  const AdState state = ad->state();
  // Checked again here because a handler may have hidden or destroyed the banner since the task
  // was queued.
  if (!state.loaded || state.hidden || state.destroyed) return;
  AdValue paid;
  {
    std::lock_guard lock(mutex_);
    const bool alreadyUp =
        std::any_of(onScreen_.begin(), onScreen_.end(), [&](const auto& p) { return p->adId() == ad->id(); });
    // Reloading or showing a visible banner adds no second presentation, payment or draw.
    if (alreadyUp) return;
    paid = drawValueLocked(AdFormat::Banner);
  }
  auto presentation = addPresentation(ad, paid);
  AdSignal signal = makeSignal(AdEvent::Paid);
  signal.value = paid;
  deliverNoted(ad, signal);  // a banner pays once per show
  if (presenter_) presenter_->present(presentation, thread_);
}

// Does nothing if the ad is not on screen, so a hide followed by a destroy yields a single
// Withdrawn note.
void SimulatedNetwork::endPresentation(AdId adId) {
  std::shared_ptr<Presentation> ended;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(onScreen_.begin(), onScreen_.end(), [&](const auto& p) { return p->adId() == adId; });
    if (it == onScreen_.end()) return;
    ended = *it;
    onScreen_.erase(it);
  }
  // The lock is released by now, so the observer and presenter run without it; the local pointer
  // keeps the presentation alive after the erase.
  ended->markWithdrawn();
  if (config_.observer) {
    NetworkNote note;
    note.kind = NetworkNote::Kind::Withdrawn;
    note.adId = adId;
    note.format = ended->format();
    note.unitId = ended->unitId();
    note.size = ended->placement().size;
    note.atMs = thread_.nowMs();
    config_.observer(note);
  }
  if (presenter_) presenter_->withdraw(ended);
}

void SimulatedNetwork::shutdown() {
  // Stopped before the list is emptied, so that tasks do not add to it afterwards.
  thread_.stop();
  std::vector<std::shared_ptr<Presentation>> dropped;
  {
    std::lock_guard lock(mutex_);
    // The swap lets the presentations be released after the lock is gone. No Withdrawn notes are
    // sent for them.
    dropped.swap(onScreen_);
  }
}

}  // namespace platform::ads
