// The ad root's editor values: the shipped assets/ads/ad_config.json, the
// loader's handling of bad files, and how buildAdRoot hands the values on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ads/AdConfig.hpp"
#include "mediation_world.hpp"

namespace {

using namespace mediation;
using T = ZelkAdType;
using ZelkPlugin::AdConfig;
using ZelkPlugin::parseAdConfig;

// Feeds JSON text or file paths to the ad config loader and checks two results together: the
// AdConfig it returns and the lines it logs, which the fixture captures. The table tests clear the
// captured log before each row, so an error count belongs to one parse. A broken file loses its
// whole content, a bad value loses that value, and an unknown key costs a warning. The last test
// alone builds an ad root, and fills rootConfig.ads first because build() hands the values on to
// the components.
std::filesystem::path shippedConfig() {
  return ZelkPlugin::defaultAdConfigPath(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets");
}

struct ConfigTest : MediationWorld {
  size_t errors() {
    size_t n = 0;
    // The comparison adds 0 or 1 per line, so this counts the errors logged since the last
    // clear().
    for (auto& l : capture->lines()) n += l.level == engine::LogLevel::Error;
    return n;
  }
  // Both parts must stand in the same error line. A file name in one error and the reason in
  // another do not make a match.
  bool errorMentions(const std::string& a, const std::string& b) {
    for (auto& l : capture->lines())
      if (l.level == engine::LogLevel::Error && l.text.find(a) != std::string::npos &&
          l.text.find(b) != std::string::npos)
        return true;
    return false;
  }
};

TEST_F(ConfigTest, TheShippedFileLoadsWithoutAComplaint) {
  const AdConfig c = ZelkPlugin::loadAdConfig(shippedConfig());
  EXPECT_EQ(errors(), 0u);
  // Warnings fail the test too: an unknown key or an out-of-range delay in the shipped file raises
  // no error and would show up only here.
  for (auto& l : capture->lines()) EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
  EXPECT_EQ(c.ANDROID_AppID, "ca-app-pub-3940256099942544~3347511713");
  EXPECT_EQ(c.ANDROID_Rewarded, "ca-app-pub-3940256099942544/5224354917");
  for (const std::string* id : {&c.ANDROID_Banner, &c.ANDROID_NativeBanner, &c.ANDROID_Static, &c.ANDROID_Interstitial,
                                &c.ANDROID_Rewarded_Interstitial, &c.ANDROID_OPEN_ADS})
    EXPECT_FALSE(id->empty());
  EXPECT_TRUE(c.shouldShowBannerOnInitilize);
  EXPECT_TRUE(c.shouldSendOnPaidAnalytics);
  EXPECT_TRUE(c.houseAd(T::STATIC).shouldShowLocalAd);
  EXPECT_FALSE(c.houseAd(T::REWARDED).shouldShowLocalAd);
}

struct BadFileRow {
  const char* name;
  const char* text;
  const char* mentions;  // what the error names
};

// Text that is not one JSON object yields nothing, not even the parts before the break: the first
// row leaves both braces open after a complete ANDROID_Banner value. The second row is valid JSON,
// but an array.
TEST_F(ConfigTest, AMalformedFileIsOneClearErrorAndTheDefaultsAsAWhole) {
  const BadFileRow rows[] = {
      {"not JSON", "{ \"ids\": { \"ANDROID_Banner\": \"x\" ", "not valid JSON"},
      {"not an object", "[1, 2]", "one object"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    capture->clear();
    const AdConfig c = parseAdConfig(row.text, "ad_config.json");
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(errorMentions("ad_config.json", row.mentions));
    EXPECT_TRUE(errorMentions("defaults", ""));
    EXPECT_EQ(c.ANDROID_Banner, "");  // nothing half-read
    EXPECT_FALSE(c.shouldSendOnPaidAnalytics);
    EXPECT_TRUE(c.houseAds.empty());
  }
}

TEST_F(ConfigTest, OneBadValueIsOneErrorNamingItAndOnlyThatValueKeepsItsDefault) {
  // Every row also holds good values around the bad one; they are read.
  const std::pair<std::string, std::string> good[] = {
      {"ids", R"("ids": {"ANDROID_Rewarded": "r"})"},
      {"shouldShowBannerOnInitilize", R"("shouldShowBannerOnInitilize": true)"},
      {"houseAds", R"("houseAds": {"BANNER": {"shouldShowLocalAd": true}})"}};
  // Each row pairs its bad text with a check on the value it spoils; the checks after the parse
  // cover the neighbours that have to survive.
  const struct {
    BadFileRow bad;
    std::function<bool(const AdConfig&)> defaulted;  // the bad value kept its default
  } rows[] = {
      {{"a flag of the wrong type", R"("shouldSendOnPaidAnalytics": "yes")",
        "\"shouldSendOnPaidAnalytics\" must be true or false"},
       [](const AdConfig& c) { return !c.shouldSendOnPaidAnalytics; }},
      {{"an id of the wrong type", R"("ids": {"ANDROID_Banner": 5, "ANDROID_Rewarded": "r"})",
        "\"ids.ANDROID_Banner\" must be a text"},
       [](const AdConfig& c) { return c.ANDROID_Banner.empty(); }},
      {{"an unknown position", R"("bannerPosition": "Middle")", "use one of Top, Bottom"},
       [](const AdConfig& c) { return c.bannerPosition == platform::ads::AdPosition::Top; }},
      {{"an unknown format",
        R"("houseAds": {"POPUP": {"shouldShowLocalAd": true}, "BANNER": {"shouldShowLocalAd": true}})",
        "\"houseAds.POPUP\""},
       [](const AdConfig& c) { return c.houseAds.size() == 1; }},
      {{"a cap of the wrong type", R"("frequencyCaps": {"INTERSITIAL": {"perSession": "3", "perHour": 2}})",
        "\"frequencyCaps.INTERSITIAL.perSession\" must be a whole number"},
       [](const AdConfig& c) {
         // The default applies to the single field: perSession falls back to 0 while the perHour
         // of 2 beside it in the same entry is kept.
         return c.frequencyCaps.at(T::INTERSITIAL) == ZelkPlugin::AdFrequencyCap{0, 2};
       }},
      {{"a delay of the wrong type",
        R"("houseAds": {"STATIC": {"delayForCloseButton": "1", "shouldShowLocalAd": true}, "BANNER": {"shouldShowLocalAd": true}})",
        "must be a number of seconds"},
       [](const AdConfig& c) {
         return c.houseAd(T::STATIC).shouldShowLocalAd && c.houseAd(T::STATIC).delayForCloseButton == 0;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bad.name);
    capture->clear();
    // A key given twice keeps its last value in JSON: a row that spoils "ids"
    // or "houseAds" carries that key's good values itself.
    std::string text = "{" + std::string(row.bad.text);
    // rfind with position 0 matches only at the start of the text. The row that starts with "ids"
    // therefore gets the flag and houseAds added but not the good ids, while the row with the bad
    // flag gets all three.
    for (const auto& [key, json] : good)
      if (std::string(row.bad.text).rfind("\"" + key + "\"", 0) != 0) text += ", " + json;
    const AdConfig c = parseAdConfig(text + "}", "ad_config.json");
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(errorMentions("ad_config.json", row.bad.mentions));
    EXPECT_TRUE(errorMentions("that value keeps its default", ""));
    EXPECT_TRUE(row.defaulted(c));
    EXPECT_EQ(c.ANDROID_Rewarded, "r");  // the rest is read: no reset of every id
    EXPECT_TRUE(c.shouldShowBannerOnInitilize);
    EXPECT_TRUE(c.houseAd(T::BANNER).shouldShowLocalAd);
  }
}

TEST_F(ConfigTest, DelaysAreClampedOnReadingWithAWarning) {
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, and 1e308 is close to
  // a double's own limit. Both have to end at the maximum rather than as infinity. 0 is the lower
  // bound itself, so it passes without a warning, while -3 is raised to it.
  const struct {
    const char* value;
    float seconds;
    bool warned;
  } rows[] = {{"1", 1, false},
              {"2.5", 2.5f, false},
              {"1e39", ZelkPlugin::kMaxDelaySeconds, true},
              {"1e308", ZelkPlugin::kMaxDelaySeconds, true},
              {"-3", 0, true},
              {"0", 0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    capture->clear();
    const AdConfig c = parseAdConfig(
        std::string(R"({"houseAds": {"STATIC": {"delayForCloseButton": )") + row.value + "}}}", "ad_config.json");
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(c.houseAd(T::STATIC).delayForCloseButton, row.seconds);
    // Comparing with warned works both ways: an out-of-range value must log the warning and an
    // in-range one must not.
    EXPECT_EQ(capture->containsSubstring("\"houseAds.STATIC.delayForCloseButton\" is "), row.warned);
  }
}

TEST_F(ConfigTest, AMissingFileIsAnErrorAndTheDefaults) {
  const AdConfig c = ZelkPlugin::loadAdConfig("/nonexistent/ad_config.json");
  EXPECT_TRUE(errorMentions("/nonexistent/ad_config.json", "cannot be read"));
  EXPECT_EQ(c.bannerPosition, platform::ads::AdPosition::Top);
}

// Unlike a known key with a bad value, an unknown key is no error, whether it stands at the top
// level or inside ids.
TEST_F(ConfigTest, UnknownKeysAreWarnedAboutAndTheRestIsRead) {
  const AdConfig c = parseAdConfig(R"({"shouldShowBannerOnInitilize": true, "colour": "red",
                                      "ids": {"ANDROID_Banner": " spaced id ", "WINDOWS_Banner": "x"}})",
                                   "ad_config.json");
  EXPECT_EQ(errors(), 0u);
  EXPECT_TRUE(capture->containsSubstring("unknown key \"colour\""));
  EXPECT_TRUE(capture->containsSubstring("unknown ad id \"WINDOWS_Banner\""));
  EXPECT_TRUE(c.shouldShowBannerOnInitilize);
  EXPECT_EQ(c.ANDROID_Banner, " spaced id ");  // passed on exactly as written
}

TEST_F(ConfigTest, TheAdRootHandsTheValuesToItsComponents) {
  rootConfig.ads = parseAdConfig(R"({
      "ids": {"ANDROID_AppID": "app", "ANDROID_Banner": "b1"},
      "shouldShowBannerOnInitilize": true, "shouldSendOnPaidAnalytics": false,
      "bannerPosition": "Bottom", "nativeBannerPosition": "Center",
      "bannerDispose": "DESTROYBANNER", "nativeBannerDispose": "HIDEBANNER",
      "canShowAdOnApplicationPause": false,
      "analyticsTarget": "FIREBASE_ENGINE", "analyticsSendOperation": "COROTINE",
      "houseAds": {"INTERSITIAL": {"shouldShowLocalAd": true, "delayForCloseButton": 3}}})",
                                 "test");
  // Stops here if the text itself has a mistake; otherwise fields would keep their defaults and
  // the checks below would point at the ad root.
  ASSERT_EQ(errors(), 0u);
  build();
  EXPECT_TRUE(facade->shouldShowBannerOnInitilize);
  EXPECT_FALSE(facade->shouldSendOnPaidAnalytics);
  // Bottom differs from the default Top, so a banner component that never received its value fails
  // here.
  EXPECT_EQ(banner().bannerPosition, platform::ads::AdPosition::Bottom);
  EXPECT_EQ(native().nativeBannerPosition, platform::ads::AdPosition::Center);
  EXPECT_EQ(adapter().bannerDispose, ZelkPlugin::BannerDisposeType::DESTROYBANNER);
  EXPECT_FALSE(open().canShowAdOnApplicationPause);
  EXPECT_TRUE(controller(T::INTERSITIAL).shouldShowLocalAd);
  EXPECT_FLOAT_EQ(controller(T::INTERSITIAL).delayForCloseButton, 3);
  EXPECT_FALSE(controller(T::STATIC).shouldShowLocalAd);
  auto* analytics = root->getComponent<ZelkPlugin::ZelkAnalyticsManager>();
  EXPECT_EQ(analytics->targetPlatform, ZelkPlugin::ZelkAnalyticsManager::AnalyticsType::FIREBASE_ENGINE);
  // ANDROID_AppID ends up in the test device list, behind SIMULATOR.
  EXPECT_EQ(network->requestConfiguration().testDeviceIds, (std::vector<std::string>{"SIMULATOR", "app"}));
  // Follows the id and the position one step further, into the request the network gets.
  banner().showAd();
  EXPECT_EQ(script->last(AdFormat::Banner)->unitId, "b1");
  EXPECT_EQ(script->last(AdFormat::Banner)->placement.position, platform::ads::AdPosition::Bottom);
}

}  // namespace
