// The ad plugin's analytics: ad and house-ad events, and paid-impression
// revenue accumulated per format in exact decimals.
#include <gtest/gtest.h>

#include "ads/ad_test_support.hpp"
#include "analytics/RevenueDecimal.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/culture.hpp"
#include "shared/StoredText.hpp"

namespace {

using adtest::Names;
using platform::ads::AdValue;
using platform::ads::PrecisionType;
using platform::ads::ResponseInfo;
using ZelkPlugin::RevenueDecimal;
using ZelkPlugin::ZelkAnalyticsManager;
using Type = ZelkAnalyticsManager::AnalyticsType;

// The default response info for a paid impression. Its adapter class name is what the revenue
// event carries as "network"; passing nullopt in its place stands for an ad with no response
// information.
const ResponseInfo kInfo{"resp-1", "com.example.MediationAdapter"};

// Fixture for the revenue tests: a facade and one manager aimed at Firebase, rebuilt for each
// test. The base SetUp has to run first, because the facade and the manager's object are made in
// the world it prepares.
struct RevenueTest : adtest::AdWorld {
  adtest::FakeFacade* facade = nullptr;
  ZelkAnalyticsManager* manager = nullptr;

  void SetUp() override {
    AdWorld::SetUp();
    facade = makeFacade();
    manager = engine.createObject("Analytics")->addComponentWith<ZelkAnalyticsManager>([](ZelkAnalyticsManager& m) {
      m.targetPlatform = Type::FIREBASE;
    });
  }
  // Reports one paid impression in micros (1,000,000 to the currency unit) and steps one frame.
  // The step is needed because the accounting is posted to the next frame; without it the stored
  // total and the event log would still show the state before the impression.
  void impression(const std::string& adString, int64_t micros, std::optional<ResponseInfo> info = kInfo) {
    manager->PaidAdAnalytics(adString, info, AdValue{micros, "USD", PrecisionType::Precise});
    engine.step();
  }
  // Returns a copy of the Firebase-side log, so a result kept in a variable does not change with
  // later sends. The engine's own analytics service has a separate log that is not included here.
  std::vector<platform::LoggedEvent> events() { return platform::services().analytics->eventLog().events(); }
  // Returns nullopt when the format has no stored total, which keeps "nothing was written" apart
  // from a total reset to "0". The tests for refused impressions depend on that difference.
  std::optional<std::string> stored(const std::string& adString) {
    const std::string key = prefs_keys::revenueKey(adString);
    if (!engine.prefs().hasKey(key)) return std::nullopt;
    return engine.prefs().getString(key);
  }
};

TEST_F(RevenueTest, ThreeBannerImpressionsOfFourThousandMicrosSendOneEventOf0_012AndReset) {
  impression("BANNER", 4000);
  EXPECT_EQ(stored("BANNER"), "0.004");
  impression("BANNER", 4000);
  EXPECT_EQ(stored("BANNER"), "0.008");
  EXPECT_TRUE(events().empty());
  impression("BANNER", 4000);

  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].service, "firebase");
  EXPECT_EQ(sent[0].name, "paid_ad_impressions_new");
  // The parameters are compared as an ordered list, so "value" must stay first; other tests read
  // the amount as parameters[0].
  EXPECT_EQ(sent[0].parameters, (std::vector<platform::Parameter>{{"value", 0.012},
                                                                  {"currency", std::string("USD")},
                                                                  {"precision", std::string("Precise")},
                                                                  {"network", kInfo.mediationAdapterClassName}}));
  // After a send the total is written back as "0" and the key stays in place.
  EXPECT_EQ(stored("BANNER"), "0");
  EXPECT_EQ(debugLines(), (Names{"PAID EVENT FUNTION BANNER", "PAID EVENT FUNTION IF BANNER", "PAID EVENT BANNER",
                                 "PAID EVENT FUNTION BANNER", "PAID EVENT FUNTION IF BANNER", "PAID EVENT BANNER",
                                 "PAID EVENT FUNTION BANNER", "PAID EVENT FUNTION IF BANNER", "PAID EVENT BANNER"}));
}

TEST_F(RevenueTest, TheAccountingIsPostedToTheNextFrame) {
  // 20000 micros is 0.02, above the 0.01 threshold, so the event would already be logged if the
  // call did the accounting itself. Before the step there is just the first debug line.
  manager->PaidAdAnalytics("BANNER", kInfo, AdValue{20000, "USD", PrecisionType::Precise});
  EXPECT_EQ(debugLines(), Names{"PAID EVENT FUNTION BANNER"});
  EXPECT_TRUE(events().empty());
  engine.step();
  EXPECT_EQ(events().size(), 1u);
}

