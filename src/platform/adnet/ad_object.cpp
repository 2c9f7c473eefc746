/*
 * Turns calls on an ad object into state changes and back-end calls, and back-end signals into
 * events. Load, show, hide and destroy share one path: build an AdCall, decide acceptance and
 * update state_ under mutex_, then record and send it after unlocking, even when refused. Signals
 * come back through deliver, which passes the gate, filters them, applies their state change and
 * hands them to the subclass's raise. mutex_ guards state_, responseInfo_ and handedOut_; id,
 * format, unit id and placement are const and read without it.
 */
#include "platform/adnet/ad_object.hpp"

#include "engine/log.hpp"
#include "platform/adnet/network_link.hpp"

namespace platform::ads {

namespace {

// How each format treats show(); everything else is shared.
enum class ShowRule {
  Banner,      // makes a hidden banner visible again; always accepted
  WhenLoaded,  // accepted when loaded and not presenting; consumes the load
  Once,        // accepted once; a second show is refused with AdReused
};

ShowRule showRule(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return ShowRule::Banner;
    case AdFormat::Interstitial:
    case AdFormat::Rewarded:
      return ShowRule::WhenLoaded;
    case AdFormat::RewardedInterstitial:
    case AdFormat::AppOpen:
      return ShowRule::Once;
  }
  return ShowRule::WhenLoaded;
}

bool isLoadAnswer(AdEvent event) { return event == AdEvent::Loaded || event == AdEvent::FailedToLoad; }

}  // namespace

const char* adEventName(AdEvent event) {
  switch (event) {
    case AdEvent::Loaded:
      return "loaded";
    case AdEvent::FailedToLoad:
      return "failed_to_load";
    case AdEvent::Opening:
      return "opening";
    case AdEvent::Closed:
      return "closed";
    case AdEvent::FailedToShow:
      return "failed_to_show";
    case AdEvent::Paid:
      return "paid";
    case AdEvent::Reward:
      return "reward";
    case AdEvent::ImpressionRecorded:
      return "impression_recorded";
  }
  return "unknown";
}

AdObject::AdObject(std::shared_ptr<detail::NetworkLink> link, AdFormat format, std::string unitId,
                   AdPlacement placement)
    : link_(std::move(link)),
      id_(link_->nextId()),
      format_(format),
      unitId_(std::move(unitId)),
      placement_(placement) {}

AdObject::~AdObject() {
  std::lock_guard lock(mutex_);
  if (handedOut_ && !state_.destroyed) {
    link_->countLeak();
    engine::log().warning("ad network: " + label() + " (unit " + unitId_ +
                          ") was released without destroy(); call destroy() before dropping an ad object");
  }
}

std::string AdObject::label() const { return std::string(adFormatName(format_)) + "#" + std::to_string(id_); }

ResponseInfo AdObject::responseInfo() const {
  std::lock_guard lock(mutex_);
  return responseInfo_;
}

bool AdObject::isDestroyed() const {
  std::lock_guard lock(mutex_);
  return state_.destroyed;
}

AdState AdObject::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool AdObject::isLoadedNow() const {
  std::lock_guard lock(mutex_);
  return state_.loaded && !state_.destroyed;
}

bool AdObject::isVisibleNow() const {
  std::lock_guard lock(mutex_);
  return state_.loaded && !state_.hidden && !state_.destroyed;
}

void AdObject::markHandedOut() {
  std::lock_guard lock(mutex_);
  handedOut_ = true;
}

// shared_from_this() needs a shared_ptr that already owns the object, so this runs after
// construction and cannot move into the constructor.
void AdObject::announceCreated() {
  link_->record(label() + " create " + unitId_);
  send(makeCall(AdCallKind::Create, shared_from_this()));
}

// Callers must have released mutex_: a back end may call deliver() or state() from inside adCall,
// and both lock it again.
void AdObject::send(AdCall call) { link_->backend().adCall(call); }

