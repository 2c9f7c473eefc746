// What each shot did, as the journal reports it to the window and the bot,
// and the spear that flies on through the bodies on its line.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/feedback.hpp"
#include "rig.hpp"

namespace {

using engine::Vec3;
using kit::ShotOutcome;

// Gives the outcome as text so that a failed comparison prints "Body" or "Kill" and not a bare
// number. The switch has no default, which lets a compiler warn when a new enumerator is left out;
// the "?" after it covers a value outside the enum.
const char* outcomeName(ShotOutcome o) {
  switch (o) {
    case ShotOutcome::Miss:
      return "Miss";
    case ShotOutcome::Ground:
      return "Ground";
    case ShotOutcome::Body:
      return "Body";
    case ShotOutcome::Head:
      return "Head";
    case ShotOutcome::Kill:
      return "Kill";
  }
  return "?";
}

// Each row gets its own level and range, fires once, and is compared with the one new journal
// event and with the hp left on every dragon.
TEST(ShotJournal, EveryShotAppendsOneEventWithItsBestOutcome) {
  struct Case {
    const char* what;
    bool spear;
    Vec3 aim;
    std::vector<float> dragonsAt;  // z of each dragon straight ahead (hp 100 unless `frail`)
    bool frail;                    // dragons with 10 hp: one body hit kills
    bool wall;                     // scenery (a bare box) at z 50
    ShotOutcome outcome;
    int hits, kills;
    bool head;
    std::vector<int> hpAfter;
    float toZ;  // where the shot stopped (z), or -1 for "at range"
  };
  // The stops follow from the rig's boxes. A body at z 40 is 4 deep, so its front is at 38; its
  // head is 1 deep and centred at y 2.5, so it starts at 39.5. The wall at z 50 is 1 thick and
  // stops a shot at 49.5. Aiming from y 1 at y 0.9 drops 0.1 in 40 units, so that spear reaches
  // the floor at z 400.
  const Case cases[] = {
      {"into the sky", false, {0, 30, 40}, {40}, false, false, ShotOutcome::Miss, 0, 0, false, {100}, -1},
      {"into the floor", false, {0, 0, 10}, {40}, false, false, ShotOutcome::Ground, 0, 0, false, {100}, 10},
      {"a body", false, {0, 1, 40}, {40}, false, false, ShotOutcome::Body, 1, 0, false, {90}, 38},
      {"a head", false, {0, 2.5f, 40}, {40}, false, false, ShotOutcome::Head, 1, 0, true, {70}, 39.5f},
      {"a kill", false, {0, 1, 40}, {40}, true, false, ShotOutcome::Kill, 1, 1, false, {0}, 38},
      {"a bullet stops at the first body",
       false,
       {0, 1, 40},
       {40, 60},
       false,
       false,
       ShotOutcome::Body,
       1,
       0,
       false,
       {90, 100},
       38},
      {"a spear through two bodies",
       true,
       {0, 1, 40},
       {40, 60},
       false,
       false,
       ShotOutcome::Body,
       2,
       0,
       false,
       {90, 90},
       -1},
      {"a spear kills three in a line",
       true,
       {0, 1, 40},
       {40, 60, 80},
       true,
       false,
       ShotOutcome::Kill,
       3,
       3,
       false,
       {0, 0, 0},
       -1},
      {"a spear ends in the floor past a body",
       true,
       {0, 0.9f, 40},
       {40},
       false,
       false,
       ShotOutcome::Body,
       1,
       0,
       false,
       {90},
       400},
      {"scenery stops a spear",
       true,
       {0, 1, 40},
       {40, 60},
       false,
       true,
       ShotOutcome::Body,
       1,
       0,
       false,
       {90, 100},
       49.5f},
      {"scenery in front of the only body",
       true,
       {0, 1, 60},
       {60},
       false,
       true,
       ShotOutcome::Ground,
       0,
       0,
       false,
       {100},
       49.5f},
  };
  for (const Case& c : cases) {
    // Declared before the range so that it is destroyed after it: the hooks stay registered while
    // the engine is torn down.
    FakeLevel level;
    Range r(c.spear);
    std::vector<kit::Health*> dragons;
    for (size_t i = 0; i < c.dragonsAt.size(); ++i)
      dragons.push_back(r.dragon("dragon" + std::to_string(i), c.dragonsAt[i], c.frail ? 10 : 100));
    if (c.wall) {
      auto* wall = r.e.createObject("wall");
      wall->transform().localPosition = {0, 1, 50};
      // The wall has a collider but no hit handler, so a shot that strikes nothing else is
      // reported as Ground with no hits.
      wall->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.size = {10, 10, 1}; });
    }
    r.e.step();
    auto& journal = kit::Feedback::of(r.e);
    // Taken before firing, so that shotsSince returns this shot's event alone.
    const uint64_t before = journal.lastSeq();
    r.aimAt(c.aim);
    ASSERT_TRUE(r.gun->fire()) << c.what;
    auto shots = journal.shotsSince(before);
    ASSERT_EQ(shots.size(), 1u) << c.what;
    const kit::ShotEvent& s = shots[0];
    EXPECT_STREQ(outcomeName(s.outcome), outcomeName(c.outcome)) << c.what;
    EXPECT_EQ(s.hits, c.hits) << c.what;
    EXPECT_EQ(s.kills, c.kills) << c.what;
    EXPECT_EQ(s.head, c.head) << c.what;
    EXPECT_EQ(s.spear, c.spear) << c.what;
    EXPECT_EQ(s.struck.size(), static_cast<size_t>(c.hits)) << c.what;
    EXPECT_NEAR(distance(s.from, r.camera->transform().position()), 0, 1e-4) << c.what;
    // A negative toZ can serve as the marker because every real stop in the table lies ahead of
    // the camera, at a positive z.
    if (c.toZ < 0)
      EXPECT_NEAR(distance(s.from, s.to), r.gun->range, 1) << c.what << ": flew to its range";
    else
      EXPECT_NEAR(s.to.z, c.toZ, 0.5f) << c.what;
    for (size_t i = 0; i < dragons.size(); ++i) EXPECT_EQ(dragons[i]->hp, c.hpAfter[i]) << c.what << " dragon " << i;
  }
}