// One threshold case: a stored total, an impression added to it, and what should be sent and left
// behind. An empty `sent` means the sum stayed below 0.01 and is kept for later.
struct ThresholdRow {
  std::string before;  // stored total
  int64_t micros;
  std::optional<double> sent;  // the event's value, if one is sent
  std::string after;           // stored total afterwards
};

TEST_F(RevenueTest, TheTotalIsComparedWithOneHundredthExactly) {
  const ThresholdRow rows[] = {
      {"0", 10000, 0.01, "0"},
      {"0", 9999, std::nullopt, "0.009999"},
      {"0.009", 1000, 0.01, "0"},
      {"0.009999", 1, 0.01, "0"},  // exactly 0.01, no binary rounding
      {"0.0099989", 1, std::nullopt, "0.0099999"},
      {"0.005", 250000, 0.255, "0"},
      {"1E-3", 1000, std::nullopt, "0.002"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.before + " + " + std::to_string(row.micros));
    platform::services().analytics->eventLog().clear();
    engine.prefs().setString(prefs_keys::revenueKey("STATIC"), row.before);
    impression("STATIC", row.micros);
    auto sent = events();
    if (row.sent) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].parameters[0], (platform::Parameter{"value", *row.sent}));
    } else {
      EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(stored("STATIC"), row.after);
  }
}

// The two impressions add up to 0.012, so a total shared between formats would have sent an event.
// Silence and two totals of 0.006 show that the sums are kept apart.
TEST_F(RevenueTest, FormatsAccumulateSeparately) {
  impression("BANNER", 6000);
  impression("NATIVE", 6000);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(stored("BANNER"), "0.006");
  EXPECT_EQ(stored("NATIVE"), "0.006");
}

TEST_F(RevenueTest, ACommaDecimalCultureWritesAndReadsItsOwnSeparator) {
  engine::ScopedCulture german(engine::Culture::deDE());
  impression("REWARDED", 4000);
  EXPECT_EQ(stored("REWARDED"), "0,004");
  impression("REWARDED", 4500);
  EXPECT_EQ(stored("REWARDED"), "0,0085");
  impression("REWARDED", 1500);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].parameters[0], (platform::Parameter{"value", 0.01}));
}

// A total written under one culture and read under another, every way round:
// nothing is lost, no warning, and the new total is written in the reader's culture.
TEST_F(RevenueTest, AStoredTotalSurvivesAChangeOfCultureEitherWay) {
  const engine::Culture cultures[] = {engine::Culture::invariant(), engine::Culture::enUS(), engine::Culture::deDE(),
                                      engine::Culture::fromLocaleName("de_CH.UTF-8"), engine::Culture::frFR()};
  for (const auto& writer : cultures)
    for (const auto& reader : cultures) {
      SCOPED_TRACE("written in \"" + writer.name() + "\", read in \"" + reader.name() + "\"");
      // Starts this pair from no total, so the sums do not depend on the pair before it.
      engine.prefs().deleteKey(prefs_keys::revenueKey("BANNER"));
      {
        // The writer's culture ends with this block, before the reader's is entered, so the later
        // impressions run under the reader's culture alone.
        engine::ScopedCulture was(writer);
        impression("BANNER", 4000);
        impression("BANNER", 1500);
        EXPECT_EQ(stored("BANNER"), writer.decimalSeparator() == "," ? "0,0055" : "0.0055");
      }
      engine::ScopedCulture now(reader);
      // Drops the lines logged while writing, so the warning check below covers just the reading
      // side.
      capture->clear();
      impression("BANNER", 3000);
      EXPECT_EQ(stored("BANNER"), reader.decimalSeparator() == "," ? "0,0085" : "0.0085");
      impression("BANNER", 1500);  // 0.01: reported with everything before the change
      ASSERT_EQ(events().size(), 1u);
      EXPECT_EQ(events()[0].parameters[0], (platform::Parameter{"value", 0.01}));
      EXPECT_EQ(stored("BANNER"), "0");
      for (auto& line : capture->lines()) EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
      platform::services().analytics->eventLog().clear();
    }
}