void AdObject::callLoad(const AdRequest& request) {
  AdCall call = makeCall(AdCallKind::Load, shared_from_this());
  call.request = request;
  {
    std::lock_guard lock(mutex_);
    if (state_.destroyed) {
      call.accepted = false;
    } else {
      state_.loadPending = true;
      // Incremented before use, so the first load is generation 1 and 0 stays free to mean the
      // latest load. loaded is left alone: an ad already loaded still counts as loaded while its
      // reload is pending.
      call.loadGeneration = ++state_.loadGeneration;
    }
  }
  if (!call.accepted) {
    engine::log().warning("ad network: loadAd on destroyed " + label() + " ignored; create a new ad object");
  }
  link_->record(label() + " load" + (call.accepted ? "" : " (refused)"));
  send(std::move(call));
}

bool AdObject::callShow() {
  AdCall call = makeCall(AdCallKind::Show, shared_from_this());
  {
    std::lock_guard lock(mutex_);
    if (state_.destroyed) {
      call.accepted = false;
    } else {
      switch (showRule(format_)) {
        case ShowRule::Banner:
          state_.hidden = false;
          // A show before the first load only clears hidden; shown stays false until a show finds
          // the banner loaded.
          state_.shown = state_.shown || state_.loaded;
          break;
        case ShowRule::WhenLoaded:
          // After load and show, loaded is false and presenting true, so a second show is refused.
          // A reload finishing meanwhile sets loaded again, but show stays refused until Closed or
          // FailedToShow clears presenting.
          call.accepted = state_.loaded && !state_.presenting;
          if (call.accepted) {
            state_.loaded = false;  // single use: a shown ad is no longer loaded
            state_.presenting = true;
            state_.shown = true;
          }
          break;
        case ShowRule::Once:
          call.accepted = !state_.shown;
          if (call.accepted) {
            state_.presenting = true;
            state_.shown = true;
          } else {
            call.refusal = AdError{AdErrorCode::AdReused, "The ad has already been shown."};
          }
          break;
      }
    }
  }
  link_->record(label() + " show" + (call.accepted ? "" : " (refused)"));
  const bool accepted = call.accepted;
  send(std::move(call));
  return accepted;
}

void AdObject::callHide() {
  AdCall call = makeCall(AdCallKind::Hide, shared_from_this());
  {
    std::lock_guard lock(mutex_);
    if (state_.destroyed)
      call.accepted = false;
    else
      state_.hidden = true;
  }
  link_->record(label() + " hide" + (call.accepted ? "" : " (refused)"));
  send(std::move(call));
}

void AdObject::callDestroy() {
  AdCall call = makeCall(AdCallKind::Destroy, shared_from_this());
  {
    std::lock_guard lock(mutex_);
    if (state_.destroyed) {
      call.accepted = false;
    } else {
      state_.destroyed = true;
      state_.loaded = false;
      state_.loadPending = false;
      state_.presenting = false;
    }
  }
  // Closed with mutex_ released, because a deliver already inside the gate on another thread may
  // still need mutex_ to finish; holding it here would deadlock.
  if (call.accepted) gate_.close();  // no event of this object starts after this
  link_->record(label() + " destroy" + (call.accepted ? "" : " (again)"));
  send(std::move(call));
}

bool AdObject::deliver(const AdSignal& signal) {
  // Held until deliver returns, so the handlers run inside the gate and a destroy on another
  // thread waits for them.
  GatePass pass(gate_);
  if (!pass) return false;
  {
    std::lock_guard lock(mutex_);
    if (state_.destroyed) return false;
    if (isLoadAnswer(signal.event)) {
      // After two loads the generation is 2: an answer carrying 1 is dropped, one carrying 2 or 0
      // is taken. Taking it clears loadPending, so a duplicate answer is dropped too.
      const bool stale = signal.loadGeneration != 0 && signal.loadGeneration != state_.loadGeneration;
      if (!state_.loadPending || stale) return false;
      state_.loadPending = false;
    }
    switch (signal.event) {
      case AdEvent::Loaded:
        state_.loaded = true;
        responseInfo_ = signal.responseInfo;
        break;
      case AdEvent::FailedToLoad:
        // responseInfo_ keeps the value of the last successful load.
        state_.loaded = false;
        break;
      case AdEvent::Closed:
      case AdEvent::FailedToShow:
        state_.presenting = false;
        break;
      default:
        break;
    }
  }
  // Raised after unlocking, so a handler can call back into this object, for example to load again
  // or destroy it.
  raise(signal);
  return true;
}

}  // namespace platform::ads
