// State reached by a static name lives in the current engine: engines on two
// threads keep their own, a new engine starts empty, a worker bound to an
// engine reads that engine's; and hook lists changed during a pass.
#include <gtest/gtest.h>

#include <thread>

#include "engine/engine.hpp"
#include "engine/engine_slots.hpp"
#include "probe.hpp"

using engine::Engine;
using V = std::vector<std::string>;

namespace {

struct Level : engine::Behaviour<Level> {
  static inline engine::EngineRef<Level> Instance;
  static inline engine::PerEngine<int> wins;
  void awake() override { Instance = this; }
};

TEST(EngineSlots, EachEngineHasItsOwnAndANewOneStartsEmpty) {
  {
    Engine e;
    auto* level = e.createObject("level")->addComponent<Level>();
    *Level::wins = 3;
    EXPECT_EQ(Level::Instance.get(), level);
    {
      Engine inner;  // current while it lives, with nothing in its slots
      EXPECT_EQ(Level::Instance.get(), nullptr);
      EXPECT_EQ(*Level::wins, 0);
    }
    EXPECT_EQ(Level::Instance.get(), level);  // the outer engine is current again
    EXPECT_EQ(*Level::wins, 3);
  }
  Engine next;
  EXPECT_EQ(Level::Instance.get(), nullptr);
  EXPECT_EQ(*Level::wins, 0);
}

TEST(EngineSlots, WhatIsSetBeforeTheEngineExistsIsTheNextEnginesOnThatThread) {
  *Level::wins = 7;
  Engine e;
  EXPECT_EQ(*Level::wins, 7);
}

TEST(EngineSlots, EnginesOnTwoThreadsRunSideBySideWithTheirOwnState) {
  auto run = [](int n, int* seen, Level** instance, bool* mine) {
    Engine e;
    auto* level = e.createObject("level")->addComponent<Level>();
    for (int i = 0; i < n; ++i) {
      *Level::wins += 1;
      e.step();
      std::this_thread::yield();
    }
    *seen = *Level::wins;
    *instance = Level::Instance.get();
    *mine = *instance == level;
  };
  int a = 0, b = 0;
  Level *la = nullptr, *lb = nullptr;
  bool mineA = false, mineB = false;
  std::thread ta(run, 200, &a, &la, &mineA), tb(run, 300, &b, &lb, &mineB);
  ta.join();
  tb.join();
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 300);
  EXPECT_TRUE(mineA);
  EXPECT_TRUE(mineB);
}

TEST(EngineSlots, AWorkerBoundToAnEngineReadsItsSlotsAnUnboundOneItsOwn) {
  Engine e;
  *Level::wins = 5;
  int bound = -1, unbound = -1;
  std::thread([&, slots = engine::currentSlotsShared()] {
    engine::bindThreadSlots(slots);
    bound = *Level::wins;
  }).join();
  std::thread([&] { unbound = *Level::wins; }).join();
  EXPECT_EQ(bound, 5);
  EXPECT_EQ(unbound, 0);
}

// A component enabled or disabled by another's update during the pass: the
// disabled one is skipped at once, the enabled one joins from the next pass
// (this frame's late updates included).
TEST(HookLists, ChangesDuringAPassTakeEffectAsTheFrameContractSays) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  auto* o = e.createObject("o");
  struct Switcher : engine::Behaviour<Switcher> {
    Probe* on = nullptr;
    Probe* off = nullptr;
    bool done = false;
    void update() override {
      if (done) return;
      done = true;
      on->setEnabled(true);
      off->setEnabled(false);
    }
  };
  auto* sw = o->addComponent<Switcher>();
  auto* before = addProbe(o, log, "before");
  auto* on = addProbe(o, log, "on");
  auto* off = addProbe(o, log, "off");
  for (auto* p : {before, on, off}) p->logUpdates = true;
  sw->on = on;
  sw->off = off;
  e.step();  // the first frame starts everything; then set the stage again
  on->setEnabled(false);
  off->setEnabled(true);
  sw->done = false;
  log->take();
  e.step();
  EXPECT_EQ(log->take(), (V{"on:enable", "off:disable", "before:update", "before:late", "on:late"}));
  e.step();
  EXPECT_EQ(log->take(), (V{"before:update", "on:update", "before:late", "on:late"}));
}

}  // namespace
