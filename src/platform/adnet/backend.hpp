#pragma once
// Backend: what answers the network's calls. Two exist: ScriptedNetwork
// (tests decide every answer) and SimulatedNetwork (fill rates, latencies,
// a presenter). The Network and the ad objects call a back end; a back end
// answers by calling AdObject::deliver and the callbacks it was handed, on
// the thread it chooses.
#include <functional>
#include <memory>
#include <optional>

#include "platform/adnet/types.hpp"

namespace platform::ads {

class AdObject;

using InitCompleteCallback = std::function<void(const InitializationStatus&)>;
using InspectorClosedCallback = std::function<void(const std::optional<AdError>&)>;

// Every call made on an ad object, in call order.
enum class AdCallKind { Create, Load, Show, Hide, Destroy };
const char* adCallKindName(AdCallKind kind);  // "create", "load", "show", "hide", "destroy"

struct AdCall {
  AdCallKind kind = AdCallKind::Create;
  std::shared_ptr<AdObject> ad;
  AdRequest request;                 // Load only
  std::uint64_t loadGeneration = 0;  // Load: the generation an answer must carry
  bool accepted = true;              // false: the object refused (destroyed, not loaded, already shown)
  std::optional<AdError> refusal;    // set when a refused show should be answered with a failure
};

inline AdCall makeCall(AdCallKind kind, std::shared_ptr<AdObject> ad) {  // accepted, no request
  AdCall call;
  call.kind = kind;
  call.ad = std::move(ad);
  return call;
}

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void initialize(InitCompleteCallback done) = 0;            // answer once with a status
  virtual void openAdInspector(InspectorClosedCallback closed) = 0;  // answer once when it closes
  virtual void adCall(const AdCall& call) = 0;                       // called outside the object's lock
  virtual void shutdown() = 0;  // the Network is going away: stop threads, drop pending answers
};

}  // namespace platform::ads
