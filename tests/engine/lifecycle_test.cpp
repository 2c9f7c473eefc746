// Hook order for creation, activation and destruction; start before the
// first update; weak handles; templates.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.hpp"
#include "probe.hpp"

using engine::Engine;
using engine::GameObject;
using V = std::vector<std::string>;

namespace {

// Objects built in a batch get their hooks after every field was set, in
// creation order; a component on an inactive object waits for activation.
TEST(Lifecycle, BatchBuildRunsAwakeAndEnableInCreationOrderAfterFieldsAreSet) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  // Holds back awake and enable until endBatch, so the order of the calls below does not show in
  // the hooks.
  e.beginBatch();
  auto* parent = e.createObject("parent");
  auto* child = e.createObject("child", parent);
  auto* hidden = e.createObject("hidden");
  addProbe(parent, log, "p");
  addProbe(child, log, "c");
  addProbe(hidden, log, "h");
  // Must come before endBatch: an object inactive at that point gets neither awake nor enable.
  hidden->setActive(false);
  EXPECT_TRUE(log->lines.empty());
  e.endBatch();
  EXPECT_EQ(log->take(), (V{"p:awake", "p:enable", "c:awake", "c:enable"}));

  e.step();
  // start belongs to the first frame, not to endBatch. No update lines appear because logUpdates
  // is left off.
  EXPECT_EQ(log->take(), (V{"p:start", "c:start"}));
  hidden->setActive(true);
  // The late awake and enable run inside setActive, without waiting for a step.
  EXPECT_EQ(log->take(), (V{"h:awake", "h:enable"}));
}

TEST(Lifecycle, DeactivationAndReactivationRunHooksParentsFirstAtOnce) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* a = e.createObject("a");
  auto* b = e.createObject("b", a);
  addProbe(a, log, "a");
  addProbe(b, log, "b");
  log->take();
  a->setActive(false);
  EXPECT_EQ(log->take(), (V{"a:disable", "b:disable"}));
  // Clears b's own flag while a already hides it. That is why activating a below enables only a,
  // and b needs its own call.
  b->setActive(false);  // already inactive in the hierarchy: no hook
  EXPECT_TRUE(log->take().empty());
  a->setActive(true);
  EXPECT_EQ(log->take(), (V{"a:enable"}));
  b->setActive(true);
  EXPECT_EQ(log->take(), (V{"b:enable"}));
}

TEST(Lifecycle, DestroyTakesEffectAtEndOfFrameChildrenGoToo) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* a = e.createObject("a");
  auto* b = e.createObject("b", a);
  auto* pa = addProbe(a, log, "a");
  addProbe(b, log, "b");
  pa->logUpdates = true;
  e.step();
  log->take();
  engine::Ref<GameObject> ra(a), rb(b);
  engine::Ref<Probe> rp(pa);
  // Only schedules the destroy: the next step still runs a's update and lateUpdate.
  e.destroy(a);
  EXPECT_TRUE(ra);  // still there until the end of the frame
  e.step();
  // Disable hooks run parent first, destroy hooks child first, so a parent's destroy hook runs
  // after those of its children.
  EXPECT_EQ(log->take(), (V{"a:update", "a:late", "a:disable", "b:disable", "b:destroy", "a:destroy"}));
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rp);
  EXPECT_EQ(e.find("a"), nullptr);
}

// Every way a ref gets its target (copy, move, assignment, conversion to a
// base) reads the target while it lives and empty once it is destroyed.
TEST(Lifecycle, RefsCopiedMovedAssignedOrConvertedAllReadEmptyAfterDestroy) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* a = e.createObject("a");
  auto* b = e.createObject("b");
  auto* pa = addProbe(a, log, "a");
  engine::Ref<GameObject> ra(a);
  engine::Ref<GameObject> copy(ra);
  // Moving must hand over the target and leave the source empty, as checked below.
  engine::Ref<GameObject> moved(std::move(copy));
  engine::Ref<GameObject> assigned;
  assigned = ra;
  engine::Ref<GameObject> retargeted(b);
  // Assigned from a plain pointer while already aimed at b. The ref must now follow a, so
  // destroying a has to empty it.
  retargeted = a;
  engine::Ref<Probe> rp(pa);
  // Conversion to the base type gives a ref that follows the component's life by itself, not
  // through rp.
  engine::Ref<engine::Component> base(rp);
  EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): a moved-from ref is empty
  for (const auto* r : {&ra, &moved, &assigned, &retargeted}) EXPECT_EQ(r->get(), a);
  EXPECT_EQ(base.get(), pa);
  e.destroy(a);
  e.step();
  for (const auto* r : {&ra, &moved, &assigned, &retargeted}) EXPECT_EQ(r->get(), nullptr);
  EXPECT_EQ(rp.get(), nullptr);
  EXPECT_EQ(base.get(), nullptr);
  engine::Ref<GameObject> rb(b);
  retargeted = nullptr;
  EXPECT_FALSE(retargeted);
  // Clearing one ref touches neither the object nor other refs to it; b itself was never
  // destroyed.
  EXPECT_EQ(rb.get(), b);
}

