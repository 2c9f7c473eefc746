#pragma once
// Network: the ad network SDK as the game's adapter sees it. One object per
// run, built on a back end (ScriptedNetwork in tests, SimulatedNetwork in
// play) and passed to the adapter by reference. Ad objects are made through
// the format classes' create/load functions, which take this Network.
//
// Threads: every function may be called from any thread. Callbacks and ad
// events arrive on the thread the back end chooses (see each back end);
// app-state notifications reach subscribers on the thread that raised them.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adnet/backend.hpp"
#include "platform/adnet/event.hpp"
#include "platform/adnet/types.hpp"

namespace platform::ads {

namespace detail {
class NetworkLink;
}

class Network {
 public:
  using AppStateHandler = std::function<void(AppState)>;
  using AppStateSubscription = Event<AppState>::HandlerId;

  explicit Network(std::shared_ptr<Backend> backend);
  ~Network();  // shuts the back end down; answers still pending are dropped
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  void initialize(InitCompleteCallback done);  // starts the network; `done` runs once, on the back end's thread

  void setRequestConfiguration(RequestConfiguration configuration);  // installed globally, for every later request
  RequestConfiguration requestConfiguration() const;                 // what was installed last (defaults before)

  void setIosAppPauseOnBackground(bool pause);  // iOS: pause the app while a full-screen ad covers it
  bool iosAppPauseOnBackground() const;         // false until set

  void openAdInspector(
      InspectorClosedCallback closed);  // `closed` runs once when the inspector closes (error if it could not open)

  AppStateSubscription subscribeAppState(AppStateHandler handler);  // handlers run in subscription order
  bool unsubscribeAppState(AppStateSubscription id);
  void notifyAppState(AppState state);  // the app moved to the foreground/background; subscribers run on this thread

  std::vector<std::string> calls()
      const;                  // every call on the network and its ads, in order ("initialize", "banner#1 load")
  int leakedAdCount() const;  // ad objects released without destroy()

  const std::shared_ptr<detail::NetworkLink>& link() const { return link_; }  // for the ad classes

 private:
  std::shared_ptr<detail::NetworkLink> link_;
  mutable std::mutex mutex_;
  RequestConfiguration configuration_;
  bool iosAppPause_ = false;
  Event<AppState> appState_;
};

}  // namespace platform::ads
