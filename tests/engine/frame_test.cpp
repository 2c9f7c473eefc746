// The frame order, delayed calls, routines and the time scale.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "probe.hpp"

using engine::Engine;
using V = std::vector<std::string>;

namespace {

// One component logs from each place a frame can call it.
class Orderer : public engine::Behaviour<Orderer> {
 public:
  // Shared rather than owned by the component, so the test and the posted lambda can both hold the
  // log.
  std::shared_ptr<ProbeLog> out;
  // Ties the string "Delayed" to the method; invoke() finds its target by this name.
  static void declareOperations(engine::Operations<Orderer>& ops) { ops.add("Delayed", &Orderer::Delayed); }
  void Delayed() { out->add("invoke"); }
  void start() override {
    // A delay of 0 does not mean now: the call is logged only in the second frame, after update.
    invoke("Delayed", 0);
    startRoutine(waitNext());
    startRoutine(waitEnd());
    startRoutine(waitZero());
  }
  void update() override {
    // Posts in frame 1 only, so one "posted" line can appear. The lambda copies the shared
    // pointer, not this, and so does not depend on the component when it runs.
    if (engine().frame() == 1) engine().executor().post([o = out] { o->add("posted"); });
    out->add("update");
  }
  void lateUpdate() override { out->add("late"); }
  engine::Routine waitNext() {
    co_await engine::nextFrame();
    out->add("nextFrame");
  }
  engine::Routine waitEnd() {
    co_await engine::endOfFrame();
    out->add("endOfFrame");
  }
  engine::Routine waitZero() {
    co_await engine::seconds(0);
    out->add("seconds(0)");
  }
};

TEST(Frame, StepsRunInOrderAndNothingScheduledRunsInItsOwnStep) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  e.createObject("o")->addComponentWith<Orderer>([&](Orderer& o) { o.out = log; });
  e.step();
  // Frame 1: the posted action waits (posted after the frame began); the
  // invoke scheduled in start waits for frame 2; end-of-frame runs this frame.
  EXPECT_EQ(log->take(), (V{"update", "late", "endOfFrame"}));
  e.step();
  // Within a frame, posted actions run after update, then due delayed calls, then routines in the
  // order they were started, and lateUpdate comes last. "endOfFrame" is missing because that
  // routine finished in frame 1.
  EXPECT_EQ(log->take(), (V{"update", "posted", "invoke", "nextFrame", "seconds(0)", "late"}));
}

TEST(Executor, ActionPostedDuringDrainWaitsForNextFrame) {
  Engine e;
  std::vector<int> ran;
  e.executor().post([&] {
    ran.push_back(1);
    // Queued while the queue is being drained. If the same drain picked it up, an action that
    // posts itself again would never let the frame end.
    e.executor().post([&] { ran.push_back(2); });
  });
  e.step();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  e.step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

class Timed : public engine::Behaviour<Timed> {
 public:
  int calls = 0, ticks = 0;
  std::vector<uint64_t> frames;
  static void declareOperations(engine::Operations<Timed>& ops) {
    ops.add("Hit", &Timed::Hit);
    ops.add("Tick", &Timed::Tick);
  }
  void Hit() {
    ++calls;
    // Keeps the frame number as well as the count, so a test can tell exactly when the call came.
    frames.push_back(engine().frame());
  }
  void Tick() { ++ticks; }
};

TEST(DelayedCalls, FireAtTheirScaledTimeToTheFrameAndStandStillAtScaleZero) {
  Engine e;  // 1/60 s steps
  auto* t = e.createObject("t")->addComponent<Timed>();
  t->invoke("Hit", 2.0f);
  // 2 s at 1/60 s a step is 120 steps; after 119 the clock stands one step short.
  e.runFrames(119);
  EXPECT_EQ(t->calls, 0);
  e.step();
  EXPECT_EQ(t->frames, (std::vector<uint64_t>{120}));

  t->invoke("Hit", 0.5f);
  // The half second needs 30 steps of scaled time. At scale 0 the 600 steps add none, so the call
  // stays pending and still takes all 30 steps afterwards.
  e.setTimeScale(0);
  e.runFrames(600);
  EXPECT_EQ(t->calls, 1);
  EXPECT_TRUE(t->isInvoking("Hit"));
  e.setTimeScale(1);
  e.runFrames(30);
  EXPECT_EQ(t->calls, 2);
}

TEST(DelayedCalls, RepeatingCancelAndUnknownNames) {
  Engine e;
  engine::ScopedLogCapture cap;
  auto* t = e.createObject("t")->addComponent<Timed>();
  t->invokeRepeating("Tick", 2.0f, 2.0f);
  e.runFrames(60 * 7);  // 7 s: calls at 2, 4, 6
  EXPECT_EQ(t->ticks, 3);
  t->cancelInvoke("Tick");
  e.runFrames(600);
  EXPECT_EQ(t->ticks, 3);
  EXPECT_FALSE(t->isInvoking("Tick"));

  // An unknown name schedules nothing; the only trace is a log line that names it.
  t->invoke("NoSuchOperation", 0.1f);
  EXPECT_FALSE(t->isInvoking("NoSuchOperation"));
  EXPECT_TRUE(cap->containsSubstring("NoSuchOperation"));
}

TEST(DelayedCalls, DroppedWhenTargetIsDestroyed) {
  Engine e;
  auto* o = e.createObject("t");
  auto* t = o->addComponent<Timed>();
  t->invoke("Hit", 0.1f);
  e.destroy(o);
  e.runFrames(30);
  // Asks the engine, since t points to a component that is gone after the first step. The 30 steps
  // run well past the 0.1 s delay.
  EXPECT_EQ(e.pendingInvokes(), 0u);
}

class Waiter : public engine::Behaviour<Waiter> {
 public:
  std::vector<std::string> done;
  engine::Routine scaled() {
    co_await engine::seconds(1);
    done.push_back("scaled");
  }
  engine::Routine real() {
    co_await engine::realSeconds(1);
    done.push_back("real");
  }
  // Never returns by itself: it adds one "tick" a frame until something stops it.
  engine::Routine loop() {
    for (;;) {
      co_await engine::nextFrame();
      done.push_back("tick");
    }
  }
};

TEST(Routines, RealTimeWaitsRunWhilePausedScaledOnesDoNot) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  e.setTimeScale(0);
  w->startRoutine(w->scaled());
  w->startRoutine(w->real());
  // Real time here also advances 1/60 s a step, whatever the scale, so the wait ends on step 60
  // exactly.
  e.runFrames(59);
  EXPECT_TRUE(w->done.empty());
  e.step();
  EXPECT_EQ(w->done, (std::vector<std::string>{"real"}));
  e.runFrames(600);
  EXPECT_EQ(w->done.size(), 1u);
  e.setTimeScale(1);
  e.runFrames(60);
  EXPECT_EQ(w->done, (std::vector<std::string>{"real", "scaled"}));
}

