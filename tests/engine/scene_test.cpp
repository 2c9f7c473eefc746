// Scene loads: survivors kept, the rest destroyed, at the start of the next frame.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "probe.hpp"

using engine::Engine;
using V = std::vector<std::string>;

namespace {

TEST(Scenes, LoadKeepsSurvivorsDestroysTheRestAndBuildsTheNewScene) {
  Engine e;
  auto log = std::make_shared<ProbeLog>();
  e.registerScene("A", [log](Engine& en) {
    addProbe(en.createObject("keeper"), log, "keeper");
    addProbe(en.createObject("local"), log, "local");
    en.dontDestroyOnLoad(en.find("keeper"));
  });
  e.registerScene("B", [log](Engine& en) { addProbe(en.createObject("b"), log, "b"); });
  e.loadSceneNow("A");
  e.step();
  // The start-up lines of both probes are thrown away here, so the comparison below holds only
  // what the switch to B writes.
  log->take();
  e.loadScene("B");
  EXPECT_EQ(e.activeScene(), "A");  // not before the next frame
  EXPECT_TRUE(log->lines.empty());
  e.step();
  EXPECT_EQ(e.activeScene(), "B");
  // The old object is torn down in full before the new one wakes, and the survivor writes nothing:
  // it is neither disabled nor woken a second time.
  EXPECT_EQ(log->take(), (V{"local:disable", "local:destroy", "b:awake", "b:enable", "b:start"}));
  EXPECT_NE(e.find("keeper"), nullptr);
  EXPECT_EQ(e.find("local"), nullptr);
}

TEST(Scenes, UnknownSceneIsAnErrorNotACrashAndLoadsFlushPrefs) {
  Engine e;
  engine::ScopedLogCapture cap;
  e.registerScene("A", [](Engine&) {});
  e.loadScene("Nope");
  e.step();
  EXPECT_TRUE(cap->containsSubstring("Nope"));
  // No scene was active before the failed load, so the name stays empty.
  EXPECT_EQ(e.activeScene(), "");
  e.prefs().setInt("k", 1);
  EXPECT_EQ(e.prefs().pendingChanges(), 1u);
  auto op = e.loadSceneAsync("A");
  EXPECT_FALSE(op->isDone);
  e.step();
  EXPECT_TRUE(op->isDone);
  // The step that finishes the load also brings the count of unsaved changes from 1 to 0.
  EXPECT_EQ(e.prefs().pendingChanges(), 0u);
}

}  // namespace