// The moved head spans z 42.5 to 43.5 and the body 38 to 42, so the spear meets the body first.
// One head hit leaves 100 - 30 = 70; a body hit alone would leave 90, and both together 60.
TEST(ShotJournal, ASpearThatCrossesABodyAndItsHeadHitsThatBodyOnceInTheHead) {
  FakeLevel level;
  Range r(true);
  kit::Health* dragon = r.dragon("dragon", 40);
  // The head straight behind the body along the line of fire.
  dragon->gameObject().findChild("Head")->transform().localPosition = {0, 0, 3};
  r.e.step();
  r.aimAt({0, 1, 40});
  ASSERT_TRUE(r.gun->fire());
  EXPECT_EQ(dragon->hp, 70) << "three times the damage, once";
  auto shots = kit::Feedback::of(r.e).shotsSince(0);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].hits, 1);
  EXPECT_TRUE(shots[0].head);
  EXPECT_EQ(level.deaths.size(), 0u);
}

TEST(ShotJournal, AScriptedShotIsJournaledAndARefusedOneIsNot) {
  FakeLevel level;
  level.spearLevel = true;
  level.spearCount = 1;
  Range r(true);
  r.e.step();
  auto& journal = kit::Feedback::of(r.e);
  ASSERT_TRUE(r.gun->fireOneShot());
  for (int i = 0; i < 60; ++i) r.e.step();  // the bolt takes the last spear
  // useSpear has brought the count from 1 to 0 by now, so both ways of firing must refuse, and
  // neither refusal may add an event to the journal.
  EXPECT_FALSE(r.gun->fire()) << "no spear left";
  EXPECT_FALSE(r.gun->fireOneShot());
  EXPECT_EQ(journal.shotsSince(0).size(), 1u);
}

}  // namespace
