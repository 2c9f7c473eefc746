// The kill cam on a real level: it starts when the level is won right after a kill,
// aims the drawn camera at that kill, ends by itself or when skipped, and stays off
// under the setting or on a loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/runtime.hpp"
#include "engine/prefs.hpp"
#include "frontend/window/kill_cam.hpp"
#include "game/GameController.hpp"
#include "kit/feedback.hpp"
#include "menus/ToggleSwitch.hpp"
#include "shared/PrefsKeys.hpp"

namespace frontend {
namespace {

engine::GameObject* named(engine::Engine& e, const std::string& name) {
  for (auto& o : e.objects())
    if (!o->isDestroyed() && o->name == name) return o.get();
  return nullptr;
}

struct Level {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("skyreach-killcam-" + std::to_string(::getpid()));
  std::unique_ptr<app::Runtime> rt;
  // `inMenu` runs on the main menu before the level is loaded.
  explicit Level(const std::function<void(engine::Engine&)>& inMenu = {}) {
    std::filesystem::remove_all(dir);
    app::RunOptions o;
    o.dataDir = dir.string();
    o.headless = false;
    o.fixedStepInWindow = true;
    rt = std::make_unique<app::Runtime>(o);
    rt->start();
    if (inMenu) {
      rt->engine().loadSceneNow("MainMenu");
      rt->step();
      inMenu(rt->engine());
    }
    rt->prefs().setInt("CLevel", 3);
    rt->engine().loadScene("1");
    for (int i = 0; i < 600 && !(gc() && gc()->ISstart); ++i) rt->step();
  }
  ~Level() {
    rt.reset();
    std::filesystem::remove_all(dir);
  }
  engine::Engine& e() { return rt->engine(); }
  GameController* gc() { return GameController::Instance.get(); }
  // The last kill at `at`, then the level's end as the loop records a win.
  void lastKill(engine::Vec3 at, bool won) {
    kit::ShotEvent s;
    s.outcome = kit::ShotOutcome::Kill;
    s.hits = s.kills = 1;
    s.to = at;
    s.struck = {at};
    s.time = e().time().realTime;
    kit::Feedback::of(e()).shot(s);
    gc()->IsEnd = true;
    if (won) gc()->EnemiesDied = gc()->EnemiesNum;
  }
};

TEST(KillCam, FramesTheLevelsLastKillUntilItEndsOrIsSkipped) {
  struct Row {
    bool on, won, skip;
    bool runs;
  };
  const Row rows[] = {
      {true, true, false, true}, {true, true, true, true}, {false, true, false, false}, {true, false, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "on " << row.on << " won " << row.won << " skip " << row.skip);
    Level l;
    ASSERT_TRUE(l.gc() && l.gc()->ISstart);
    l.rt->prefs().setInt(prefs_keys::KillCam, row.on ? 1 : 0);
    KillCam cam;
    const double t0 = l.e().time().realTime;
    cam.update(l.e(), t0);
    EXPECT_FALSE(cam.active()) << "nothing before the end";
    const engine::Vec3 at{120, 60, 200};
    l.lastKill(at, row.won);
    cam.update(l.e(), t0 + 0.1);
    EXPECT_EQ(cam.active(), row.runs);
    if (!row.runs) continue;
    RenderFrame f;
    f.camera.position = {0, 10, 0};
    f.overlay.scope = true;
    cam.apply(f);
    EXPECT_NEAR(f.camera.yaw, std::atan2(120.0f, 200.0f) * engine::kRad2Deg, 0.01f) << "aimed at the kill";
    EXPECT_LT(f.camera.fovY, 20) << "closed in on it";
    EXPECT_FALSE(f.overlay.scope);
    if (row.skip) cam.skip();
    cam.update(l.e(), t0 + 0.1 + (row.skip ? 0.0 : kKillCamSeconds + 0.05));
    EXPECT_FALSE(cam.active()) << "over";
  }
}

// The settings panel's switch is what the kill cam reads: off there, no kill cam at
// the next win; on again, it runs.
TEST(KillCam, FollowsTheSwitchOnTheSettingsPanel) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switched back on" : "switched off");
    Level l([on](engine::Engine& e) {
      ASSERT_TRUE(named(e, "Setting"));
      ASSERT_TRUE(engine::clickAsPointer(*named(e, "Setting")->getComponent<engine::Button>()).clicked);
      ASSERT_TRUE(engine::clickAsPointer(*named(e, "SettingsSound")->getComponent<engine::Button>()).clicked);
      engine::GameObject* toggle = named(e, "KillCam");
      ASSERT_TRUE(toggle && toggle->activeInHierarchy()) << "on the first tab";
      auto& slider = *toggle->getComponent<engine::Slider>();
      auto& look = *toggle->getComponent<ToggleSwitch>();
      ASSERT_TRUE(ToggleSwitch::isOn(slider, look)) << "on by default";
      ToggleSwitch::flip(slider, look);  // off
      if (on) ToggleSwitch::flip(slider, look);
      EXPECT_EQ(e.prefs().getInt(prefs_keys::KillCam, -1), on ? 1 : 0);
      ASSERT_TRUE(engine::clickAsPointer(*named(e, "SettingBack")->getComponent<engine::Button>()).clicked);
    });
    ASSERT_TRUE(l.gc() && l.gc()->ISstart);
    KillCam cam;
    const double t0 = l.e().time().realTime;
    cam.update(l.e(), t0);
    l.lastKill({120, 60, 200}, true);
    cam.update(l.e(), t0 + 0.1);
    EXPECT_EQ(cam.active(), on);
  }
}

}  // namespace
}  // namespace frontend
