// The game's analytics dispatcher: targets, send modes, executor passes to
// the frame, real-time waits while paused, caught service failures.
#include <gtest/gtest.h>

#include <optional>

#include "analytics/SkyreachAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

using platform::LoggedEvent;
using platform::Parameter;

namespace {

// Sends analytics events through the dispatcher and checks which service gets them, in which frame
// and with what content. A test creates a dispatcher with a target and a send mode, calls a send
// method and then steps the engine, because a send is posted to the executor and delivers nothing
// until a frame runs. Both services write to one event log, whose entries carry the service name,
// so order across services can be compared. Table rows share the fixture, so they reset or clear
// the log, and destroy the dispatcher where they made their own.
struct Arrival {
  uint64_t frame;
  std::string service;  // "firebase" or "engine"
  bool operator==(const Arrival&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Arrival& a) { return os << a.service << "@" << a.frame; }

class DispatcherTest : public ::testing::Test {
 protected:
  // Services are global to the process, so they are reset on both sides of a test to keep logged
  // events and armed failures from leaking into another.
  void SetUp() override { platform::resetServices(); }
  void TearDown() override { platform::resetServices(); }

  SkyreachAnalyticsManager* makeDispatcher(AnalyticsType target, AnalyticsSendOperation op) {
    // The callback fills in the target and mode on the new component. The engine owns the object,
    // so the returned pointer is good until that object is destroyed.
    return e.createObject("SkyreachAnalytics")
        ->addComponentWith<SkyreachAnalyticsManager>([&](SkyreachAnalyticsManager& m) {
          m.targetPlatform = target;
          m.analyticsSendOperation = op;
        });
  }
  std::vector<LoggedEvent> events() { return platform::services().eventLog->events(); }

  // Steps frame by frame and notes in which frame each event arrived,
  // counting the next frame as 1.
  std::vector<Arrival> arrivals(int frames) {
    std::vector<Arrival> out;
    // Events already in the log are skipped. The index moves forward and is not reset, so an event
    // is reported once, in the first frame that shows it.
    size_t seen = events().size();
    uint64_t before = e.frame();
    for (int i = 0; i < frames; ++i) {
      e.step();
      auto now = events();
      // With 20 as the starting frame, an event first seen in frame 27 is noted as 7; events of
      // one frame keep their log order.
      for (; seen < now.size(); ++seen) out.push_back({e.frame() - before, now[seen].service});
    }
    return out;
  }

