#pragma once
// ScriptedNetwork: the back end for tests. Nothing happens on its own: every
// initialisation, load, inspector and shown ad waits until the test answers.
//
// Threads: each answer takes an On. On::testThread delivers on the calling
// thread, synchronously; On::networkThread delivers on the script's own
// network thread and waits for the delivery to finish before returning, so
// a test can assert right after the call. An answer given from inside a
// handler on the network thread runs inline.
//
// Answers return true when an event (or callback) was delivered. A load
// answer needs a load in flight (each load is answered once); show-time
// answers (open, failShow, pay, reward, close, recordImpression) are raised
// as given, in any order and any number of times, so tests can reproduce a
// misbehaving network (a reward after the close, two rewards). Nothing is
// delivered to a destroyed or released object.
//
// Use: auto script = std::make_shared<ScriptedNetwork>(); Network net(script);
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/adnet/ad_object.hpp"
#include "platform/adnet/backend.hpp"
#include "platform/adnet/network_thread.hpp"

namespace platform::ads {

enum class On { testThread, networkThread };

inline constexpr const char* kScriptedAdapterClassName = "platform.ads.ScriptedAdapter";

// What the script knows about one ad object (a snapshot).
struct ScriptedAd {
  AdId id = 0;
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  AdPlacement placement;
  int loadCount = 0;         // loadAd calls (refused ones included)
  int showCount = 0;         // show calls (refused ones included)
  int refusedShowCount = 0;  // of those, refused (not loaded, already shown, destroyed)
  int hideCount = 0;
  int destroyCount = 0;
  std::optional<AdRequest> lastRequest;
  bool released = false;  // the object no longer exists
  AdState state;          // the object's state at the snapshot (default once released)
};

class ScriptedNetwork final : public Backend {
 public:
  ScriptedNetwork();
  ~ScriptedNetwork() override;

  // --- what the network was asked (any thread)
  std::vector<ScriptedAd> ads() const;  // creation order
  std::vector<ScriptedAd> find(AdFormat format,
                               std::string_view unitId = {}) const;  // of a format (and unit id), creation order
  std::optional<ScriptedAd> last(AdFormat format, std::string_view unitId = {}) const;  // the newest of find()
  std::optional<ScriptedAd> ad(AdId id) const;
  std::optional<AdRequest> lastRequest() const;  // of the latest load of any ad
  int initializeCount() const;                   // initialize calls
  int inspectorOpenCount() const;                // openAdInspector calls
  std::thread::id networkThreadId() const { return thread_.id(); }

  // --- answers
  static InitializationStatus readyStatus();  // one adapter, "platform.ads.ScriptedAdapter", Ready
  bool completeInitialization(InitializationStatus status = readyStatus(),
                              On on = On::testThread);                                       // every pending initialize
  bool closeInspector(std::optional<AdError> error = std::nullopt, On on = On::testThread);  // every open inspector
  bool succeedLoad(AdId id, On on = On::testThread,
                   std::optional<ResponseInfo> info = std::nullopt);  // default info names the scripted adapter
  bool failLoad(AdId id, AdError error, On on = On::testThread);
  bool open(AdId id, On on = On::testThread);  // opening / presented (banner: a tap)
  bool failShow(AdId id, AdError error, On on = On::testThread);
  bool pay(AdId id, AdValue value, On on = On::testThread);
  bool reward(AdId id, Reward reward, On on = On::testThread);
  bool close(AdId id, On on = On::testThread);  // closed / dismissed
  bool recordImpression(AdId id, On on = On::testThread);
  bool raise(AdId id, const AdSignal& signal, On on = On::testThread);  // any event as given
  void run(On on, const std::function<void()>& work);                   // runs work on that thread, waits

  // --- Backend
  void initialize(InitCompleteCallback done) override;
  void openAdInspector(InspectorClosedCallback closed) override;
  void adCall(const AdCall& call) override;
  void shutdown() override;

 private:
  struct Entry {
    ScriptedAd info;
    std::weak_ptr<AdObject> ad;
    std::shared_ptr<AdObject> keepAlive;  // callback-loaded ads: held until the load is answered
  };
  Entry* entryLocked(AdId id);
  std::shared_ptr<AdObject> liveAd(AdId id, bool releaseKeepAlive);
  static ScriptedAd snapshot(const Entry& entry);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::optional<AdRequest> lastRequest_;
  std::vector<InitCompleteCallback> pendingInit_;
  std::vector<InspectorClosedCallback> openInspectors_;
  int initializeCount_ = 0;
  int inspectorOpenCount_ = 0;
  NetworkThread thread_{ClockMode::RealTime};
};

}  // namespace platform::ads