// Texts with no recorded culture (stored before cultures were recorded, or
// edited by hand) read in the current culture or the invariant one; what
// neither reads counts as 0 with a warning, and the impression is kept.
TEST_F(RevenueTest, AStoredTotalWithoutItsCultureReadsInTheCurrentOrTheInvariantOne) {
  struct Row {
    std::string stored;
    bool german;
    std::string after;  // once 0.004 is added
    bool warned;
  };
  // With "0.004" under German the current culture refuses the point, the invariant one reads it,
  // and the sum is written as "0,008". "0,004" under the invariant culture has no second reading,
  // so it counts as 0 and the impression alone leaves "0.004". An empty text and an exponent as
  // large as 1e99999 are treated as unreadable in the same way.
  const Row rows[] = {{"0.004", true, "0,008", false},  {"0,004", true, "0,008", false},
                      {"0.004", false, "0.008", false}, {"0,004", false, "0.004", true},
                      {"abc", false, "0.004", true},    {"", false, "0.004", true},
                      {"1e99999", false, "0.004", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored + (row.german ? " (de-DE)" : " (invariant)"));
    // Optional, so that the German culture is entered for some rows and is left again at the end
    // of the row.
    std::optional<engine::ScopedCulture> culture;
    if (row.german) culture.emplace(engine::Culture::deDE());
    capture->clear();
    // The row before has left a recorded culture beside its total. It must go, or this text would
    // not be one without a culture.
    engine.prefs().deleteKey(StoredText::cultureKey(prefs_keys::revenueKey("BANNER")));
    engine.prefs().setString(prefs_keys::revenueKey("BANNER"), row.stored);
    impression("BANNER", 4000);
    EXPECT_EQ(stored("BANNER"), row.after);
    size_t warnings = 0;
    for (auto& line : capture->lines()) warnings += line.level == engine::LogLevel::Warning;
    EXPECT_EQ(warnings, row.warned ? 1u : 0u);
  }
}

// Each impression is 0.02, enough to send an event by itself, so an empty log means the impression
// was refused. The missing stored total shows that a refused impression is dropped and not saved
// for later.
TEST_F(RevenueTest, NothingIsAccountedWithoutTheFacadesFlagTheInformationOrAFirebaseTarget) {
  struct Row {
    const char* label;
    std::function<void()> arrange;
    std::optional<ResponseInfo> info;
  };
  const Row rows[] = {
      {"flag off", [&] { facade->shouldSendOnPaidAnalytics = false; }, kInfo},
      {"no facade", [&] { ZelkPlugin::AdFacadeAccess::clearInstance(); }, kInfo},
      {"no response info", [] {}, std::nullopt},
      {"engine target", [&] { manager->targetPlatform = Type::ENGINE; }, kInfo},
      {"facebook target", [&] { manager->targetPlatform = Type::FACEBOOK; }, kInfo},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The flag, the facade and the target are restored before each row's change, since the rows
    // alter shared objects and one row's change would otherwise hide the effect of the next.
    facade->shouldSendOnPaidAnalytics = true;
    ZelkPlugin::AdFacadeAccess::setInstance(*facade, *facade);
    manager->targetPlatform = Type::FIREBASE;
    row.arrange();
    impression("APP_OPEN", 20000, row.info);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(stored("APP_OPEN"), std::nullopt);
  }
  // The counter-check: with the conditions restored and the combined target set, the same
  // impression is sent.
  manager->targetPlatform = Type::FIREBASE_ENGINE;
  facade->shouldSendOnPaidAnalytics = true;
  ZelkPlugin::AdFacadeAccess::setInstance(*facade, *facade);
  impression("APP_OPEN", 20000);
  EXPECT_EQ(events().size(), 1u);
}

// The total is 0.008 when the send of 0.012 fails, and it stays 0.008, so the failed impression's
// 0.004 is not in it. The next 4000 micros therefore give 0.012 and not 0.016.
TEST_F(RevenueTest, AFailedRevenueEventIsLoggedAndLeavesTheStoredTotal) {
  impression("BANNER", 8000);
  platform::services().analytics->failures().failNext("analytics is down");
  impression("BANNER", 4000);
  EXPECT_TRUE(capture->contains("analytics is down"));
  EXPECT_EQ(stored("BANNER"), "0.008");
  impression("BANNER", 4000);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].parameters[0], (platform::Parameter{"value", 0.012}));
}

// ---- ad and house-ad events ---------------------------------------------------------------

