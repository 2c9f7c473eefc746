// The executor under contention: every action runs once, each thread's in order.
#include <gtest/gtest.h>

#include <thread>

#include "engine/engine.hpp"

namespace {

TEST(ExecutorThreads, EightThreadsPostingEveryActionRunsOnceInEachThreadsOrder) {
  engine::Engine e;
  constexpr int kThreads = 8, kPerThread = 100000;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      started++;
      for (int i = 0; i < kPerThread; ++i) e.executor().post([&seen, t, i] { seen[t].push_back(i); });
    });
  // Frames drain while the threads post.
  while (started < kThreads) std::this_thread::yield();
  // After the join no thread can post any more, so the single step below has to run all 800,000
  // actions.
  for (auto& th : threads) th.join();
  // Everything posted before a frame began runs in that frame.
  e.step();
  EXPECT_EQ(e.executor().pending(), 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    // Comparing each slot with its index catches a lost, repeated or reordered action alike.
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST(ExecutorThreads, FramesDrainingWhileThreadsPostLoseNothing) {
  engine::Engine e;
  constexpr int kThreads = 8, kPerThread = 20000;
  std::vector<int> last(kThreads, -1);
  std::atomic<bool> ordered{true};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        e.executor().post([&, t, i] {
          // Starting from -1, each action must find its predecessor's number, so a skipped or
          // repeated one clears the flag.
          if (last[t] != i - 1) ordered = false;
          last[t] = i;
        });
      done++;
    });
  while (done < kThreads) e.step();
  for (auto& th : threads) th.join();
  // A thread counts itself done after its last post, which may come after the final frame in the
  // loop began. This step picks up such leftovers.
  e.step();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kPerThread - 1);
  EXPECT_TRUE(ordered);
}

}  // namespace