// A pose write that leaves the value as it was is no move: whoever caches world
// poses (the physics) skips the object; any real change stamps it and its children.
TEST(Lifecycle, WritingTheSamePoseDoesNotMarkATransformMoved) {
  Engine e;
  auto* parent = e.createObject("parent");
  auto* child = e.createObject("child", parent);
  parent->transform().localPosition = engine::Vec3{1, 2, 3};
  parent->transform().localRotation = engine::Quat::euler(0, 30, 0);
  // Read after the first writes, so they do not count as changes; only later stamps compare as
  // newer.
  const uint64_t since = parent->transform().poseClock();
  parent->transform().localPosition = engine::Vec3{1, 2, 3};
  parent->transform().localRotation = engine::Quat::euler(0, 30, 0);
  // The scale was never set, so writing one repeats its starting value and must not stamp the
  // transform.
  parent->transform().localScale = engine::Vec3::one();
  EXPECT_FALSE(parent->transform().changedSince(since));
  EXPECT_FALSE(child->transform().changedSince(since));
  parent->transform().localPosition = engine::Vec3{1, 2, 3.5f};
  EXPECT_TRUE(parent->transform().changedSince(since));
  // The child's local pose was not written. It counts as changed because its world pose depends on
  // the parent's.
  EXPECT_TRUE(child->transform().changedSince(since));
  const uint64_t later = parent->transform().poseClock();
  child->transform().localPosition = engine::Vec3{-0.0f, 0, 0};  // -0 differs from 0 bit for bit: kept as written
  EXPECT_TRUE(child->transform().changedSince(later));
  // Tested through the sign bit because -0 == 0 is true and a plain comparison could not tell them
  // apart. The cast reads the stored vector out of the property.
  EXPECT_TRUE(std::signbit(static_cast<const engine::Vec3&>(child->transform().localPosition).x));
}

TEST(Lifecycle, DelayedDestroyWaitsItsScaledTime) {
  // Each step advances the clock by 0.5 s, so the 1 s delay below runs out on the second step.
  Engine e(std::make_unique<engine::ManualClock>(0.5));
  auto* a = e.createObject("a");
  engine::Ref<GameObject> ra(a);
  e.destroy(a, 1.0f);
  e.step();  // t = 0.5
  EXPECT_TRUE(ra);
  e.step();  // t = 1.0
  EXPECT_FALSE(ra);
}

TEST(Lifecycle, StartRunsOnceBeforeFirstUpdateAndLateComponentsStartNextFrame) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* o = e.createObject("o");
  auto* p = addProbe(o, log, "p");
  p->logUpdates = true;

  // Creates a component in the middle of the update pass, to show which of its hooks run in the
  // same frame.
  struct Spawner : engine::Behaviour<Spawner> {
    std::shared_ptr<ProbeLog> log;
    bool done = false;
    void update() override {
      // update comes every frame; the flag keeps it to a single spawn.
      if (done) return;
      done = true;
      // No batch is open, so awake and enable run right here, inside the running update pass.
      auto* q = addProbe(engine().createObject("late"), log, "q");
      q->logUpdates = true;
    }
  };
  // Added after p on the same object, so p's update is logged before the spawn.
  o->addComponentWith<Spawner>([&](Spawner& s) { s.log = log; });
  log->take();
  e.step();
  // q gets neither start, update nor lateUpdate in the frame it was born in; all three wait for
  // the next one.
  EXPECT_EQ(log->take(), (V{"p:start", "p:update", "q:awake", "q:enable", "p:late"}));
  e.step();
  EXPECT_EQ(log->take(), (V{"q:start", "p:update", "q:update", "p:late", "q:late"}));
}

TEST(Lifecycle, DisabledComponentIsAwokenButNotStartedOrUpdated) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  // The batch lets the component be disabled before its awake; without it the enable hook would
  // already have run.
  e.beginBatch();
  auto* p = addProbe(e.createObject("o"), log, "p");
  p->setEnabled(false);
  e.endBatch();
  e.runFrames(2);
  // awake depends on the object being active, while enable and start also need the component
  // enabled.
  EXPECT_EQ(log->take(), (V{"p:awake"}));
  EXPECT_EQ(p->updates, 0);
  p->setEnabled(true);
  EXPECT_EQ(log->take(), (V{"p:enable"}));
  e.step();
  EXPECT_EQ(log->take(), (V{"p:start"}));
  // Start and the first update fall in the same frame. The counter shows the update, which is not
  // logged here.
  EXPECT_EQ(p->updates, 1);
}

