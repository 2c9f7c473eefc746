// Tweens and paths, stepped with the manual clock (1/60 s): a tween lands on
// its target in the frame its time runs out and completes once, by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/tween.hpp"

namespace engine {
namespace {

// Records the frames in which its operations run; "Fall" starts the
// tutorial-style tween from a delayed call.
class Receiver : public Behaviour<Receiver> {
 public:
  std::vector<uint64_t> done;
  GameObject* faller = nullptr;
  static void declareOperations(Operations<Receiver>& ops) {
    ops.add("doDie", &Receiver::doDie);
    ops.add("Fall", &Receiver::Fall);
  }
  void doDie() { done.push_back(engine().frame()); }
  void Fall() { Tween::moveY(*faller, -10, 2, this, "doDie"); }
};

TEST(Tween, MoveYReachesItsTargetAtItsTimeAndCompletesByNameOnce) {
  Engine e;
  auto* dragon = e.createObject("dragon");
  dragon->transform().localPosition = {3, 40, 7};
  auto* controller = e.createObject("controller")->addComponentWith<Receiver>([&](Receiver& r) { r.faller = dragon; });
  e.runFrames(10);
  controller->invoke("Fall", 1);  // runs in the delayed-call step of frame 70
  e.runFrames(60);
  ASSERT_EQ(dragon->getComponents<Tween>().size(), 1u);
  const uint64_t startFrame = e.frame();
  ASSERT_EQ(startFrame, 70u);

  e.runFrames(119);
  EXPECT_GT(dragon->transform().position().y, -10);
  EXPECT_LT(dragon->transform().position().y, -9.9f) << "easeOutExpo: almost there near the end";
  EXPECT_TRUE(controller->done.empty());
  e.step();
  EXPECT_EQ(dragon->transform().position().y, -10.0f) << "exactly on target 2 s later";
  EXPECT_EQ(controller->done, (std::vector<uint64_t>{startFrame + 120}));
  e.runFrames(120);
  EXPECT_EQ(controller->done.size(), 1u) << "once";
  EXPECT_TRUE(dragon->getComponents<Tween>().empty()) << "the tween removed itself";
  EXPECT_EQ(dragon->transform().position().x, 3.0f);
  EXPECT_EQ(dragon->transform().position().z, 7.0f);
}

TEST(Tween, DefaultEasingIsEaseOutExpoAndEveryCurveEndsOnItsTarget) {
  EXPECT_EQ(TweenDef{}.easing, Ease::EaseOutExpo);
  EXPECT_EQ(TweenDef{}.delay, 0.0f);
  for (Ease k : {Ease::Linear, Ease::EaseOutExpo, Ease::EaseInOutSine}) {
    EXPECT_EQ(ease(k, 0), 0.0f);
    EXPECT_EQ(ease(k, 1), 1.0f);
    float last = 0;
    for (int i = 1; i <= 100; ++i) {
      const float v = ease(k, i / 100.0f);
      EXPECT_GE(v, last);
      last = v;
    }
  }
  EXPECT_GT(ease(Ease::EaseOutExpo, 0.5f), 0.96f);  // most of the way in the first half
  EXPECT_FLOAT_EQ(ease(Ease::Linear, 0.25f), 0.25f);
}

TEST(Tween, EachAxisMovesAloneInWorldSpace) {
  struct Case {
    Axis axis;
    Vec3 expected;
  };
  const Case cases[] = {{Axis::X, {5, 2, 3}}, {Axis::Y, {1, 5, 3}}, {Axis::Z, {1, 2, 5}}};
  for (const Case& c : cases) {
    Engine e;
    auto* parent = e.createObject("parent");
    parent->transform().localPosition = {100, 100, 100};
    auto* o = e.createObject("o", parent);
    o->transform().setPosition({1, 2, 3});
    TweenDef def;
    def.time = 0.5f;
    def.easing = Ease::Linear;
    Tween::move(*o, c.axis, 5, def);
    e.runFrames(15);
    const Vec3 half = o->transform().position();
    e.runFrames(15);
    EXPECT_EQ(o->transform().position(), c.expected);
    EXPECT_NEAR(distance(half, (Vec3{1, 2, 3} + c.expected) * 0.5f), 0, 1e-4) << "linear: halfway at half time";
  }
}

TEST(Tween, CompletionGoesToTheMovedObjectWhenNoTargetIsGivenAndToNobodyWhenTheTargetIsGone) {
  Engine e;
  auto* a = e.createObject("a");
  auto* onA = a->addComponent<Receiver>();
  Tween::moveY(*a, 1, 0.1f, nullptr, "doDie");
  e.runFrames(6);
  EXPECT_EQ(onA->done, (std::vector<uint64_t>{6}));

  auto* b = e.createObject("b");
  auto* target = e.createObject("target")->addComponent<Receiver>();
  auto* bystander = b->addComponent<Receiver>();
  Tween::moveY(*b, 1, 0.1f, target, "doDie");
  e.destroy(target->gameObject().transform().root());
  e.runFrames(10);
  EXPECT_TRUE(bystander->done.empty()) << "a named target that is gone gets nothing, nobody else does";

  ScopedLogCapture capture;
  auto* c = e.createObject("c");
  Tween::moveY(*c, 1, 0.1f, nullptr, "doDie");
  e.runFrames(10);
  EXPECT_TRUE(capture->containsSubstring("no component of the object has the completion operation 'doDie'"));
}

TEST(Tween, RunsInScaledTimeAfterItsDelayAndANewTweenOfTheAxisReplacesTheOld) {
  Engine e;
  auto* o = e.createObject("o");
  auto* r = o->addComponent<Receiver>();
  TweenDef def;
  def.time = 1;
  def.delay = 0.5f;
  def.easing = Ease::Linear;
  def.onComplete = "doDie";
  Tween::move(*o, Axis::Y, 10, def);
  e.runFrames(29);
  EXPECT_EQ(o->transform().position().y, 0.0f) << "still in its delay";
  e.setTimeScale(0);
  e.runFrames(100);
  EXPECT_EQ(o->transform().position().y, 0.0f) << "paused";
  e.setTimeScale(1);
  e.runFrames(31);
  EXPECT_NEAR(o->transform().position().y, 5, 1e-3);

  Tween::moveY(*o, -4, 0.5f, o->getComponent<Receiver>(), "doDie");  // replaces the running tween
  e.runFrames(30);
  EXPECT_EQ(o->transform().position().y, -4.0f);
  e.runFrames(60);
  EXPECT_EQ(r->done.size(), 1u) << "the replaced tween never completes";
}

// ---- paths ----------------------------------------------------------------------

const std::vector<Vec3> kRoute{{0, 50, 0}, {100, 60, 0}, {100, 50, 100}};

TEST(Path, PassesThroughEveryPointAtEqualShares) {
  for (size_t i = 0; i < kRoute.size(); ++i) {
    const Vec3 p = pointOnPath(kRoute, static_cast<float>(i) / (kRoute.size() - 1));
    EXPECT_NEAR(distance(p, kRoute[i]), 0, 1e-3) << i;
  }
  EXPECT_EQ(pointOnPath(kRoute, -1), pointOnPath(kRoute, 0)) << "clamped";
  EXPECT_EQ(pointOnPath(kRoute, 2), pointOnPath(kRoute, 1)) << "clamped";
  // Two points: a straight line (the mirrored controls keep it straight).
  const Vec3 mid = pointOnPath({{0, 0, 0}, {10, 0, 0}}, 0.25f);
  EXPECT_NEAR(mid.x, 2.5f, 1e-4);
  EXPECT_EQ(pointOnPath({{4, 5, 6}}, 0.7f), (Vec3{4, 5, 6}));
  EXPECT_EQ(pointOnPath({}, 0.5f), Vec3{});
}

TEST(Path, IsSmoothAndAClosedRouteLoopsWithoutAKink) {
  // Small steps move a little: no jumps inside the route.
  for (int i = 0; i < 1000; ++i)
    ASSERT_LT(distance(pointOnPath(kRoute, i / 1000.0f), pointOnPath(kRoute, (i + 1) / 1000.0f)), 1.0f);
  std::vector<Vec3> loop = kRoute;
  loop.push_back(kRoute.front());
  const Vec3 justAfter = pointOnPath(loop, 0.001f) - loop[0];
  const Vec3 justBefore = loop[0] - pointOnPath(loop, 0.999f);
  EXPECT_GT(dot(justAfter.normalized(), justBefore.normalized()), 0.999f) << "same heading across the seam";
}

// The flying dragons' path mover: the fraction grows by percentsPerSecond ×
// scaled delta each frame and wraps at 1, and the dragon is put on the path
// there. At the default 0.2 it flies a lap every 5 s, passing its first point
// every 300 frames. The fraction is kept in double and wraps before placing:
// summed in float, 0.2 × (1/60) three hundred times falls short of 1 and the
// lap takes 301 frames.
TEST(Path, ThePathMoverAtTheDefaultRatePassesItsFirstPointEvery5Seconds) {
  Engine e;
  auto* dragon = e.createObject("dragon");
  const float percentsPerSecond = 0.2f;
  double currentPathPercent = 0;
  std::vector<uint64_t> atFirstPoint;
  for (int f = 0; f < 1200; ++f) {
    e.step();
    currentPathPercent += percentsPerSecond * e.time().deltaTime;
    if (currentPathPercent >= 1) currentPathPercent -= 1;
    putOnPath(*dragon, kRoute, static_cast<float>(currentPathPercent));
    if (distance(dragon->transform().position(), kRoute[0]) < 0.01f) atFirstPoint.push_back(e.frame());
  }
  EXPECT_EQ(atFirstPoint, (std::vector<uint64_t>{300, 600, 900, 1200}));
}

}  // namespace
}  // namespace engine
