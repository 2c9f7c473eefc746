// The plugin's debug log, the review prompt and the ad unit ids.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ad_test_support.hpp"
#include "ads/network/ZelkAdsIdsManager.hpp"
#include "ads/network/ZelkInGameReviewController.hpp"
#include "shared/DebugCodeSetting.hpp"

namespace {

using adtest::Names;

// Runs three small plugin services and compares what they leave behind. Log tests write through
// the static logger and read the captured text, since whether a line appears depends on the player
// name saved in the engine that is current at the time. Review tests put the controller on an
// object in the same kind of world, step frames and compare the review service's ordered call
// list. The unit id test needs no engine and calls the validation hook itself.
struct DebugLogTest : adtest::AdWorld {};

struct NameRow {
  std::optional<std::string> savedName;  // none: never saved (reads "You")
  bool debugMode;
};

TEST_F(DebugLogTest, DebugModeIsOnExactlyWhenTheSavedNameIsTheDebugCode) {
  // Stops here if the code does not match its source, since the rows below are built from it; a
  // set environment variable replaces the default, and the test follows it.
  ASSERT_EQ(ZelkPlugin::debugCodeSetting(),
            std::getenv("SKYREACH_DEBUG_CODE") ? std::getenv("SKYREACH_DEBUG_CODE") : "@KMW");
  const std::string code = ZelkPlugin::debugCodeSetting();
  std::string otherCase = code;
  // Swaps the case of letters, so aB1 becomes Ab1, to prove the comparison is case sensitive. The
  // code needs at least one letter, or this row would equal the code itself. The unsigned char
  // cast keeps islower defined for negative chars.
  for (auto& ch : otherCase)
    ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
  const NameRow rows[] = {{std::nullopt, false}, {"You", false}, {otherCase, false}, {code + " ", false}, {code, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.savedName.value_or("<none>"));
    capture->clear();
    engine::Engine run;  // each row a run of its own: debug mode is worked out per engine
    // No value leaves the key unwritten, a different case from saving the name You, though both
    // keep the log quiet.
    if (row.savedName) run.prefs().setString(prefs_keys::player_name, *row.savedName);
    ZelkAdsDebuger::Log("REWARDED AD LOADED ");
    EXPECT_EQ(capture->texts(), row.debugMode ? Names{"ZELK PLUGIN REWARDED AD LOADED "} : Names{});
  }
}

TEST_F(DebugLogTest, DebugModeIsWorkedOutOncePerRun) {
  ZelkAdsDebuger::Log("first");
  EXPECT_TRUE(ZelkAdsDebuger::isDebugModeEvaluated());
  engine.prefs().setString(prefs_keys::player_name, "You");  // changed during the run
  ZelkAdsDebuger::Log("second");
  EXPECT_EQ(capture->texts(), (Names{"ZELK PLUGIN first", "ZELK PLUGIN second"}));

  {
    engine::Engine next;  // the next run reads the changed name
    next.prefs().setString(prefs_keys::player_name, "You");
    ZelkAdsDebuger::Log("third");
    // Still two lines: the inner engine worked out its own mode as off, so the third text was
    // dropped.
    EXPECT_EQ(capture->texts().size(), 2u);
  }
  ZelkAdsDebuger::Log("fourth");  // this run's evaluation is its own, untouched by the other's
  EXPECT_EQ(capture->texts().size(), 3u);
}

// Bold tags sit inside the colour tags, and empty text still gets both pairs.
TEST(ZelkAdsDebugerColorize, WrapsTheTextInColourMarkupWithOptionalBold) {
  const std::tuple<std::string, std::string, bool, std::string> rows[] = {
      {"x", "red", false, "<color=red>x</color>"},
      {"x", "red", true, "<color=red><b>x</b></color>"},
      {"", "#ff0000ff", true, "<color=#ff0000ff><b></b></color>"},
  };
  for (const auto& [text, color, bold, expected] : rows)
    EXPECT_EQ(ZelkAdsDebuger::Colorize(text, color, bold), expected);
}

// ---- review prompt -------------------------------------------------------------------

struct ReviewTest : adtest::AdWorld {
  ZelkPlugin::ZelkInGameReviewController* review = nullptr;
  platform::ReviewService& service() { return *platform::services().review; }
  void SetUp() override {
    AdWorld::SetUp();
    review = engine.createObject("AdRoot")->addComponent<ZelkPlugin::ZelkInGameReviewController>();
  }
};

using platform::ReviewCall;
using platform::ReviewErrorCode;
using platform::ReviewStep;

TEST_F(ReviewTest, TwoCallsStartTwoRoutinesEachWithItsOwnManagerAndRequest) {
  review->showRateMenu();
  review->showRateMenu();
  EXPECT_EQ(engine.runningRoutines(), 0u);  // posted
  engine.step();
  EXPECT_EQ(engine.runningRoutines(), 2u);
  EXPECT_TRUE(service().calls().empty());  // 0.1 s of real time first
  engine.runFrames(4);
  // The number tells the managers apart: both routines create and request before either launches,
  // so the calls interleave instead of running one routine to its end.
  EXPECT_EQ(service().calls(), (std::vector<ReviewCall>{{ReviewStep::CreateManager, 1, ReviewErrorCode::NoError},
                                                        {ReviewStep::RequestFlow, 1, ReviewErrorCode::NoError},
                                                        {ReviewStep::CreateManager, 2, ReviewErrorCode::NoError},
                                                        {ReviewStep::RequestFlow, 2, ReviewErrorCode::NoError},
                                                        {ReviewStep::LaunchFlow, 1, ReviewErrorCode::NoError},
                                                        {ReviewStep::LaunchFlow, 2, ReviewErrorCode::NoError}}));
  EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST_F(ReviewTest, AFailedRequestEndsTheRoutineSilently) {
  service().setRequestError(ReviewErrorCode::ErrorRequestingFlow);
  review->showRateMenu();
  // Five frames match the one plus four of the successful case, enough for a launch to have
  // appeared if the error were ignored.
  engine.runFrames(5);
  EXPECT_EQ(service().calls(),
            (std::vector<ReviewCall>{{ReviewStep::CreateManager, 1, ReviewErrorCode::NoError},
                                     {ReviewStep::RequestFlow, 1, ReviewErrorCode::ErrorRequestingFlow}}));
  EXPECT_EQ(service().launches(), 0);
  EXPECT_EQ(engine.runningRoutines(), 0u);
  EXPECT_EQ(capture->texts(), Names{});
}

TEST_F(ReviewTest, TheRoutineWaitsUntilTheLaunchedFlowCloses) {
  std::function<void()> closeDialog;
  // Keeps the completion callback instead of calling it, so the flow stays open until the test
  // closes it.
  service().setPresenter(
      [&](const platform::ReviewInfo&, std::function<void()> done) { closeDialog = std::move(done); });
  review->showRateMenu();
  engine.runFrames(6);
  // Calling an empty std::function would throw, so the test stops here if the flow was not
  // launched.
  ASSERT_TRUE(closeDialog);
  EXPECT_EQ(engine.runningRoutines(), 1u);
  closeDialog();
  engine.step();
  EXPECT_EQ(engine.runningRoutines(), 0u);
}

// ---- ad unit ids -----------------------------------------------------------------------

TEST(ZelkAdsIdsManager, EditingShowsTheAndroidGroupAndHidesTheIosGroup) {
  ZelkPlugin::ZelkAdsIdsManager ids;
  ids.OnValidate();
  EXPECT_TRUE(ids.androidIdsShown());
  EXPECT_FALSE(ids.iosIdsShown());
  EXPECT_EQ(ZelkPlugin::ZelkAdsIdsManager::GetAndroidAppId(), "");
  EXPECT_EQ(ZelkPlugin::ZelkAdsIdsManager::GetIOSAppId(), "");
}

}  // namespace