TEST(Routines, StopWhenObjectIsDeactivatedOrByHandle) {
  Engine e;
  auto* o = e.createObject("w");
  auto* w = o->addComponent<Waiter>();
  w->startRoutine(w->loop());
  e.runFrames(3);
  EXPECT_EQ(w->done.size(), 3u);
  o->setActive(false);
  // No frame runs between the two calls, so the routine must be stopped by the deactivation itself
  // and not by a later check.
  o->setActive(true);
  e.runFrames(3);
  EXPECT_EQ(w->done.size(), 3u);  // reactivation does not restart it
  EXPECT_EQ(e.runningRoutines(), 0u);

  auto h = w->startRoutine(w->loop());
  e.step();
  EXPECT_TRUE(h.running());
  h.stop();
  e.runFrames(2);
  EXPECT_FALSE(h.running());
  // Three ticks from the first routine and one from the second before stop(); the last two frames
  // add nothing.
  EXPECT_EQ(w->done.size(), 4u);
}

TEST(Routines, UntilWaitsForItsCondition) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  bool flag = false;
  // The lambda captures nothing and takes its state as parameters. Parameters are copied into the
  // coroutine's own frame, while captures would stay in the lambda object and could be gone when
  // the routine resumes.
  auto r = [](Waiter* self, bool* f) -> engine::Routine {
    co_await engine::until([f] { return *f; });
    self->done.push_back("until");
  };
  w->startRoutine(r(w, &flag));
  e.runFrames(5);
  EXPECT_TRUE(w->done.empty());
  flag = true;
  e.step();
  EXPECT_EQ(w->done, (std::vector<std::string>{"until"}));
}

// A predicate holding a shared value, built in a named local as until()
// asks, keeps the value alive exactly while the routine waits on it.
TEST(Routines, UntilPredicateKeepsItsCapturesAliveExactlyWhileWaiting) {
  Engine e;
  auto* w = e.createObject("w")->addComponent<Waiter>();
  auto shared = std::make_shared<bool>(false);
  std::weak_ptr<bool> watch = shared;
  long seenAfter = -1;
  auto r = [](std::shared_ptr<bool> flag, long* after) -> engine::Routine {
    auto ready = [flag] { return *flag; };
    co_await engine::until(ready);
    *after = flag.use_count();
  };
  w->startRoutine(r(shared, &seenAfter));
  e.step();
  *shared = true;
  // From here only the copies inside the suspended routine keep the bool alive.
  shared.reset();
  EXPECT_FALSE(watch.expired());
  e.step();
  // A copy left behind by the await would make this 3, and one released too early would make it 1.
  EXPECT_EQ(seenAfter, 2);  // the routine's parameter and its named predicate: nothing released early
  EXPECT_TRUE(watch.expired());
}

}  // namespace
