// Health: damage, the death step with its level hook, dead bodies swapped
// in, and bodies that are already dead. Manual clock, 1/60 s.
#include <gtest/gtest.h>

#include "rig.hpp"

namespace {

using engine::Vec3;

// Each row applies its hits in order to a new body and a new level, so the kill count starts at
// zero every time and no row depends on another.
TEST(Health, DamageLowersHpAndTheDeathStepRunsOnceAtZero) {
  struct Case {
    int hp;
    std::vector<int> hits;
    int hpAfter;
    int kills;
  };
  // Hp is not clamped at zero: 100 - 150 leaves -50, still one kill. Negative damage adds hp, even
  // above the starting value: 100 + 20 - 10 = 110.
  const Case cases[] = {
      {100, {10}, 90, 0},       {100, {60, 40}, 0, 1},
      {100, {150}, -50, 1},     {10, {10, 10, 10}, 0, 1},  // hits on a dead body change nothing
      {0, {5}, 0, 0},                                      // born dead: nothing to kill
      {100, {-20, 10}, 110, 0},
  };
  for (const Case& c : cases) {
    FakeLevel level;
    Range r;
    kit::Health* h = r.dragon("dragon", 40, c.hp);
    for (int d : c.hits) h->applyDamage(d, {0, 0, 1}, 0);
    EXPECT_EQ(h->hp, c.hpAfter) << c.hp;
    EXPECT_EQ(level.kills, c.kills) << c.hp;
  }
}

TEST(Health, DeathCallsTheLevelThenDropsTheBodyPlaysItsClipAndDestroysIt3SecondsLater) {
  FakeLevel level;
  Range r;
  kit::Health* h = r.dragon("dragon", 40, 10);
  auto* body = h->getComponent<engine::Rigidbody>();
  auto* anim = h->getComponent<engine::Animation>();
  // The Ref tests false once the object is destroyed, which the last check relies on; a plain
  // pointer would dangle there.
  engine::Ref<engine::GameObject> dragon = &h->gameObject();
  // The level's part runs first: it sees the body still kinematic.
  struct Order : FakeLevel {
    engine::Rigidbody* body = nullptr;
    bool kinematicWhenCalled = false;
    // The flag is taken before the base class records the death, so it shows the body as it was
    // when the hook was entered.
    void onDeath(kit::Health& b, int i) override {
      kinematicWhenCalled = body->isKinematic;
      FakeLevel::onDeath(b, i);
    }
  } order;
  order.body = body;
  // The height has to leave time to land: the fall must be over within the 179 frames run below.
  dragon->transform().localPosition = {0, 30, 40};  // in the air, well above the floor
  r.e.step();
  h->applyDamage(25, {0, 0, 100}, 1);
  EXPECT_EQ(order.deaths, (std::vector<std::string>{"dragon:1"}));
  EXPECT_TRUE(order.kinematicWhenCalled);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(body->useGravity);
  EXPECT_EQ(anim->currentClip(), "fly death");
  const uint64_t died = r.e.frame();
  // Both ways into death are tried on the dead body, by damage and by a direct call, and neither
  // may reach the hook again.
  h->applyDamage(25, {0, 0, 1}, 1);
  h->die(1);
  EXPECT_EQ(order.kills, 1) << "never twice";
  EXPECT_EQ(level.kills, 0) << "the newest registration is the level";

  // 179 frames is one short of 3 s at 60 a second, so the single step after the checks is the one
  // that removes the body.
  r.e.runFrames(179);
  EXPECT_TRUE(dragon) << "still there at frame " << r.e.frame();
  EXPECT_FLOAT_EQ(dragon->transform().position().y, 1) << "fell and rests on the floor (its box bottom at 0)";
  r.e.step();
  EXPECT_FALSE(dragon) << "destroyed 3 s (180 frames) after frame " << died;
}

TEST(Health, ADeadBodyAtTheDeadIndexReplacesTheBodyAndCountsNoKill) {
  FakeLevel level;
  Range r;
  kit::Health* h = r.dragon("dragon", 40, 10);
  auto* corpse = r.e.createTemplate("corpse");
  corpse->addComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.useGravity = false; });
  // The last argument of applyDamage picks the entry: 2 finds the corpse, while 0 and 1 are null.
  h->deadBodies = {nullptr, nullptr, corpse};
  h->gameObject().transform().localPosition = {5, 6, 7};
  engine::Ref<engine::GameObject> dragon = &h->gameObject();
  r.e.step();

  h->applyDamage(10, {0, 0, 2}, 1);  // an empty entry: the ordinary death
  EXPECT_EQ(level.kills, 1);
  EXPECT_FALSE(h->replacement());

  // A second dragon is needed because the first is already dead. The level is shared, so its count
  // must stay at the 1 the first death left.
  kit::Health* h2 = r.dragon("dragon2", 40, 10);
  h2->deadBodies = {nullptr, nullptr, corpse};
  h2->gameObject().transform().localPosition = {5, 6, 7};
  engine::Ref<engine::GameObject> second = &h2->gameObject();
  h2->applyDamage(10, {0, 0, 2}, 2);
  EXPECT_EQ(level.kills, 1) << "a replaced body counts no kill";
  engine::GameObject* put = h2->replacement();
  ASSERT_TRUE(put);
  EXPECT_EQ(put->name, "corpse");
  EXPECT_EQ(put->transform().position(), (Vec3{5, 6, 7}));
  EXPECT_EQ(put->getComponent<engine::Rigidbody>()->velocity, (Vec3{0, 0, 2})) << "pushed by the hit";
  r.e.step();
  EXPECT_FALSE(second) << "the body goes at the end of its frame";
  EXPECT_TRUE(dragon) << "the ordinary death waits its 3 s";
}

TEST(Health, WithoutALevelADeathStillDropsAndRemovesTheBody) {
  Range r;  // no hooks registered
  kit::Health* h = r.dragon("dragon", 40, 10);
  h->applyDamage(10, {}, 0);
  EXPECT_TRUE(h->died());
  EXPECT_FALSE(h->getComponent<engine::Rigidbody>()->isKinematic);
}

TEST(HitHandler, RootIsTheNearestBodyWithHealthElseTheTopmostObject) {
  Range r;
  kit::Health* h = r.dragon("dragon", 40);
  auto* group = r.e.createObject("group");
  // The group carries no Health, so the search from the head has to stop at the dragon and not run
  // on to the top.
  h->gameObject().setParent(group);
  auto* head = h->gameObject().findChild("Head")->getComponent<HeadZone>();
  EXPECT_EQ(head->root(), &h->gameObject());
  auto* rock = r.e.createObject("rock", group);
  auto* chip = r.e.createObject("chip", rock);
  // From chip through rock to group nothing has Health, so the result is the top of the chain, not
  // the direct parent.
  EXPECT_EQ(chip->addComponent<kit::HitHandler>()->root(), group);
}

}  // namespace
