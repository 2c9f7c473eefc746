#pragma once
// NetworkThread: the stand-in network's own worker thread with a timer queue.
// Work runs on it in due order; work due at the same time runs in the order
// it was scheduled.
//
// Clock modes:
// - Manual: time stands still until advance(ms). advance runs, on the worker,
//   every piece of work due up to now + ms (including work scheduled by that
//   work), stepping the clock to each due time, and returns when the worker is
//   idle with the clock at now + ms. One thread drives advance at a time.
//   Same work scheduled in the same order gives the same run, every time.
//   advance only wakes the worker (and waits for it) when some work falls due
//   within the step; otherwise it moves the clock on the caller's thread, so
//   a frame in which nothing is due costs a lock, not two thread switches.
// - RealTime: the clock is the steady clock since construction; work runs as
//   soon as it is due. advance is not available (logged, ignored).
//
// Threading::Inline (manual clock only): no worker at all. advance runs the
// due work on the calling thread, in the same order and at the same clock
// steps as the worker would, inside an engine::ForeignThreadScope, so the
// work still counts as off the main thread; no thread switch per step.
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::ads {

enum class ClockMode { Manual, RealTime };
enum class Threading { OwnThread, Inline };

class NetworkThread {
 public:
  explicit NetworkThread(ClockMode mode, Threading threading = Threading::OwnThread);
  ~NetworkThread();  // stop()
  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  ClockMode mode() const { return mode_; }
  std::int64_t nowMs() const;                                       // ms since construction (Manual: as advanced)
  void schedule(std::int64_t delayMs, std::function<void()> work);  // any thread; runs at now + delay
  void runAndWait(std::function<void()> work);  // runs it on the worker now and waits (inline on the worker)
  void advance(std::int64_t ms);                // Manual: runs work due up to now + ms; not on the worker
  std::size_t pending() const;                  // work not run yet
  std::int64_t nextDueMs() const;               // due time of the earliest work; kNever when none
  std::uint64_t wakeups() const;                // Manual: advances that handed work to the worker
  static constexpr std::int64_t kNever = INT64_MAX;
  Threading threading() const { return threading_; }
  // The worker's id; inline: the thread running the work now (none between advances).
  std::thread::id id() const { return threading_ == Threading::Inline ? runner_.load() : thread_.get_id(); }
  bool isCurrent() const { return std::this_thread::get_id() == id(); }
  void stop();  // joins the worker; work not run yet is dropped. Not on the worker.

 private:
  using Key = std::pair<std::int64_t, std::uint64_t>;  // due time (ms), sequence
  void loop();
  void runInline(std::unique_lock<std::mutex>& lock);
  std::int64_t nowLocked() const;
  bool dueLocked() const;

  const ClockMode mode_;
  const Threading threading_;
  std::atomic<std::thread::id> runner_{};  // Inline: the thread inside advance
  const std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<Key, std::function<void()>> queue_;
  std::uint64_t nextSeq_ = 0;
  std::int64_t now_ = 0;     // Manual: the clock
  std::int64_t target_ = 0;  // Manual: where advance wants the clock
  bool advancing_ = false;   // Manual: advance() is waiting for the worker
  bool stopping_ = false;
  std::uint64_t wakeups_ = 0;
  std::thread thread_;
};

}  // namespace platform::ads
