// The back key and the pause key in headless scripts: {"key":"Escape"} and {"key":"P"}
// do on every screen what the window's Escape and P do (one rule, app/back_key).
#include <fstream>
#include <sstream>

#include "app/back_key.hpp"
#include "app/input_script.hpp"
#include "app_fixture.hpp"
#include "engine/ui.hpp"
#include "game/GameController.hpp"

namespace {

// What a player sees at one frame, as far as the back key changes it.
struct Screen {
  std::string scene;
  bool paused = false;
  bool settings = false;
  bool quit = false;
};

Screen screenOf(engine::Engine& e) {
  Screen s;
  s.scene = e.activeScene();
  if (auto* gc = GameController::Instance.get()) s.paused = gc->IsPause && e.timeScale() == 0;
  if (auto* o = e.find("SettingUI")) s.settings = o->activeInHierarchy();
  s.quit = e.quitRequested();
  return s;
}

// Replays `text` on `rt` as the headless runner does, frame by frame, up to `until`;
// the screen after each frame, indexed by frame.
std::vector<Screen> replay(app::Runtime& rt, const std::string& text, uint64_t until) {
  auto script = app::parseScript(text);
  EXPECT_TRUE(script.ok()) << script.error;
  rt.start();
  auto& e = rt.engine();
  std::vector<Screen> out(1);
  size_t next = 0;
  while (e.frame() < until && !e.quitRequested()) {
    while (next < script.actions.size() && script.actions[next].frame <= e.frame() + 1) {
      const auto& a = script.actions[next++];
      if (auto why = app::performAction(e, a, {nullptr, rt.simulatedNetwork()}))
        ADD_FAILURE() << a.line << ": " << *why;
    }
    rt.step();
    out.resize(e.frame() + 1);
    out[e.frame()] = screenOf(e);
  }
  return out;
}

std::string docsScript(const std::string& name) {
  std::ifstream in(std::string(SKYREACH_DOCS_DIR) + "/scripts/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(AppRun, AnEscapeInAScriptPausesALevelAndASecondResumesIt) {
  app::Runtime rt(options());
  auto s = replay(rt, docsScript("pause_escape.jsonl"), 520);
  ASSERT_EQ(s.size(), 521u);
  EXPECT_EQ(s[399].scene, "1");
  EXPECT_FALSE(s[399].paused);
  EXPECT_TRUE(s[400].paused) << "the frame that sees the key pauses";
  EXPECT_TRUE(s[459].paused) << "and it stays paused";
  EXPECT_FALSE(s[520].paused) << "the second Escape pressed the pause panel's resume";
  EXPECT_FALSE(s[520].quit);
}

TEST_F(AppRun, TheBackAndPauseKeysInAScriptFollowTheWindowsRulesOnEveryScreen) {
  // Frame 200 on: the main menu. Each row: lines after it, a frame to look at, what shows.
  const struct {
    const char* what;
    std::string lines;
    uint64_t at;
    Screen want;
  } rows[] = {
      {"Escape leaves the settings",
       "{\"frame\":200,\"click\":\"Setting\"}\n{\"frame\":230,\"key\":\"Escape\"}\n",
       240,
       {"MainMenu", false, false, false}},
      {"the settings stay open without it",
       "{\"frame\":200,\"click\":\"Setting\"}\n",
       240,
       {"MainMenu", false, true, false}},
      {"Escape leaves the level list",
       "{\"frame\":200,\"click\":\"PlayGame\"}\n{\"frame\":240,\"key\":\"Escape\"}\n",
       330,
       {"MainMenu", false, false, false}},
      {"P pauses a level, P on the pause panel resumes",
       "{\"frame\":200,\"click\":\"PlayGame\"}\n{\"frame\":240,\"click\":\"LevelLoad 1\"}\n"
       "{\"frame\":400,\"key\":\"P\"}\n{\"frame\":430,\"key\":\"P\"}\n",
       500,
       {"1", false, false, false}},
      {"P alone leaves the level paused",
       "{\"frame\":200,\"click\":\"PlayGame\"}\n{\"frame\":240,\"click\":\"LevelLoad 1\"}\n"
       "{\"frame\":400,\"key\":\"P\"}\n",
       500,
       {"1", true, false, false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    app::Runtime rt(options());
    auto s = replay(rt, row.lines, row.at);
    ASSERT_EQ(s.size(), row.at + 1);
    EXPECT_EQ(s[row.at].scene, row.want.scene);
    EXPECT_EQ(s[row.at].paused, row.want.paused);
    EXPECT_EQ(s[row.at].settings, row.want.settings);
    EXPECT_FALSE(s[row.at].quit);
  }
  // On the main menu Escape reaches the game, which quits.
  TearDown();
  SetUp();
  app::Runtime rt(options());
  auto s = replay(rt, "{\"frame\":200,\"key\":\"Escape\"}\n", 400);
  EXPECT_TRUE(rt.engine().quitRequested());
  EXPECT_LT(s.size(), 220u) << "the run ended with the quit";
}

}  // namespace