TEST(Templates, InstantiationCopiesFieldsChildrenAndRemapsInnerRefs) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* outside = e.createObject("outside");
  auto* tpl = e.createTemplate("Card");
  // A child of a template belongs to the template too, so it gets no hooks and is not found by
  // tag.
  auto* inner = e.createObject("Inner", tpl);
  inner->tag = "CardPart";
  inner->transform().localPosition = {1, 2, 3};
  auto* p = addProbe(tpl, log, "tpl");
  p->value = 42;
  p->target = inner;
  auto* q = addProbe(inner, log, "inner");
  // Points out of the template's tree, the opposite case to p's target above.
  q->target = outside;
  EXPECT_TRUE(log->lines.empty());                // templates get no hooks
  EXPECT_EQ(e.findWithTag("CardPart"), nullptr);  // nor are they found

  // Copies the whole tree, then runs the hooks of the copies, parent before child. Refs to objects
  // within the tree are turned to their copies.
  auto* copy = e.instantiate(*tpl);
  auto* cp = copy->getComponent<Probe>();
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cp, p);
  EXPECT_EQ(cp->value, 42);
  // Asserted, not just expected, because the next line indexes the first child.
  ASSERT_EQ(copy->children().size(), 1u);
  GameObject* innerCopy = copy->children()[0];
  EXPECT_EQ(innerCopy->tag, "CardPart");
  EXPECT_EQ(innerCopy->transform().localPosition, (engine::Vec3{1, 2, 3}));
  EXPECT_EQ(cp->target.get(), innerCopy);                              // pointed into the tree: remapped
  EXPECT_EQ(innerCopy->getComponent<Probe>()->target.get(), outside);  // outside: kept
  EXPECT_EQ(log->take(), (V{"tpl:awake", "tpl:enable", "inner:awake", "inner:enable"}));
  // The template's part carries the same tag, so this also shows that the search returns the copy
  // and not the original.
  EXPECT_EQ(e.findWithTag("CardPart"), innerCopy);
}

TEST(Find, ByNameTagAndComponentSkipInactiveUnlessAsked) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* a = e.createObject("A");
  a->tag = "Fire";
  auto* b = e.createObject("B", a);
  b->tag = "Fire";
  addProbe(b, log, "b");
  auto* c = e.createObject("C");
  c->tag = "Fire";
  c->setActive(false);
  // A slash leads from parent to child by name.
  EXPECT_EQ(e.find("A/B"), b);
  EXPECT_EQ(e.find("C"), nullptr);
  // A and B match; C has the tag too but is inactive.
  EXPECT_EQ(e.findAllWithTag("Fire").size(), 2u);
  EXPECT_EQ(e.findObjectOfType<Probe>(), b->getComponent<Probe>());
  EXPECT_EQ(a->getComponentInChildren<Probe>(), b->getComponent<Probe>());
  // The search upward starts with the object itself, so b finds its own probe.
  EXPECT_EQ(b->getComponentInParent<Probe>(), b->getComponent<Probe>());
  // Hides b through its parent although b's own flag stays set; the searches must go by the
  // hierarchy.
  a->setActive(false);
  EXPECT_EQ(e.findObjectOfType<Probe>(), nullptr);
  EXPECT_NE(e.findObjectOfType<Probe>(true), nullptr);
  EXPECT_EQ(a->getComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(a->getComponentInChildren<Probe>(true), nullptr);
}

TEST(Transform, WorldPositionFollowsParentRotationAndScale) {
  Engine e;
  auto* p = e.createObject("p");
  auto* c = e.createObject("c", p);
  p->transform().localPosition = {10, 0, 0};
  p->transform().localRotation = engine::Quat::angleAxis(90, engine::Vec3::up());
  p->transform().localScale = {2, 2, 2};
  c->transform().localPosition = {0, 0, 1};
  // Worked through: the local (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about up to (2,
  // 0, 0), and moved by the parent to (12, 0, 0).
  auto w = c->transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  // Sets a world position, so the parent's move, turn and scale must be undone: 5 units up in the
  // world are 2.5 in local y.
  c->transform().setPosition({10, 5, 0});
  EXPECT_NEAR(c->transform().position().y, 5, 1e-4);
}

}  // namespace
