/*
 * Starts the dependency check and keeps its result behind a mutex, because the result is written
 * on the check's thread and read from others.
 */
#include "ads/network/FirebaseInitializer.hpp"

#include <string>

#include "engine/log.hpp"
#include "platform/services.hpp"

namespace ZelkPlugin {

void FirebaseInitializer::onEnable() {
  // Held weakly, so a pending check neither keeps the component alive nor calls into one that is
  // gone.
  std::weak_ptr<engine::Component> self = weak_from_this();
  platform::services().dependencyCheck->checkAndFixAsync([self](platform::DependencyStatus status) {
    // Runs on the check's own thread: store or log, nothing else.
    if (auto alive = self.lock()) static_cast<FirebaseInitializer&>(*alive).completed(status);
  });
}

void FirebaseInitializer::completed(platform::DependencyStatus status) {
  if (status == platform::DependencyStatus::Available) {
    std::lock_guard guard(lock_);
    app = platform::FirebaseApp::defaultInstance();
    return;
  }
  engine::log().error(std::string("Could not resolve all Firebase dependencies: ") + platform::statusName(status));
}

std::shared_ptr<const platform::FirebaseApp> FirebaseInitializer::defaultApp() const {
  // The copy is made under the lock, before completed() can write.
  std::lock_guard guard(lock_);
  return app;
}

}  // namespace ZelkPlugin
