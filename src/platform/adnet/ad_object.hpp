#pragma once
// AdObject: the part every ad format shares (id, unit id, state, the back-end
// link, the destroy gate). Subclasses say only how their calls and events
// differ (see the format table in ad_object.cpp).
//
// Lifecycle, as this network implements it:
//   loadAd        -> load pending; the answer arrives later as Loaded or
//                    FailedToLoad (a newer loadAd supersedes an older one:
//                    the older answer is dropped).
//   Loaded        -> loaded; response info set. A banner is visible from now
//                    on unless it was hidden.
//   show          -> banner: visible again (if loaded). Interstitial and
//                    rewarded: accepted only when loaded and not presenting;
//                    the ad is single-use, so isLoaded() turns false at once.
//                    A refused show raises nothing. Rewarded interstitial and
//                    app-open: accepted once; a second show is refused with
//                    AdReused (the simulated network answers it with a failed
//                    to present, the scripted one only records it).
//   destroy       -> destroyed: not loaded, not visible, and no event of this
//                    object starts after destroy() returns (events in flight
//                    on other threads are waited for). Later calls are logged
//                    and ignored.
// Dropping the last reference to an object handed out to the caller without
// destroy() counts a leak on its Network (Network::leakedAdCount) and writes
// a warning: real SDKs keep the native ad alive in that case.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/adnet/backend.hpp"
#include "platform/adnet/dispatch_gate.hpp"
#include "platform/adnet/types.hpp"

namespace platform::ads {

namespace detail {
class NetworkLink;
}

// The events a back end can raise on an ad object. Their names per format:
// Opening = opening (banner: a tap opened the ad's page) / presented;
// Closed = closed / dismissed; FailedToShow = failed to show / to present.
enum class AdEvent { Loaded, FailedToLoad, Opening, Closed, FailedToShow, Paid, Reward, ImpressionRecorded };
const char* adEventName(AdEvent event);  // "loaded", "failed_to_load", ...

struct AdSignal {
  AdEvent event = AdEvent::Loaded;
  AdError error;                     // FailedToLoad, FailedToShow
  AdValue value;                     // Paid
  Reward reward;                     // Reward
  ResponseInfo responseInfo;         // Loaded
  std::uint64_t loadGeneration = 0;  // Loaded, FailedToLoad: 0 = the latest load
};

inline AdSignal makeSignal(AdEvent event) {  // a signal with default payload
  AdSignal signal;
  signal.event = event;
  return signal;
}

// Creation parameters (size and position for banners, orientation for app-open).
struct AdPlacement {
  AdSize size;
  AdPosition position = AdPosition::Bottom;
  Orientation orientation = Orientation::Portrait;
};

// A snapshot of an object's state, for back ends and tests.
struct AdState {
  bool loadPending = false;
  bool loaded = false;
  bool hidden = false;      // banners: hide() was called last
  bool presenting = false;  // full-screen: show accepted, not yet closed or failed
  bool shown = false;       // a show was accepted at least once
  bool destroyed = false;
  std::uint64_t loadGeneration = 0;  // of the latest loadAd
};

class AdObject : public std::enable_shared_from_this<AdObject> {
 public:
  virtual ~AdObject();
  AdObject(const AdObject&) = delete;
  AdObject& operator=(const AdObject&) = delete;

  AdId id() const { return id_; }
  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unitId_; }
  const AdPlacement& placement() const { return placement_; }
  std::string label() const;          // "interstitial#3", used in the call log
  ResponseInfo responseInfo() const;  // of the latest successful load; empty before
  bool isDestroyed() const;
  AdState state() const;

  // Back ends: raises one event on this object, on the calling thread, after
  // applying its state change. False when destroyed or when a load answer is
  // stale or not awaited. Any thread.
  bool deliver(const AdSignal& signal);

 protected:
  AdObject(std::shared_ptr<detail::NetworkLink> link, AdFormat format, std::string unitId, AdPlacement placement);
  void callLoad(const AdRequest& request);         // the shared loadAd
  bool callShow();                                 // the shared show; true when accepted
  void callHide();                                 // banners
  void callDestroy();                              // the shared destroy
  bool isLoadedNow() const;                        // loaded and not destroyed
  bool isVisibleNow() const;                       // banners: loaded, not hidden, not destroyed
  void markHandedOut();                            // the caller owns it now: count a leak if dropped undestroyed
  void announceCreated();                          // tells the back end and the call log
  virtual void raise(const AdSignal& signal) = 0;  // the format's own events

 private:
  void send(AdCall call);

  std::shared_ptr<detail::NetworkLink> link_;
  const AdId id_;
  const AdFormat format_;
  const std::string unitId_;
  const AdPlacement placement_;
  DispatchGate gate_;
  mutable std::mutex mutex_;
  AdState state_;
  ResponseInfo responseInfo_;
  bool handedOut_ = false;
};

}  // namespace platform::ads
