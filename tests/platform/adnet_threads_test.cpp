// The stand-in's threading building blocks: the network thread's timer queue,
// the destroy gate and concurrent handler attachment.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/adnet/event.hpp"
#include "platform/adnet/fullscreen_ad.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/network_thread.hpp"
#include "platform/adnet/scripted_network.hpp"

namespace platform::ads {
namespace {

using Names = std::vector<std::string>;

// Work is queued out of order on purpose. Items run by due time, two items due at 10 keep the
// order they were scheduled in, and each one sees its own due time as nowMs() rather than the 40
// that advance() is heading for.
TEST(NetworkThread, ManualClockRunsWorkInDueOrderThenSchedulingOrder) {
  NetworkThread thread(ClockMode::Manual);
  std::mutex mutex;
  Names ran;
  auto note = [&](std::string name) {
    // The name is captured by copy because it is a parameter of note and is gone by the time the
    // worker runs the returned closure.
    return [&, name] {
      std::lock_guard lock(mutex);
      ran.push_back(name + "@" + std::to_string(thread.nowMs()));
    };
  };
  thread.schedule(30, note("c"));
  thread.schedule(10, note("a"));
  thread.schedule(10, note("b"));
  // Work may schedule more work from the worker. A delay of 0 added at 20 is due at 20, so it
  // still runs within the same advance and ahead of "c" at 30.
  thread.schedule(20, [&] { thread.schedule(0, note("scheduled by work")); });
  thread.schedule(50, note("later"));
  thread.advance(0);
  EXPECT_TRUE(ran.empty());
  thread.advance(40);
  EXPECT_EQ(thread.nowMs(), 40);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (Names{"a@10", "b@10", "scheduled by work@20", "c@30"}));
  }
  // Only "later" is left: it is due at 50 and the clock stopped at 40.
  EXPECT_EQ(thread.pending(), 1u);
}

TEST(NetworkThread, ManualWorkScheduledBetweenAdvancesWaitsForTheNextOne) {
  NetworkThread thread(ClockMode::Manual);
  std::atomic<bool> ran{false};
  thread.schedule(0, [&] { ran = true; });
  EXPECT_FALSE(ran.load());  // no advance yet: the worker stays idle
  EXPECT_EQ(thread.pending(), 1u);
  // Moves no time, but releases what is already due and returns only after it has run, so the flag
  // can be checked without waiting.
  thread.advance(0);
  EXPECT_TRUE(ran.load());
}

TEST(NetworkThread, ManualAdvanceWakesTheWorkerOnlyWhenWorkFallsDue) {
  NetworkThread thread(ClockMode::Manual);
  std::vector<std::int64_t> ranAt;  // written by the worker, read after advance returned
  // An empty queue reports the sentinel kNever instead of a time.
  EXPECT_EQ(thread.nextDueMs(), NetworkThread::kNever);
  thread.advance(16);  // nothing scheduled
  EXPECT_EQ(thread.wakeups(), 0u);
  EXPECT_EQ(thread.nowMs(), 16);
  // Delays count from the current manual time, so this is due at 16 + 100 = 116.
  thread.schedule(100, [&] {
    ranAt.push_back(thread.nowMs());
    // The follow-up counts from the 116 its parent ran at, giving 121, and not from the 128 that
    // the advance ends on.
    thread.schedule(5, [&] { ranAt.push_back(thread.nowMs()); });
  });
  EXPECT_EQ(thread.nextDueMs(), 116);
  for (int i = 0; i < 6; ++i) thread.advance(16);  // up to 112: not due yet
  EXPECT_EQ(thread.wakeups(), 0u);
  EXPECT_TRUE(ranAt.empty());
  EXPECT_EQ(thread.nowMs(), 112);
  thread.advance(16);  // 128: the work at 116 and the one it scheduled at 121
  // Wakeups count the times the worker was roused, not the items it ran: one wakeup covers both
  // 116 and 121.
  EXPECT_EQ(thread.wakeups(), 1u);
  EXPECT_EQ(ranAt, (std::vector<std::int64_t>{116, 121}));
  EXPECT_EQ(thread.nowMs(), 128);
  thread.advance(1000);
  EXPECT_EQ(thread.wakeups(), 1u);
  EXPECT_EQ(thread.nowMs(), 1128);
  thread.schedule(0, [&] { ranAt.push_back(thread.nowMs()); });
  thread.advance(0);  // due now
  EXPECT_EQ(thread.wakeups(), 2u);
  EXPECT_EQ(ranAt.back(), 1128);
}

TEST(NetworkThread, RunAndWaitRunsOnTheWorkerInBothModes) {
  for (ClockMode mode : {ClockMode::Manual, ClockMode::RealTime}) {
    NetworkThread thread(mode);
    std::thread::id seen;
    // No advance() is made, so under the manual clock this must not depend on time moving. The
    // call blocks until the work is done, which is why seen can be a plain variable.
    thread.runAndWait([&] { seen = std::this_thread::get_id(); });
    EXPECT_EQ(seen, thread.id());
    EXPECT_NE(seen, std::this_thread::get_id());
  }
}

TEST(NetworkThread, StopDropsWorkNotRun) {
  // The use count shows whether closures were destroyed: each one holds a copy of this pointer for
  // as long as it exists.
  auto owned = std::make_shared<int>(1);
  {
    NetworkThread thread(ClockMode::Manual);
    thread.schedule(1000, [owned] {});
    thread.stop();
    EXPECT_EQ(thread.pending(), 0u);
    thread.schedule(0, [owned] {});  // ignored after stop
  }
  // Back to 1 means that both the dropped closure and the one refused after stop() released their
  // copies.
  EXPECT_EQ(owned.use_count(), 1);
}

TEST(AdEvent, HandlersMayBeAttachedFromManyThreadsWhileItIsRaised) {
  Event<int> event;
  // Atomic because raise() on one thread also calls handlers that the other threads attached.
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const auto id = event.attach([&](int) { calls.fetch_add(1); });
        event.raise(i);
        if (i % 2) event.detach(id);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread detaches its odd-numbered handlers and keeps 100 of 200, so 4 * 100 remain. The
  // number of calls depends on interleaving, hence only the loose check below.
  EXPECT_EQ(event.size(), 400u);
  EXPECT_GT(calls.load(), 0);
}

// An event raised on another thread while destroy() runs either finishes
// before destroy() returns or is not delivered at all.
TEST(AdDestroy, NoEventRunsAfterDestroyReturns) {
  auto script = std::make_shared<ScriptedNetwork>();
  Network network(script);
  // The race depends on timing, so it is repeated to meet different interleavings.
  for (int round = 0; round < 20; ++round) {
    auto ad = InterstitialAd::create(network, "i");
    std::atomic<int> paid{0};
    std::atomic<bool> started{false};
    ad->onPaid.attach([&](const AdValue&) {
      started = true;
      paid.fetch_add(1);
    });
    std::atomic<bool> stop{false};
    std::thread spammer([&] {
      while (!stop) ad->deliver(makeSignal(AdEvent::Paid));
    });
    while (!started) std::this_thread::yield();
    ad->destroy();
    // Taken while the spammer is still delivering, so that attempts made after destroy() would
    // show up as a higher count.
    const int atDestroy = paid.load();
    stop = true;
    // Joining before the comparison makes sure that no delivery is still in progress when the
    // count is read again.
    spammer.join();
    EXPECT_EQ(paid.load(), atDestroy);
  }
}

}  // namespace
}  // namespace platform::ads