  engine::Engine e;  // ManualClock, 1/60 s a frame
};

using T = AnalyticsType;
using O = AnalyticsSendOperation;

struct RouteCase {
  const char* label;
  T target;
  O op;
  bool nameOnly;
  std::vector<Arrival> expected;  // sent before frame 1
};

// Pass 1 runs in frame 1; COROTINE adds 0.1 s = 6 frames of real time after
// its action; a name-only Firebase event takes a second pass (frame 2) and,
// DIRECT, a third (frame 3).
const std::vector<RouteCase> kRoutes = {
    {"engine", T::ENGINE, O::DIRECT, false, {{1, "engine"}}},
    {"engine, COROTINE has no effect", T::ENGINE, O::COROTINE, false, {{1, "engine"}}},
    {"firebase direct", T::FIREBASE, O::DIRECT, false, {{1, "firebase"}}},
    {"firebase routine", T::FIREBASE, O::COROTINE, false, {{7, "firebase"}}},
    {"both direct", T::FIREBASE_ENGINE, O::DIRECT, false, {{1, "firebase"}, {1, "engine"}}},
    {"both routine", T::FIREBASE_ENGINE, O::COROTINE, false, {{1, "engine"}, {7, "firebase"}}},
    {"facebook", T::FACEBOOK, O::DIRECT, false, {}},
    {"none", T::NONE, O::COROTINE, false, {}},
    {"name-only engine", T::ENGINE, O::DIRECT, true, {{1, "engine"}}},
    {"name-only firebase direct", T::FIREBASE, O::DIRECT, true, {{3, "firebase"}}},
    {"name-only firebase routine", T::FIREBASE, O::COROTINE, true, {{8, "firebase"}}},
    {"name-only both direct", T::FIREBASE_ENGINE, O::DIRECT, true, {{1, "engine"}, {3, "firebase"}}},
    {"name-only both routine", T::FIREBASE_ENGINE, O::COROTINE, true, {{1, "engine"}, {8, "firebase"}}},
    {"name-only facebook", T::FACEBOOK, O::DIRECT, true, {}},
    {"name-only none", T::NONE, O::DIRECT, true, {}},
    {"unknown send mode: firebase sends nothing", T::FIREBASE, static_cast<O>(7), false, {}},
    {"unknown send mode, name-only", T::FIREBASE_ENGINE, static_cast<O>(7), true, {{1, "engine"}}},
};

}  // namespace

TEST_F(DispatcherTest, EachTargetAndSendModeDeliversToItsServicesInTheExpectedFrame) {
  for (const auto& c : kRoutes) {
    SCOPED_TRACE(c.label);
    // Drops the events of the row before, since the loop below checks the whole log.
    platform::resetServices();
    auto* d = makeDispatcher(c.target, c.op);
    if (c.nameOnly)
      d->SendAnalytics("Level_6_Completed");
    else
      d->SendAnalytics("LEVEL", "LEVEL_START", "4");
    EXPECT_EQ(e.executor().pending(), 1u) << "every send is posted, whatever the target";
    // A routine send arrives in frame 1 + 6 = 7 and a name-only one in 2 + 6 = 8, so 12 frames
    // cover the latest arrival and leave four to expose a duplicate.
    EXPECT_EQ(arrivals(12), c.expected);
    EXPECT_EQ(e.executor().pending(), 0u);
    for (const auto& ev : events()) {
      if (c.nameOnly) {
        EXPECT_EQ(ev.name, "Level_6_Completed");
        EXPECT_TRUE(ev.parameters.empty());
      } else {
        EXPECT_EQ(ev.name, "LEVEL");
        EXPECT_EQ(ev.parameters, (std::vector<Parameter>{{"LEVEL_START", std::string("4")}}));
      }
    }
    // The step after this lets the destroy take effect, so the next row starts without the earlier
    // dispatcher.
    e.destroy(&d->gameObject());
    e.step();
  }
}

TEST_F(DispatcherTest, RoutineSendsLeaveAfterRealTimeAlsoWhileTheTimeScaleIsZero) {
  auto* d = makeDispatcher(T::FIREBASE, O::COROTINE);
  // Set before the sends, so the whole wait falls into the pause. Frames 7 and 8 below equal those
  // of an unpaused run, which a wait in scaled time could not reach.
  e.setTimeScale(0);
  d->SendAnalytics("LEVEL", "PAUSE_LEFT", "3");
  d->SendAnalytics("Level_3_Completed");
  EXPECT_EQ(arrivals(12), (std::vector<Arrival>{{7, "firebase"}, {8, "firebase"}}));
  EXPECT_EQ(e.time().time, 0.0) << "scaled time stood still the whole while";
}

TEST_F(DispatcherTest, FamiliesBuildTheirEventNamesAndParameters) {
  // With this target and mode an event arrives in the first frame, so one step per case is enough.
  auto* d = makeDispatcher(T::ENGINE, O::DIRECT);
  struct Case {
    std::function<void()> send;
    // No value means the key is deleted, and the event then carries level 1; a stored 0 is kept
    // and sent as 0.
    std::optional<int> storedLevel;
    std::string name;
    Parameter parameter;
  };
  const std::vector<Case> cases = {
      {[&] { d->SendStoryModeAnalytics(LevelStates::LEVEL_START); }, 7, "LEVEL", {"LEVEL_START", std::string("7")}},
      {[&] { d->SendStoryModeAnalytics(LevelStates::LEVEL_FAILED); },
       std::nullopt,
       "LEVEL",
       {"LEVEL_FAILED", std::string("1")}},
      {[&] { d->SendStoryModeAnalytics(LevelStates::PAUSE_LEFT); }, 0, "LEVEL", {"PAUSE_LEFT", std::string("0")}},
      {[&] { d->SendRewardAdClickedAnalytics(RewardAdStates::SKIP_LEVEL); },
       2,
       "REWARD_AD",
       {"REWARD_AD_CLICKED", std::string("SKIP_LEVEL")}},
      {[&] { d->SendRewardAdAwardedAnalytics(RewardAdStates::GIFT_CLAIM); },
       2,
       "REWARD_AD",
       {"REWARD_AD_AWARDED", std::string("GIFT_CLAIM")}},
      {[&] { d->SendOfferMenuAnalytics(OfferStates::ALL_WEAPONS, OfferMenuStates::GET_OFFER); },
       2,
       "OFFER_MENU",
       {"OFFER_MENU_ALL_WEAPONS", std::string("GET_OFFER")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.parameter.name);
    // Cases share one engine, so a level stored by the case before must be removed for the unset
    // case to hold.
    if (c.storedLevel)
      e.prefs().setInt(prefs_keys::CLevel, *c.storedLevel);
    else
      e.prefs().deleteKey(prefs_keys::CLevel);
    platform::services().eventLog->clear();
    c.send();
    e.step();
    auto got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].service, "engine");
    EXPECT_EQ(got[0].name, c.name);
    // Compares the whole list, so an extra parameter fails too: in the reward and offer cases the
    // stored level 2 must not show up.
    EXPECT_EQ(got[0].parameters, (std::vector<Parameter>{c.parameter}));
  }
}

