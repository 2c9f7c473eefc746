// The small platform services: dependency check, in-app review,
// reachability and the application's quit request.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/app.hpp"
#include "platform/dependency_check.hpp"
#include "platform/reachability.hpp"
#include "platform/review_service.hpp"

using platform::DependencyStatus;
using platform::ReviewCall;
using platform::ReviewErrorCode;
using platform::ReviewStep;

TEST(DependencyCheck, StatusNamesAreTheEnumeratorNames) {
  const std::pair<DependencyStatus, const char*> cases[] = {
      {DependencyStatus::Available, "Available"},
      {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
      {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
      {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
      {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
      {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
      {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
      {DependencyStatus::UnavailableOther, "UnavailableOther"},
  };
  for (const auto& [status, name] : cases) EXPECT_STREQ(platform::statusName(status), name);
}

TEST(DependencyCheck, CompletesOnAnotherThreadWithTheStatusSetWhenItStarted) {
  // The callbacks run on other threads and may overlap, so the list is touched only under the
  // lock, by them and by the checks below.
  struct Seen {
    std::mutex lock;
    std::vector<std::pair<DependencyStatus, std::thread::id>> calls;
  } seen;
  const auto record = [&](DependencyStatus s) {
    std::lock_guard g(seen.lock);
    seen.calls.emplace_back(s, std::this_thread::get_id());
  };
  platform::DependencyCheck check;
  // Started before setResult, so it must report the default, Available, even if its callback runs
  // after the status has changed.
  check.checkAndFixAsync(record);
  check.setResult(DependencyStatus::UnavailableUpdaterequired);
  check.checkAndFixAsync(record);
  // Both callbacks must have finished before the list is read; they also write to locals of this
  // test.
  check.waitIdle();

  EXPECT_EQ(check.checksStarted(), 2);
  std::lock_guard g(seen.lock);
  ASSERT_EQ(seen.calls.size(), 2u);
  std::vector<DependencyStatus> statuses{seen.calls[0].first, seen.calls[1].first};
  std::sort(statuses.begin(), statuses.end());  // the two completions may come in either order
  // The sorted order follows the enumerators' values, in which Available comes before
  // UnavailableUpdaterequired.
  EXPECT_EQ(statuses, (std::vector{DependencyStatus::Available, DependencyStatus::UnavailableUpdaterequired}));
  // The ids were taken inside the callbacks, so this shows that neither ran on the thread that
  // asked for the check.
  for (const auto& call : seen.calls) EXPECT_NE(call.second, std::this_thread::get_id());
}

TEST(DependencyCheck, TheDefaultAppIsOneSharedHandle) {
  const auto a = platform::FirebaseApp::defaultInstance();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, platform::FirebaseApp::defaultInstance());
  EXPECT_EQ(a->name(), "[DEFAULT]");
}

TEST(ReviewService, HeadlessFlowsCompleteAtOnceAndAreRecorded) {
  platform::ReviewService service;
  // Both managers exist before either asks for a flow, which is why the two CreateManager entries
  // lead the record below.
  auto first = service.createManager();
  auto second = service.createManager();
  std::vector<std::string> seen;
  for (auto* manager : {first.get(), second.get()}) {
    // The callback runs inside requestReviewFlow, before it returns. Capturing the loop's manager
    // by reference depends on that, and so does the strict request, launched, request order
    // expected below.
    manager->requestReviewFlow([&](std::optional<platform::ReviewInfo> info, ReviewErrorCode error) {
      // ASSERT_TRUE leaves only this lambda, not the test; it keeps the lines after it from
      // reading an empty optional.
      ASSERT_TRUE(info);
      EXPECT_EQ(error, ReviewErrorCode::NoError);
      seen.push_back("request " + std::to_string(info->flowId));
      manager->launchReviewFlow(*info, [&] { seen.push_back("launched"); });
    });
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"request 1", "launched", "request 2", "launched"}));
  // Managers and flows are numbered separately, each from 1 within a service: the first request is
  // flow 1 although two managers came before it. A launch carries the number of the flow it was
  // given.
  EXPECT_EQ(service.calls(), (std::vector<ReviewCall>{
                                 {ReviewStep::CreateManager, 1, ReviewErrorCode::NoError},
                                 {ReviewStep::CreateManager, 2, ReviewErrorCode::NoError},
                                 {ReviewStep::RequestFlow, 1, ReviewErrorCode::NoError},
                                 {ReviewStep::LaunchFlow, 1, ReviewErrorCode::NoError},
                                 {ReviewStep::RequestFlow, 2, ReviewErrorCode::NoError},
                                 {ReviewStep::LaunchFlow, 2, ReviewErrorCode::NoError},
                             }));
  EXPECT_EQ(service.launches(), 2);
}

TEST(ReviewService, AConfiguredErrorCompletesTheRequestWithoutInfo) {
  for (auto code : {ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::ErrorRequestingFlow}) {
    platform::ReviewService service;
    // A fresh service for each code, set before the request, so neither the error nor the recorded
    // calls carry over between rounds.
    service.setRequestError(code);
    auto manager = service.createManager();
    bool done = false;
    manager->requestReviewFlow([&](std::optional<platform::ReviewInfo> info, ReviewErrorCode error) {
      done = true;
      EXPECT_FALSE(info);
      EXPECT_EQ(error, code);
    });
    // Without this flag, a callback that never ran would skip its own expectations and the test
    // would still pass.
    EXPECT_TRUE(done);
    // A failed request still takes a flow number and is recorded with its error, but nothing is
    // launched.
    EXPECT_EQ(service.calls().back(), (ReviewCall{ReviewStep::RequestFlow, 1, code}));
    EXPECT_EQ(service.launches(), 0);
  }
  EXPECT_STREQ(platform::reviewErrorName(ReviewErrorCode::ErrorRequestingFlow), "ErrorRequestingFlow");
}

TEST(ReviewService, APresenterDecidesWhenTheLaunchCompletes) {
  platform::ReviewService service;
  std::function<void()> closeDialog;
  int shownFlow = 0;
  // Stands in for the dialog: it notes the flow and keeps the completion instead of calling it.
  // Moving it to the outer variable lets it outlive the presenter's return.
  service.setPresenter([&](const platform::ReviewInfo& info, std::function<void()> done) {
    shownFlow = info.flowId;
    closeDialog = std::move(done);
  });
  auto manager = service.createManager();
  std::optional<platform::ReviewInfo> info;
  // The info is copied out of the callback because the launch happens later, outside it.
  manager->requestReviewFlow([&](std::optional<platform::ReviewInfo> i, ReviewErrorCode) { info = i; });
  ASSERT_TRUE(info);
  bool launched = false;
  manager->launchReviewFlow(*info, [&] { launched = true; });
  EXPECT_EQ(shownFlow, 1);
  // The presenter has returned but hasn't called its completion, so the launch must still be open.
  EXPECT_FALSE(launched);
  ASSERT_TRUE(closeDialog);
  closeDialog();
  EXPECT_TRUE(launched);
}

TEST(Reachability, DefaultsToTheLocalNetworkAndCanBeSet) {
  // The state belongs to the process, not to an object, so this holds only if whatever ran earlier
  // left the default in place; the last line of the test does its part.
  EXPECT_EQ(platform::Reachability::current(), platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  const std::pair<platform::NetworkReachability, bool> cases[] = {
      {platform::NetworkReachability::NotReachable, false},
      {platform::NetworkReachability::ReachableViaCarrierDataNetwork, true},
      {platform::NetworkReachability::ReachableViaLocalAreaNetwork, true},
  };
  for (const auto& [state, online] : cases) {
    platform::Reachability::set(state);
    EXPECT_EQ(platform::Reachability::current(), state);
    // Carrier data counts as online just like the local network; only NotReachable is offline.
    EXPECT_EQ(platform::Reachability::online(), online);
  }
  EXPECT_STREQ(platform::reachabilityName(platform::NetworkReachability::ReachableViaCarrierDataNetwork),
               "ReachableViaCarrierDataNetwork");
  platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);  // other tests expect it
}

TEST(App, QuitRunsTheHandlersOnceInOrder) {
  platform::App app;
  EXPECT_EQ(app.productName(), "Skyreach");
  EXPECT_FALSE(app.isIOS());
  EXPECT_FALSE(app.isEditor());
  std::vector<std::string> ran;
  app.onQuit([&] { ran.push_back("flush prefs"); });
  // The returned id is the handle for removing this handler later. It is registered between two
  // that stay, so its removal must not disturb their order.
  const int removed = app.onQuit([&] { ran.push_back("removed"); });
  app.onQuit([&] {
    ran.push_back("last");
    // This call arrives while the handlers are running; if it started them again, this handler
    // would call itself without end.
    app.quit();  // asking again while quitting changes nothing
  });
  app.removeQuitHandler(removed);
  EXPECT_FALSE(app.quitRequested());
  app.quit();
  // A repeated quit after the first has finished must be ignored as well, so each remaining
  // handler shows up once in the list below.
  app.quit();
  EXPECT_TRUE(app.quitRequested());
  EXPECT_EQ(ran, (std::vector<std::string>{"flush prefs", "last"}));
}
