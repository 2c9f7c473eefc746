// The person's breath as a player uses the meter: held near the dragon, let go after the
// shot or when the meter runs out, held again only once it has refilled.
#include <gtest/gtest.h>

#include "frontend/playtest/breath.hpp"

namespace frontend::person {
namespace {

BreathSight aiming(double off, double meter) {
  BreathSight s;
  s.zoomed = true;
  s.target = true;
  s.offPixels = off;
  s.nearPixels = 20;
  s.meter = meter;
  return s;
}

TEST(PersonBreath, HeldOnlyNearTheDragonWhileZoomedAndReady) {
  struct Case {
    const char* what;
    BreathSight sight;
    bool held;
  };
  BreathSight unzoomed = aiming(5, 1), noTarget = aiming(5, 1), bolting = aiming(5, 1), big = aiming(150, 1);
  unzoomed.zoomed = false;
  noTarget.target = false;
  bolting.ready = false;
  big.nearPixels = 200;
  const Case cases[] = {
      {"on the dragon", aiming(5, 1), true},
      {"far from it", aiming(kBreathNearPixels + 1, 1), false},
      {"within a big dragon's size", big, true},
      {"unzoomed", unzoomed, false},
      {"no target", noTarget, false},
      {"bolt still running", bolting, false},
      {"meter below half", aiming(5, kBreathAgainAfterShot - 0.01), false},
  };
  for (const Case& c : cases) {
    BreathHand h;
    EXPECT_EQ(h.update(c.sight), c.held) << c.what;
  }
}

TEST(PersonBreath, LetGoAfterTheShotAndWhenTheAimLeaves) {
  BreathHand h;
  ASSERT_TRUE(h.update(aiming(5, 1)));
  // Small wander keeps it; a move well beyond the dragon lets it go.
  EXPECT_TRUE(h.update(aiming(kBreathNearPixels * 2, 0.9)));
  EXPECT_FALSE(h.update(aiming(kBreathNearPixels * kBreathLetGoFactor + 1, 0.9)));
  ASSERT_TRUE(h.update(aiming(5, 0.8)));
  BreathSight shot = aiming(5, 0.7);
  shot.shot = true;
  EXPECT_FALSE(h.update(shot)) << "the shot is away";
  // Half a meter is enough after a shot.
  EXPECT_TRUE(h.update(aiming(5, 0.7)));
}

TEST(PersonBreath, AfterTheMeterRunsOutWaitsForItToFill) {
  BreathHand h;
  ASSERT_TRUE(h.update(aiming(5, 1)));
  ASSERT_TRUE(h.update(aiming(5, 0.1)));
  EXPECT_FALSE(h.update(aiming(5, 0))) << "spent: let go";
  EXPECT_TRUE(h.waitingForFull());
  for (double m : {0.2, 0.5, 0.9, 0.99}) EXPECT_FALSE(h.update(aiming(5, m))) << m;
  EXPECT_TRUE(h.update(aiming(5, 1)));
  EXPECT_FALSE(h.waitingForFull());
}

}  // namespace
}  // namespace frontend::person