TEST_F(DispatcherTest, TheStoredLevelIsReadWhenTheEventIsSentNotWhenItLeaves) {
  auto* d = makeDispatcher(T::ENGINE, O::DIRECT);
  e.prefs().setInt(prefs_keys::CLevel, 5);
  d->SendStoryModeAnalytics(LevelStates::LEVEL_END);
  // Changed between the call and the frame that delivers it: the event must still say 5, so the
  // value is fixed while the send method runs.
  e.prefs().setInt(prefs_keys::CLevel, 6);
  e.step();
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].parameters, (std::vector<Parameter>{{"LEVEL_END", std::string("5")}}));
}

struct FailureCase {
  const char* label;
  T target;
  O op;
  bool nameOnly;
  // Exactly one of the two is set in a case, which lets the log check below choose its message
  // from failFirebase alone.
  bool failFirebase, failEngine;
  std::vector<std::string> delivered;  // services that still got the event, in order
};

TEST_F(DispatcherTest, AFailingServiceIsLoggedAndTheOtherStillReceivesTheEvent) {
  const std::vector<FailureCase> cases = {
      {"both direct, firebase fails", T::FIREBASE_ENGINE, O::DIRECT, false, true, false, {"engine"}},
      {"both routine, firebase fails", T::FIREBASE_ENGINE, O::COROTINE, false, true, false, {"engine"}},
      {"both direct, engine fails", T::FIREBASE_ENGINE, O::DIRECT, false, false, true, {"firebase"}},
      {"name-only both direct, firebase fails", T::FIREBASE_ENGINE, O::DIRECT, true, true, false, {"engine"}},
      {"name-only both routine, firebase fails", T::FIREBASE_ENGINE, O::COROTINE, true, true, false, {"engine"}},
      {"name-only both direct, engine fails", T::FIREBASE_ENGINE, O::DIRECT, true, false, true, {"firebase"}},
      {"engine fails alone", T::ENGINE, O::DIRECT, false, false, true, {}},
      {"firebase fails alone", T::FIREBASE, O::DIRECT, true, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    platform::resetServices();
    engine::ScopedLogCapture capture;
    auto* d = makeDispatcher(c.target, c.op);
    // Failures are armed after the reset above and before the frames run, so they meet this row's
    // send.
    if (c.failFirebase) platform::services().analytics->failures().failNext("firebase is down");
    if (c.failEngine) platform::services().engineAnalytics->failures().failNext("engine service is down");
    if (c.nameOnly)
      d->SendAnalytics("Level_9_Completed");
    else
      d->SendAnalytics("REWARD_AD", "REWARD_AD_CLICKED", "SKIP_LEVEL");
    std::vector<std::string> got;
    for (const auto& a : arrivals(12)) got.push_back(a.service);
    EXPECT_EQ(got, c.delivered);
    // Exactly one line: the failure is neither swallowed without a trace nor logged again by a
    // later pass.
    EXPECT_EQ(capture->count(c.failFirebase ? "firebase is down" : "engine service is down"), 1u);
    e.destroy(&d->gameObject());
    e.step();
  }
}

TEST_F(DispatcherTest, AFirebaseEventStillUnderWayWhenItsDispatcherDiesIsDropped) {
  // Both sends have their first pass in frame 1; the destroy ends frame 1, so
  // the name-only event's second pass and the routine's wait find no dispatcher.
  auto* d = makeDispatcher(T::FIREBASE, O::COROTINE);
  d->SendAnalytics("LEVEL", "LEVEL_WIN", "2");
  d->SendAnalytics("Level_12_Completed");
  e.destroy(&d->gameObject());
  EXPECT_EQ(arrivals(12), std::vector<Arrival>{});
  // The shared handle turns empty with the object instead of pointing at a dead one.
  EXPECT_FALSE(SkyreachAnalyticsManager::instance);
}

TEST_F(DispatcherTest, TheDispatcherSurvivesSceneLoadsAndTheLastCreatedIsTheInstance) {
  e.registerScene(
      "A", [](engine::Engine& en) { en.createObject("SkyreachAnalytics")->addComponent<SkyreachAnalyticsManager>(); });
  // Scene B creates nothing, so a dispatcher found after loading it can only be the one from A.
  e.registerScene("B", [](engine::Engine&) {});
  e.loadSceneNow("A");
  auto* first = SkyreachAnalyticsManager::instance.get();
  ASSERT_NE(first, nullptr);
  e.loadScene("B");
  e.step();
  EXPECT_EQ(SkyreachAnalyticsManager::instance.get(), first);
  EXPECT_NE(e.find("SkyreachAnalytics"), nullptr);
  auto* second = makeDispatcher(T::NONE, O::DIRECT);
  // The newer one takes over, without the test having destroyed the first.
  EXPECT_EQ(SkyreachAnalyticsManager::instance.get(), second);
}

TEST(AnalyticsTypes, ValuesAreSentByTheirDeclaredNames) {
  EXPECT_EQ(analyticsName(LevelStates::LEVEL_FAILED), "LEVEL_FAILED");
  EXPECT_EQ(analyticsName(LevelStates::PAUSE_LEFT), "PAUSE_LEFT");
  EXPECT_EQ(analyticsName(RewardAdStates::OFFER_ALL_WEAPONS), "OFFER_ALL_WEAPONS");
  EXPECT_EQ(analyticsName(OfferMenuStates::GET_OFFER), "GET_OFFER");
  EXPECT_EQ(analyticsName(OfferStates::ALL_WEAPONS), "ALL_WEAPONS");
  EXPECT_EQ(analyticsName(AnalyticsSendOperation::COROTINE), "COROTINE");
  EXPECT_EQ(analyticsName(AnalyticsType::FIREBASE_ENGINE), "FIREBASE_ENGINE");
  // A number without a declared name gives empty text and no error.
  EXPECT_EQ(analyticsName(static_cast<LevelStates>(5)), "");
  // Pins the numeric values, so inserting or reordering enumerators ahead of these is noticed.
  EXPECT_EQ(static_cast<int32_t>(LevelStates::LEVEL_WIN), 3);
  EXPECT_EQ(static_cast<int32_t>(RewardAdStates::SKIP_LEVEL), 2);
  EXPECT_EQ(static_cast<int32_t>(AnalyticsType::NONE), 4);
}