TEST_F(RevenueTest, AdEventsLeaveByTheFirebaseRouteOnly) {
  struct Row {
    Type target;
    ZelkAnalyticsManager::AnalyticsSendOperation operation;
    int framesUntilSent;  // -1: never
  };
  using Op = ZelkAnalyticsManager::AnalyticsSendOperation;
  const Row rows[] = {{Type::FIREBASE, Op::DIRECT, 1},   {Type::FIREBASE_ENGINE, Op::DIRECT, 1},
                      {Type::FIREBASE, Op::COROTINE, 2}, {Type::ENGINE, Op::DIRECT, -1},
                      {Type::NONE, Op::DIRECT, -1},      {Type::FACEBOOK, Op::COROTINE, -1}};
  engine.setTimeScale(0);  // the routine waits in real time
  for (const auto& row : rows) {
    // Packs both enum values into one number to label the row: target times ten plus operation.
    SCOPED_TRACE(static_cast<int>(row.target) * 10 + static_cast<int>(row.operation));
    platform::services().analytics->eventLog().clear();
    manager->targetPlatform = row.target;
    manager->analyticsSendOperation = row.operation;
    manager->sendAdsAnalytics("BANNER");
    manager->sendLocalAdsAnalytics("CP_LOCAL_BANNER");
    int frames = 0;
    // Counts the frames until both events are logged. The limit of ten ends the loop for rows that
    // send nothing and leaves ample room beyond the two frames of the slowest sending row.
    while (events().size() < 2 && frames < 10) {
      engine.step();
      ++frames;
    }
    if (row.framesUntilSent < 0) {
      EXPECT_TRUE(events().empty());
      // Even with the ENGINE target nothing goes to the engine's own analytics, so these calls are
      // not rerouted there.
      EXPECT_EQ(platform::services().engineAnalytics->eventLog().events().size(), 0u);
      continue;
    }
    EXPECT_EQ(frames, row.framesUntilSent);
    auto sent = events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "Ads_Analysis");
    EXPECT_EQ(sent[0].parameters, (std::vector<platform::Parameter>{{"Ads", std::string("BANNER")}}));
    EXPECT_EQ(sent[1].name, "Local_Ads_Analysis");
    EXPECT_EQ(sent[1].parameters, (std::vector<platform::Parameter>{{"Local_Ads", std::string("CP_LOCAL_BANNER")}}));
  }
}

TEST_F(RevenueTest, AnAbsentTargetSendsNothing) {
  manager->sendAdsAnalytics(std::nullopt);
  manager->sendLocalAdsAnalytics(std::nullopt);
  // Three frames outlast both the direct send (one frame) and the routine (two), so an event that
  // was merely late would show up.
  engine.runFrames(3);
  EXPECT_TRUE(events().empty());
}

// The newest manager replaces the earlier one as the instance. Destroying it leaves no instance:
// the first manager still exists but is not put back, so callers must expect null.
TEST_F(RevenueTest, TheManagerCreatedLastIsTheInstanceUntilItIsDestroyed) {
  EXPECT_EQ(ZelkAnalyticsManager::instance().get(), manager);
  auto* second = engine.createObject("Analytics2")->addComponent<ZelkAnalyticsManager>();
  EXPECT_EQ(ZelkAnalyticsManager::instance().get(), second);
  engine.destroy(&second->gameObject());
  engine.step();
  EXPECT_EQ(ZelkAnalyticsManager::instance(), nullptr);
}

// ---- the decimal ---------------------------------------------------------------------------

TEST(RevenueDecimal, ImpressionsKeepSevenSignificantDigitsOfTheSinglePrecisionValue) {
  const std::pair<int64_t, std::string> rows[] = {{4000, "0.004"}, {1, "0.000001"}, {123456789, "123.4568"},
                                                  {10000, "0.01"}, {0, "0"},        {333, "0.000333"}};
  for (const auto& [micros, text] : rows)
    EXPECT_EQ(RevenueDecimal::fromMicrosSinglePrecision(micros).toString(engine::Culture::invariant()), text);
}

// Outer spaces, a sign, an exponent and a missing leading zero are accepted. Group separators are
// not: "1,5" under the invariant culture is refused and not read as 15.
TEST(RevenueDecimal, ParsesWhatTheCultureWritesAndRefusesTheRest) {
  const auto dot = engine::Culture::invariant();
  const auto comma = engine::Culture::deDE();
  EXPECT_EQ(RevenueDecimal::parse("  -1.5e-2 ", dot)->toString(dot), "-0.015");
  EXPECT_EQ(RevenueDecimal::parse("+0,25", comma)->toString(comma), "0,25");
  EXPECT_EQ(RevenueDecimal::parse(".5", dot)->toString(dot), "0.5");
  for (const char* bad : {"", " ", "1,5", "1.2.3", "e5", "1e", "NaN", "1 000", "0x10"})
    EXPECT_FALSE(RevenueDecimal::parse(bad, dot).has_value()) << bad;
  // A point under a comma culture is refused and not skipped as grouping, which would turn 0.5
  // into 5. That refusal is what lets a stored total be tried in the invariant culture next.
  EXPECT_FALSE(RevenueDecimal::parse("0.5", comma).has_value());
}

}  // namespace
