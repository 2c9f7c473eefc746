#pragma once
// The app-open controller's side of the app-state subscription: the adapter
// finds the component implementing this on its own scene object at start-up
// and subscribes it to the network's foreground/background notifications.
// OnAppStateChanged runs on the thread that raised the notification.
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

class AppStateReceiver {
 public:
  virtual void OnAppStateChanged(platform::ads::AppState state) = 0;  // any thread

 protected:
  ~AppStateReceiver() = default;
};

}  // namespace ZelkPlugin
