#include "platform/adnet/network_thread.hpp"

#include "engine/engine_slots.hpp"

#include <future>

#include "engine/log.hpp"
#include "engine/thread.hpp"

namespace platform::ads {

NetworkThread::NetworkThread(ClockMode mode, Threading threading)
    : mode_(mode),
      threading_(mode == ClockMode::Manual ? threading : Threading::OwnThread),
      start_(std::chrono::steady_clock::now()) {
  // The worker reads the slots of the engine it serves (the ad analytics it
  // reports to); inline, the work runs on a thread bound to that engine already.
  if (threading_ == Threading::OwnThread)
    thread_ = std::thread([this, slots = engine::currentSlotsShared()]() mutable {
      engine::bindThreadSlots(std::move(slots));
      loop();
    });
}

NetworkThread::~NetworkThread() { stop(); }

std::int64_t NetworkThread::nowLocked() const {
  if (mode_ == ClockMode::Manual) return now_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

std::int64_t NetworkThread::nowMs() const {
  std::lock_guard lock(mutex_);
  return nowLocked();
}

bool NetworkThread::dueLocked() const {
  if (queue_.empty()) return false;
  if (mode_ == ClockMode::Manual && !advancing_) return false;  // manual work runs only inside advance()
  const std::int64_t limit = mode_ == ClockMode::Manual ? target_ : nowLocked();
  return queue_.begin()->first.first <= limit;
}

void NetworkThread::schedule(std::int64_t delayMs, std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // A negative delay counts as zero. Work scheduled by other work counts from that work's due time
  // on the manual clock: at 30 with a delay of 50 it is due at 80, so advance(100) from 0 still
  // runs it.
  const std::int64_t due = nowLocked() + (delayMs > 0 ? delayMs : 0);
  queue_.emplace(Key{due, nextSeq_++}, std::move(work));
  wake_.notify_all();
}

void NetworkThread::runAndWait(std::function<void()> work) {
  if (isCurrent()) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  schedule(0, [work = std::move(work), done] {
    work();
    done->set_value();
  });
  if (mode_ == ClockMode::Manual) advance(0);
  // Dropped by stop(): the promise is destroyed unset and get() throws broken_promise.
  try {
    finished.get();
  } catch (const std::future_error&) {}
}

void NetworkThread::advance(std::int64_t ms) {
  if (mode_ != ClockMode::Manual) {
    engine::log().warning("ad network: advance() needs the manual clock; the real-time clock runs on its own");
    return;
  }
  if (isCurrent()) {
    engine::log().error(
        "ad network: advance() called on the network thread; call it from the thread that drives the clock");
    return;
  }
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  target_ = now_ + (ms > 0 ? ms : 0);
  if (queue_.empty() || queue_.begin()->first.first > target_) {
    now_ = target_;  // nothing falls due: the worker would only move the clock
    return;
  }
  ++wakeups_;
  if (threading_ == Threading::Inline) {
    runInline(lock);
    return;
  }
  advancing_ = true;
  wake_.notify_all();
  idle_.wait(lock, [&] { return stopping_ || !advancing_; });
}

// The worker's loop for one advance, on the caller's thread.
void NetworkThread::runInline(std::unique_lock<std::mutex>& lock) {
  runner_.store(std::this_thread::get_id());
  engine::ForeignThreadScope offMain;
  while (!stopping_ && !queue_.empty() && queue_.begin()->first.first <= target_) {
    auto node = queue_.extract(queue_.begin());
    if (node.key().first > now_) now_ = node.key().first;
    lock.unlock();
    node.mapped()();
    node = {};  // release what the work held before taking the lock again
    lock.lock();
  }
  if (!stopping_) now_ = target_;
  runner_.store(std::thread::id{});
}

std::size_t NetworkThread::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::int64_t NetworkThread::nextDueMs() const {
  std::lock_guard lock(mutex_);
  return queue_.empty() ? kNever : queue_.begin()->first.first;
}

std::uint64_t NetworkThread::wakeups() const {
  std::lock_guard lock(mutex_);
  return wakeups_;
}

void NetworkThread::stop() {
  std::map<Key, std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    // Lets the destructor follow an explicit stop() without joining twice.
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    wake_.notify_all();
    idle_.notify_all();
  }
  if (thread_.joinable()) {
    if (isCurrent()) {
      engine::log().error("ad network: stopped from its own thread; destroy the Network from another thread");
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
  // `dropped` is destroyed here, outside the lock: work may own ad objects.
}

void NetworkThread::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (dueLocked()) {
      // The entry leaves the queue before the lock is released, as the work may itself call
      // schedule() or nowMs(), which take the mutex.
      auto node = queue_.extract(queue_.begin());
      if (mode_ == ClockMode::Manual && node.key().first > now_) now_ = node.key().first;
      lock.unlock();
      node.mapped()();
      node = {};  // release what the work held before taking the lock again
      lock.lock();
      continue;
    }
    if (mode_ == ClockMode::Manual) {
      // Nothing more is due up to target_ at this point, so the clock can jump the remaining gap
      // and advance() can return.
      if (advancing_) {
        now_ = target_;
        advancing_ = false;
        idle_.notify_all();
      }
      wake_.wait(lock, [&] { return stopping_ || advancing_; });
    } else if (queue_.empty()) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    } else {
      const auto due = start_ + std::chrono::milliseconds(queue_.begin()->first.first);
      // Earlier work added meanwhile also ends this wait, and the loop then looks at the front of
      // the queue again.
      wake_.wait_until(lock, due);
    }
  }
  idle_.notify_all();
}

}  // namespace platform::ads
