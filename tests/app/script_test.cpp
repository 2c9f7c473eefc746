// Input scripts through the real scenes.
#include "app/input_script.hpp"
#include "app_fixture.hpp"

namespace {

// Start scene (3 s), main menu, level list, level 1 (its swipe step is live play).
const char* kToLevelOne =
    "{\"frame\":200,\"click\":\"PlayGame\"}\n"
    "{\"frame\":240,\"click\":\"LevelLoad 1\"}\n";

// The script returns 0 only if each step finds its target, so the panel opened by the press at
// frame 300 must accept the click 60 frames later. The analytics check comes after that, over the
// events gathered during the run.
TEST_F(AppRun, PausingAndLeavingToTheMainMenuSendsPauseLeft) {
  std::string err;
  std::string lines = std::string(kToLevelOne) +
                      "{\"frame\":300,\"press\":\"Pause\"}\n"
                      "{\"frame\":360,\"click\":\"MainMenu\"}\n";
  ASSERT_EQ(script(lines, err), 0) << err;
  // Event name and parameter name must match on the same event, and the OR keeps an early match
  // when later events don't fit.
  bool pauseLeft = false;
  for (auto& e : events())
    for (auto& p : e.parameters) pauseLeft = pauseLeft || (e.name == "LEVEL" && p.name == "PAUSE_LEFT");
  EXPECT_TRUE(pauseLeft);
}

TEST_F(AppRun, AClickOnAHiddenButtonFailsWithItsLineNumber) {
  std::string err;
  std::string lines = std::string(kToLevelOne) + "# the pause panel is not up\n{\"frame\":300,\"click\":\"Resume\"}\n";
  EXPECT_EQ(script(lines, err), 1);
  EXPECT_NE(err.find("line 4:"), std::string::npos) << err;
  EXPECT_NE(err.find("Resume"), std::string::npos) << err;
}

TEST_F(AppRun, AClickOnALockedLevelIsBlockedByItsLock) {
  std::string err;
  // Status 1 means a step failed while running. The reason must be "covered", which tells a
  // blocked button from one that was not found.
  EXPECT_EQ(script("{\"frame\":200,\"click\":\"PlayGame\"}\n{\"frame\":240,\"click\":\"LevelLoad 5\"}\n", err), 1);
  EXPECT_NE(err.find("line 2:"), std::string::npos) << err;
  EXPECT_NE(err.find("covered"), std::string::npos) << err;
}

TEST(ScriptFormat, ParsesEveryActionAndRefusesMalformedLinesByNumber) {
  // Frame 2 appears twice on purpose: equal frames are accepted, and only a smaller one is refused
  // as going back.
  auto ok = app::parseScript(
      "{\"frame\":1,\"look\":[-35,2]}\n{\"frame\":2,\"press\":\"Pause\"}\n{\"frame\":2,\"key\":\"Escape\"}\n"
      "{\"frame\":3,\"fire\":true}\n{\"frame\":4,\"zoom\":true}\n{\"frame\":5,\"click\":\"Next\"}\n"
      "{\"frame\":6,\"text\":[\"NameInput\",\"Ada\"]}\n{\"frame\":7,\"background\":true}\n{\"frame\":8,\"foreground\":"
      "true}\n");
  ASSERT_TRUE(ok.ok()) << ok.error;
  ASSERT_EQ(ok.actions.size(), 9u);
  // The round trip compares kinds, not arguments. If a written line fails to parse back, at(0)
  // throws instead of reading an empty list.
  for (auto& a : ok.actions) EXPECT_EQ(app::parseScript(app::toScriptLine(a)).actions.at(0).kind, a.kind);
  struct Bad {
    const char* text;
    const char* why;
  };
  for (auto b : {Bad{"{\"frame\":1}", "exactly one action"}, Bad{"not json", "not a JSON object"},
                 Bad{"{\"frame\":-1,\"fire\":true}", "frame"}, Bad{"{\"frame\":1,\"look\":[1]}", "look"},
                 Bad{"{\"frame\":5,\"fire\":true}\n{\"frame\":4,\"fire\":true}", "go back"},
                 Bad{"{\"frame\":1,\"fire\":true,\"zoom\":true}", "exactly one action"},
                 // Past float's range: read as infinity, written back as null, a NaN view.
                 Bad{"{\"frame\":1,\"look\":[-67,3e103]}", "look"}, Bad{"{\"frame\":1,\"look\":[2e6,0]}", "look"}}) {
    auto r = app::parseScript(b.text);
    EXPECT_FALSE(r.ok()) << b.text;
    EXPECT_NE(r.error.find(b.why), std::string::npos) << r.error;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.error.rfind("line ", 0), 0u) << r.error;
  }
}

TEST(ScriptFormat, FramesPastTheLimitAreRefusedWithTheirLineNumber) {
  // The limit is inclusive. The last row is 2^64 - 1, where adding 60 in unsigned 64-bit
  // arithmetic wraps to 59.
  const struct {
    std::string text;
    bool ok;
  } rows[] = {
      {"{\"frame\":" + std::to_string(app::kMaxScriptFrame) + ",\"fire\":true}", true},
      {"{\"frame\":" + std::to_string(app::kMaxScriptFrame + 1) + ",\"fire\":true}", false},
      {"{\"frame\":1000000000000,\"fire\":true}", false},         // ran for ever without --until-frame
      {"{\"frame\":18446744073709551615,\"fire\":true}", false},  // the end frame overflowed to 59
  };
  for (const auto& row : rows) {
    auto r = app::parseScript("# first line\n" + row.text);
    EXPECT_EQ(r.ok(), row.ok) << row.text << ": " << r.error;
    if (!row.ok) {
      EXPECT_EQ(r.error.rfind("line 2: frame ", 0), 0u) << r.error;
      EXPECT_NE(r.error.find("past the last frame"), std::string::npos) << r.error;
    }
  }
}

TEST_F(AppRun, AScriptPastTheFrameLimitExitsTwoBeforeItRuns) {
  std::string err;
  // Status 2 marks a script refused at parsing, unlike the 1 of a failed step. The message must
  // print the frame in full, neither wrapped nor negative.
  EXPECT_EQ(script("{\"frame\":18446744073709551615,\"click\":\"PlayGame\"}\n", err), 2);
  EXPECT_NE(err.find("line 1: frame 18446744073709551615 is past the last frame"), std::string::npos) << err;
}

}  // namespace
