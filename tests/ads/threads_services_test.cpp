// Start-up services whose completions arrive on other threads: the
// dependency check, and the debug log written from a network thread.
// Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <thread>

#include "ad_test_support.hpp"
#include "ads/network/FirebaseInitializer.hpp"

namespace {

using adtest::Names;
using platform::DependencyStatus;

// Checks two start-up paths that involve a second thread: a FirebaseInitializer that takes the
// default app when the dependency check succeeds or logs an error when it fails, and
// ZelkAdsDebuger lines written before and after debug mode has been evaluated. Both tests wait for
// the other thread to finish before they look at the app or the log.
struct FirebaseStartUpTest : adtest::AdWorld {};

TEST_F(FirebaseStartUpTest, TheDependencyCheckKeepsTheAppOrWritesTheErrorWithTheStatusName) {
  const std::pair<DependencyStatus, std::string> rows[] = {
      {DependencyStatus::Available, ""},
      {DependencyStatus::UnavailableMissing, "Could not resolve all Firebase dependencies: UnavailableMissing"},
      {DependencyStatus::UnavailableUpdaterequired,
       "Could not resolve all Firebase dependencies: UnavailableUpdaterequired"},
  };
  for (const auto& [status, line] : rows) {
    SCOPED_TRACE(platform::statusName(status));
    capture->clear();
    auto& check = *platform::services().dependencyCheck;
    // Set before the component is added, so the check already holds this row's status when the
    // initializer starts.
    check.setResult(status);
    auto* initializer = engine.createObject("Firebase")->addComponent<ZelkPlugin::FirebaseInitializer>();
    // Without this wait the expectations could run before the completion has set the app or
    // written the error.
    check.waitIdle();
    if (line.empty()) {
      EXPECT_EQ(initializer->defaultApp(), platform::FirebaseApp::defaultInstance());
      EXPECT_EQ(capture->texts(), Names{});
    } else {
      EXPECT_EQ(initializer->defaultApp(), nullptr);
      ASSERT_EQ(capture->lines().size(), 1u);
      EXPECT_EQ(capture->lines()[0].level, engine::LogLevel::Error);
      EXPECT_EQ(capture->lines()[0].text, line);
    }
  }
}

TEST_F(FirebaseStartUpTest, ALogFromAnotherThreadBeforeTheFirstEvaluationIsQuietAndLeavesItToTheMainThread) {
  // Workers that serve this engine, as the network's thread does.
  auto served = [slots = engine::currentSlotsShared()](const char* text) {
    return std::thread([slots, text] {
      engine::bindThreadSlots(slots);
      ZelkAdsDebuger::Log(text);
    });
  };
  std::thread other = served("from the network");
  other.join();
  EXPECT_FALSE(ZelkAdsDebuger::isDebugModeEvaluated());
  EXPECT_EQ(debugLines(), Names{});

  ZelkAdsDebuger::Log("from the main thread");  // works it out: the name is the code
  std::thread later = served("from the network again");
  later.join();
  EXPECT_EQ(debugLines(), (Names{"from the main thread", "from the network again"}));
}

}  // namespace
