// The randomized ad-event trials (ad_event_trials.hpp) over a fast seed
// range. SKYREACH_AD_TRIALS=N and SKYREACH_AD_TRIALS_FIRST=S run N trials
// from seed S instead (scripts/ad_fuzz_trials.sh) and print their figures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "ad_event_trials.hpp"

namespace {

// An unset or empty variable gives the fallback. Text that is not a number reads as 0, because
// strtoull reports failure that way.
uint64_t envOr(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

}  // namespace

TEST(AdEventTrials, RewardsArePaidExactlyWhenEarnedCancelledAtMostOnceAndNothingRunsAfterADestroy) {
  const uint64_t count = envOr("SKYREACH_AD_TRIALS", 200);
  const uint64_t first = envOr("SKYREACH_AD_TRIALS_FIRST", 1);
  struct {
    uint64_t trials = 0, failures = 0, earned = 0, paid = 0, cancelled = 0, cancelledThenPaid = 0, unpaid = 0,
             shownAds = 0, lateRewards = 0, extraTaps = 0, sceneChanges = 0, destroyed = 0;
  } f;
  const auto start = std::chrono::steady_clock::now();
  // With the defaults this covers seeds 1 to 200. The seed is the one input to a trial, so a
  // failing one can be run again alone with a count of 1.
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const adtrials::TrialResult r = adtrials::runTrial(seed);
    ++f.trials;
    if (!r.ok) {
      ++f.failures;
      ADD_FAILURE() << r.failure;
      // ADD_FAILURE does not stop the test, so the loop ends itself at the fifth failure. The seed
      // range printed below uses f.trials and so ends at the last seed that ran.
      if (f.failures >= 5) break;
    }
    // The comparison adds 0 or 1, so this counts trials, while paid and cancelled below add up the
    // trial's own figures.
    f.earned += r.earned > 0;
    f.paid += r.paid;
    f.cancelled += r.cancels;
    f.cancelledThenPaid += r.cancels > 0 && r.paid > 0;
    f.unpaid += r.earned == 0 && r.paid == 0;
    f.shownAds += static_cast<uint64_t>(r.shownAds);
    f.lateRewards += static_cast<uint64_t>(r.lateRewards);
    // The first tap is the normal one and is taken off: a trial with 3 taps adds 2.
    f.extraTaps += static_cast<uint64_t>(r.taps - 1);
    f.sceneChanges += static_cast<uint64_t>(r.sceneChanges);
    f.destroyed += r.destroyed;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "ad-event trials: seeds " << first << ".." << first + f.trials - 1 << ", " << f.trials << " trials in "
            << seconds << " s; failures " << f.failures << "; trials with a reward earned " << f.earned
            << ", rewards paid " << f.paid << ", cancels " << f.cancelled << " (trials cancelled then paid late "
            << f.cancelledThenPaid << "), trials with nothing earned " << f.unpaid << "; ads shown " << f.shownAds
            << ", rewards after the close " << f.lateRewards << ", second taps " << f.extraTaps << ", scene changes "
            << f.sceneChanges << ", destroys during loads " << f.destroyed << "\n";
  // The range must reach the paths it is there for, or it proves nothing.
  if (count >= 100) {
    // Ranges under 100 seeds skip these checks, since a short run, such as one repeated seed, may
    // well miss some of the paths.
    EXPECT_GT(f.paid, 0u);
    EXPECT_GT(f.cancelled, 0u);
    EXPECT_GT(f.lateRewards, 0u);
    EXPECT_GT(f.extraTaps, 0u);
    EXPECT_GT(f.destroyed, 0u);
  }
}
