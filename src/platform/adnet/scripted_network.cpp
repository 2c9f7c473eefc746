/*
 * A back end driven by hand: it records what the ads and the Network ask for, and answers only
 * when a test calls a method such as succeedLoad, pay or close. adCall() keeps one entry per
 * created ad, which the queries return as snapshots. Answers are built as signals and go through
 * raise(), which finds the ad and delivers on the calling thread or on the network thread. mutex_
 * guards the records and is released before callbacks or signals run.
 */
#include "platform/adnet/scripted_network.hpp"

namespace platform::ads {

ScriptedNetwork::ScriptedNetwork() = default;

ScriptedNetwork::~ScriptedNetwork() { shutdown(); }

// Call with mutex_ held. The state is read from the living ad at this moment; once the ad is
// released it stays at its default, while the counters and last request remain.
ScriptedAd ScriptedNetwork::snapshot(const Entry& entry) {
  ScriptedAd info = entry.info;
  auto ad = entry.ad.lock();
  if (!ad) ad = entry.keepAlive;
  info.released = ad == nullptr;
  if (ad) info.state = ad->state();
  return info;
}

std::vector<ScriptedAd> ScriptedNetwork::ads() const {
  std::lock_guard lock(mutex_);
  std::vector<ScriptedAd> out;
  for (const auto& entry : entries_) out.push_back(snapshot(entry));
  return out;
}

std::vector<ScriptedAd> ScriptedNetwork::find(AdFormat format, std::string_view unitId) const {
  std::lock_guard lock(mutex_);
  std::vector<ScriptedAd> out;
  for (const auto& entry : entries_) {
    // An empty unitId matches every unit of the format.
    if (entry.info.format == format && (unitId.empty() || entry.info.unitId == unitId)) {
      out.push_back(snapshot(entry));
    }
  }
  return out;
}

std::optional<ScriptedAd> ScriptedNetwork::last(AdFormat format, std::string_view unitId) const {
  auto found = find(format, unitId);
  if (found.empty()) return std::nullopt;
  // Entries are appended on create, so this is the newest ad created, not the one loaded or shown
  // last.
  return found.back();
}

std::optional<ScriptedAd> ScriptedNetwork::ad(AdId id) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.info.id == id) return snapshot(entry);
  }
  return std::nullopt;
}

std::optional<AdRequest> ScriptedNetwork::lastRequest() const {
  std::lock_guard lock(mutex_);
  return lastRequest_;
}

int ScriptedNetwork::initializeCount() const {
  std::lock_guard lock(mutex_);
  return initializeCount_;
}

int ScriptedNetwork::inspectorOpenCount() const {
  std::lock_guard lock(mutex_);
  return inspectorOpenCount_;
}

InitializationStatus ScriptedNetwork::readyStatus() {
  InitializationStatus status;
  status.adapterStatuses[kScriptedAdapterClassName] = AdapterStatus{AdapterState::Ready, "Ready", 0};
  return status;
}

// Returns only once the work has run, or was dropped because the thread stopped. That is why
// callers can capture locals by reference. They must not hold mutex_, since the work may call back
// into this object.
void ScriptedNetwork::run(On on, const std::function<void()>& work) {
  if (on == On::testThread)
    work();
  else
    thread_.runAndWait(work);
}

bool ScriptedNetwork::completeInitialization(InitializationStatus status, On on) {
  std::vector<InitCompleteCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the list, so each request is answered once. An initialize() made from
    // inside a callback queues for the next completion.
    callbacks.swap(pendingInit_);
  }
  run(on, [&] {
    for (auto& callback : callbacks) {
      if (callback) callback(status);
    }
  });
  // Tells whether requests were waiting, not whether a callback ran: an empty callback still
  // counts.
  return !callbacks.empty();
}

bool ScriptedNetwork::closeInspector(std::optional<AdError> error, On on) {
  std::vector<InspectorClosedCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    callbacks.swap(openInspectors_);
  }
  run(on, [&] {
    for (auto& callback : callbacks) {
      if (callback) callback(error);
    }
  });
  return !callbacks.empty();
}

ScriptedNetwork::Entry* ScriptedNetwork::entryLocked(AdId id) {
  for (auto& entry : entries_) {
    if (entry.info.id == id) return &entry;
  }
  return nullptr;
}

// Returns a strong reference, or null for an unknown or released ad. The reference lets the caller
// deliver without mutex_ while the ad cannot vanish.
std::shared_ptr<AdObject> ScriptedNetwork::liveAd(AdId id, bool releaseKeepAlive) {
  std::lock_guard lock(mutex_);
  Entry* entry = entryLocked(id);
  if (!entry) return nullptr;
  auto ad = entry->ad.lock();
  if (!ad) ad = entry->keepAlive;
  if (releaseKeepAlive) entry->keepAlive.reset();  // the local `ad` keeps it alive through the delivery
  return ad;
}

