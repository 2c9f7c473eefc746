/*
 * Reports a preset status through callbacks, each on a new thread; one mutex guards the status,
 * the thread list and the count of checks started.
 */
#include "platform/dependency_check.hpp"

namespace platform {

const char* statusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

std::shared_ptr<const FirebaseApp> FirebaseApp::defaultInstance() {
  // Plain new, because std::make_shared cannot reach the private constructor.
  static const std::shared_ptr<const FirebaseApp> app(new FirebaseApp("[DEFAULT]"));  // thread-safe static init
  return app;
}

// Destroying a std::thread that is still joinable would end the program.
DependencyCheck::~DependencyCheck() { waitIdle(); }

void DependencyCheck::setResult(DependencyStatus status) {
  std::lock_guard g(lock_);
  result_ = status;
}

void DependencyCheck::checkAndFixAsync(Done done) {
  std::lock_guard g(lock_);
  ++started_;
  // The status is taken when the check starts: a later setResult() does not change a check in flight.
  workers_.emplace_back([status = result_, done = std::move(done)] {
    // Calling an empty std::function would throw, and an exception leaving a thread ends the
    // program.
    if (done) done(status);
  });
}

void DependencyCheck::waitIdle() {
  std::vector<std::thread> workers;
  {
    std::lock_guard g(lock_);
    // Taking the threads out lets the joins run without the lock; a callback that calls
    // setResult() or checksStarted() would otherwise deadlock with them.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

int DependencyCheck::checksStarted() const {
  std::lock_guard g(lock_);
  return started_;
}

}  // namespace platform
