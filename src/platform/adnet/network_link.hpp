#pragma once
// NetworkLink: what a Network shares with the ad objects it made: the back
// end, the id counter, the call log and the count of leaked objects. Internal
// to the stand-in; the ad classes and Network use it.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adnet/backend.hpp"

namespace platform::ads::detail {

class NetworkLink {
 public:
  explicit NetworkLink(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
  Backend& backend() const { return *backend_; }
  AdId nextId() { return nextId_.fetch_add(1); }
  void record(std::string line);           // appends one line to the call log
  std::vector<std::string> calls() const;  // the call log, in call order
  void countLeak() { leaked_.fetch_add(1); }
  int leaked() const { return leaked_.load(); }

 private:
  std::shared_ptr<Backend> backend_;
  std::atomic<AdId> nextId_{1};
  std::atomic<int> leaked_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace platform::ads::detail