bool ScriptedNetwork::raise(AdId id, const AdSignal& signal, On on) {
  const bool isLoadAnswer = signal.event == AdEvent::Loaded || signal.event == AdEvent::FailedToLoad;
  if (isLoadAnswer) {
    // Checked first without releasing keepAlive: an answer nobody waits for must leave the entry
    // as it was. Other signals skip this check and depend on what deliver() returns.
    auto probe = liveAd(id, false);
    if (!probe || !probe->state().loadPending) return false;
  }
  // Either load answer ends the back end's hold. After a success the ad lives on only if the
  // callback kept it; after a failure the callback gets no ad, so a callback-loaded one normally
  // dies when this reference goes.
  auto ad = liveAd(id, isLoadAnswer);
  if (!ad) return false;
  bool delivered = false;
  // Stays false when the network thread has stopped and drops the work.
  run(on, [&] { delivered = ad->deliver(signal); });
  return delivered;
}

bool ScriptedNetwork::succeedLoad(AdId id, On on, std::optional<ResponseInfo> info) {
  AdSignal signal = makeSignal(AdEvent::Loaded);
  // Without a given info, ad 3 reports the response id "scripted-3".
  signal.responseInfo = info ? *info : ResponseInfo{"scripted-" + std::to_string(id), kScriptedAdapterClassName};
  return raise(id, signal, on);
}

bool ScriptedNetwork::failLoad(AdId id, AdError error, On on) {
  AdSignal signal = makeSignal(AdEvent::FailedToLoad);
  signal.error = std::move(error);
  return raise(id, signal, on);
}

bool ScriptedNetwork::open(AdId id, On on) { return raise(id, makeSignal(AdEvent::Opening), on); }

bool ScriptedNetwork::failShow(AdId id, AdError error, On on) {
  AdSignal signal = makeSignal(AdEvent::FailedToShow);
  signal.error = std::move(error);
  return raise(id, signal, on);
}

bool ScriptedNetwork::pay(AdId id, AdValue value, On on) {
  AdSignal signal = makeSignal(AdEvent::Paid);
  signal.value = std::move(value);
  return raise(id, signal, on);
}

bool ScriptedNetwork::reward(AdId id, Reward reward, On on) {
  AdSignal signal = makeSignal(AdEvent::Reward);
  signal.reward = std::move(reward);
  return raise(id, signal, on);
}

bool ScriptedNetwork::close(AdId id, On on) { return raise(id, makeSignal(AdEvent::Closed), on); }

bool ScriptedNetwork::recordImpression(AdId id, On on) {
  return raise(id, makeSignal(AdEvent::ImpressionRecorded), on);
}

void ScriptedNetwork::initialize(InitCompleteCallback done) {
  std::lock_guard lock(mutex_);
  ++initializeCount_;
  // Held until completeInitialization(); shutdown() discards it without calling it.
  pendingInit_.push_back(std::move(done));
}

void ScriptedNetwork::openAdInspector(InspectorClosedCallback closed) {
  std::lock_guard lock(mutex_);
  ++inspectorOpenCount_;
  openInspectors_.push_back(std::move(closed));
}

void ScriptedNetwork::adCall(const AdCall& call) {
  // Declared before the lock guard, hence destroyed after it, so an ad's destructor does not run
  // under mutex_.
  std::shared_ptr<AdObject> released;  // dropped outside the lock
  std::lock_guard lock(mutex_);
  if (call.kind == AdCallKind::Create) {
    Entry entry;
    entry.info.id = call.ad->id();
    entry.info.format = call.ad->format();
    entry.info.unitId = call.ad->unitId();
    entry.info.placement = call.ad->placement();
    entry.ad = call.ad;
    const bool handedOverOnLoad =
        call.ad->format() == AdFormat::RewardedInterstitial || call.ad->format() == AdFormat::AppOpen;
    // The caller of load() has no reference to these formats until the answer arrives, so the
    // entry owns the ad meanwhile. Other formats are held by their creator, and a weak reference
    // is enough.
    if (handedOverOnLoad) entry.keepAlive = call.ad;
    entries_.push_back(std::move(entry));
    return;
  }
  Entry* entry = entryLocked(call.ad->id());
  if (!entry) return;
  ScriptedAd& info = entry->info;
  switch (call.kind) {
    case AdCallKind::Load:
      ++info.loadCount;
      info.lastRequest = call.request;
      lastRequest_ = call.request;
      break;
    case AdCallKind::Show:
      ++info.showCount;
      // A refused show counts in both: one accepted and one refused give showCount 2 and
      // refusedShowCount 1.
      if (!call.accepted) ++info.refusedShowCount;
      break;
    case AdCallKind::Hide:
      ++info.hideCount;
      break;
    case AdCallKind::Destroy:
      ++info.destroyCount;
      // Destroying an ad before its load is answered also ends the hold taken at creation.
      released = std::move(entry->keepAlive);
      break;
    case AdCallKind::Create:
      break;
  }
}

// Can run twice, from the Network's destructor and from this one; the second pass finds nothing
// left to release.
void ScriptedNetwork::shutdown() {
  // Stopped before mutex_ is taken: joining with it held would deadlock if running work needed the
  // lock.
  thread_.stop();
  std::vector<Entry> entries;
  std::vector<InitCompleteCallback> init;
  std::vector<InspectorClosedCallback> inspectors;
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      // Only keepAlive is moved out. The info and weak reference are copied, so entries_ still
      // answers queries after shutdown.
      entries.push_back(Entry{entry.info, entry.ad, std::move(entry.keepAlive)});
    }
    init.swap(pendingInit_);
    inspectors.swap(openInspectors_);
  }
  // What was held is released here, outside the lock.
}

}  // namespace platform::ads
