#pragma once
// Asks the analytics SDK, when enabled, to check (and where it can fix) its
// dependencies on the device, and keeps the default app once they are in
// order. The check completes on another thread; the completion only stores
// the app handle or writes the error line
// "Could not resolve all Firebase dependencies: <status name>".
#include <memory>
#include <mutex>

#include "engine/component.hpp"
#include "platform/dependency_check.hpp"

namespace ZelkPlugin {

class FirebaseInitializer : public engine::Behaviour<FirebaseInitializer> {
 public:
  FirebaseInitializer() = default;
  FirebaseInitializer(const FirebaseInitializer& other) : engine::Behaviour<FirebaseInitializer>(other) {}

  void onEnable() override;  // starts the check (the run's DependencyCheck, platform::services())
  std::shared_ptr<const platform::FirebaseApp> defaultApp() const;  // any thread; null until the check succeeded

 private:
  void completed(platform::DependencyStatus status);
  mutable std::mutex lock_;
  std::shared_ptr<const platform::FirebaseApp> app;  // guarded by lock_
};

}  // namespace ZelkPlugin
