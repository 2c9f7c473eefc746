#pragma once
// The analytics SDK's start-up check: asks whether the services it needs are
// present on the device (and fixes what it can), then reports a status.
//
// checkAndFixAsync() returns at once; the callback runs later on a thread of
// its own, as the real check completes on a worker. The status it reports is
// set with setResult() (Available by default). The destructor joins every
// pending completion, so a callback never outlives the check.
//
// FirebaseApp::defaultInstance() is the "default app" handle the caller keeps
// once the status is Available.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* statusName(DependencyStatus status);  // the enumerator's name, "UnavailableMissing"

class FirebaseApp {
 public:
  static std::shared_ptr<const FirebaseApp> defaultInstance();  // the same object on every call; any thread
  const std::string& name() const { return name_; }             // "[DEFAULT]"
 private:
  explicit FirebaseApp(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

class DependencyCheck {
 public:
  using Done = std::function<void(DependencyStatus)>;

  DependencyCheck() = default;
  ~DependencyCheck();  // waits for pending completions
  DependencyCheck(const DependencyCheck&) = delete;
  DependencyCheck& operator=(const DependencyCheck&) = delete;

  void setResult(DependencyStatus status);  // what later checks report; any thread
  void checkAndFixAsync(Done done);         // any thread; `done` runs on another thread
  void waitIdle();                          // joins completions started so far (tests, shutdown)
  int checksStarted() const;

 private:
  mutable std::mutex lock_;
  DependencyStatus result_ = DependencyStatus::Available;  // guarded by lock_
  std::vector<std::thread> workers_;                       // guarded by lock_
  int started_ = 0;                                        // guarded by lock_
};

}  // namespace platform
