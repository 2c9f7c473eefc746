#pragma once
// The real game's runtime as the window drives it (not headless, fixed steps), in a
// data folder of its own, with the window's input layer (UI layer, input feed,
// input context) beside it: the keys and gamepad tests build on this.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/runtime.hpp"
#include "frontend/window/input_feed.hpp"
#include "frontend/window/ui_layer.hpp"
#include "game/GameController.hpp"
#include "support/scratch_dir.hpp"

namespace frontend {

struct WindowRig {
  test_support::ScratchDir dir{"skyreach-window-rig"};
  std::unique_ptr<app::Runtime> rt;
  UiLayer ui;
  InputFeed feed;
  InputContext ctx;

  WindowRig() {
    app::RunOptions o;
    o.dataDir = dir.path().string();
    o.headless = false;
    o.fixedStepInWindow = true;
    rt = std::make_unique<app::Runtime>(o);
    rt->start();
    ctx.engine = &rt->engine();
    ctx.ui = &ui;
  }
  ~WindowRig() { rt.reset(); }  // before the folder goes
  engine::Engine& e() { return rt->engine(); }
  GameController* level() { return GameController::Instance.get(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) rt->step();
  }
  void stepsUntil(const std::function<bool()>& done, int limit = 900) {
    for (int i = 0; i < limit && !done(); ++i) rt->step();
    ASSERT_TRUE(done());
  }
};

}  // namespace frontend
