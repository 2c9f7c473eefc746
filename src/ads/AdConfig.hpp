#pragma once
// AdConfig: the ad root's editor values, read from a JSON file
// (assets/ads/ad_config.json):
//
//   {
//     "ids": { "ANDROID_AppID": "...", "ANDROID_Banner": "...", ... },   // ZelkAdsIdsManager's fields
//     "shouldShowBannerOnInitilize": false,                              // AdController
//     "shouldSendOnPaidAnalytics": true,                                 // AdController
//     "bannerPosition": "Top", "nativeBannerPosition": "BottomLeft",      // Top Bottom TopLeft TopRight BottomLeft
//     BottomRight Center "bannerDispose": "HIDEBANNER", "nativeBannerDispose": "HIDEBANNER", // or DESTROYBANNER
//     "canShowAdOnApplicationPause": true,                               // ZelkOpenController
//     "analyticsTarget": "FIREBASE", "analyticsSendOperation": "DIRECT", // ZelkAnalyticsManager
//     "houseAds": { "STATIC": { "shouldShowLocalAd": true, "delayForCloseButton": 1 }, ... }  // per ZelkAdType name
//     "frequencyCaps": { "INTERSITIAL": { "perSession": 6, "perHour": 4 }, ... }  // full-screen and app-open
//   }                                                                             // formats; 0 or absent: no cap
//
// Every key is optional (a missing one keeps the default below). A file that
// cannot be read, is not JSON or is not one object is one error naming the
// file, and the defaults are used as a whole. A value of the wrong type or an
// unknown name is one error naming the file and its key, and that value
// alone keeps its default (a bad house-ad format name: that entry). Delays
// are clamped to 0..kMaxDelaySeconds with a warning. Unknown keys are
// reported as a warning and ignored. Ids are passed on exactly as written.
// Main thread or any: no engine state is touched but the log.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "ads/network/GoogleAdMobController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "platform/adnet/types.hpp"
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

inline constexpr float kMaxDelaySeconds = 3600;  // the longest close-button delay read from the file

struct AdHouseAdSwitch {
  bool shouldShowLocalAd = false;  // the format falls back to its house ad
  float delayForCloseButton = 0;   // seconds; > 0 gives a full-screen house ad a delayed close button
  bool operator==(const AdHouseAdSwitch&) const = default;
};

// At most so many shows of one format per session (since the app started)
// and per rolling hour; 0 is no cap. Off by default.
struct AdFrequencyCap {
  int perSession = 0;
  int perHour = 0;
  bool operator==(const AdFrequencyCap&) const = default;
};

struct AdConfig {
  // ZelkAdsIdsManager (empty: the network refuses the load, which reaches the controller as a failure).
  std::string ANDROID_AppID, ANDROID_Banner, ANDROID_NativeBanner, ANDROID_Static, ANDROID_Interstitial,
      ANDROID_Rewarded, ANDROID_Rewarded_Interstitial, ANDROID_OPEN_ADS;
  std::string IOS_AppID, IOS_Banner, IOS_NativeBanner, IOS_Static, IOS_Interstitial, IOS_Rewarded,
      IOS_Rewarded_Interstitial, IOS_OPEN_ADS;

  bool shouldShowBannerOnInitilize = false;
  bool shouldSendOnPaidAnalytics = false;
  platform::ads::AdPosition bannerPosition = platform::ads::AdPosition::Top;
  platform::ads::AdPosition nativeBannerPosition = platform::ads::AdPosition::BottomLeft;
  BannerDisposeType bannerDispose = BannerDisposeType::HIDEBANNER;
  BannerDisposeType nativeBannerDispose = BannerDisposeType::HIDEBANNER;
  bool canShowAdOnApplicationPause = true;
  ZelkAnalyticsManager::AnalyticsType analyticsTarget = ZelkAnalyticsManager::AnalyticsType::FIREBASE;
  ZelkAnalyticsManager::AnalyticsSendOperation analyticsSendOperation =
      ZelkAnalyticsManager::AnalyticsSendOperation::DIRECT;
  std::map<ZelkAdType, AdHouseAdSwitch> houseAds;      // formats not listed: no house ad
  std::map<ZelkAdType, AdFrequencyCap> frequencyCaps;  // formats not listed: no cap

  AdHouseAdSwitch houseAd(ZelkAdType type) const {
    auto it = houseAds.find(type);
    return it == houseAds.end() ? AdHouseAdSwitch{} : it->second;
  }
};

AdConfig parseAdConfig(std::string_view json, std::string_view source);             // errors: logged, defaults
AdConfig loadAdConfig(const std::filesystem::path& file);                           // errors: logged, defaults
std::filesystem::path defaultAdConfigPath(const std::filesystem::path& assetsDir);  // assets/ads/ad_config.json

}  // namespace ZelkPlugin
