#pragma once
// The ids under which the ad network knows the app and its ad units, set in
// the editor (nothing is built into the code). The adapter reads the
// ANDROID_ fields again at every request and passes them on exactly as
// stored: nothing here parses, trims, checks or logs them.
#include <string>

#include "engine/component.hpp"

namespace ZelkPlugin {

class ZelkAdsIdsManager : public engine::Behaviour<ZelkAdsIdsManager> {
 public:
  std::string ANDROID_AppID;                  // test-device list at start-up
  std::string ANDROID_Banner;                 // RequestBannerAd
  std::string ANDROID_NativeBanner;           // RequestNativeBannerAd
  std::string ANDROID_Static;                 // RequestAndLoadStaticAd
  std::string ANDROID_Interstitial;           // RequestAndLoadInterstitialAd
  std::string ANDROID_Rewarded;               // RequestAndLoadRewardedAd
  std::string ANDROID_Rewarded_Interstitial;  // RequestAndLoadRewardedInterstitialAd
  std::string ANDROID_OPEN_ADS;               // RequestAndLoadAppOpenAd

  // Read by nothing in this (Android) build.
  std::string IOS_AppID, IOS_Banner, IOS_NativeBanner, IOS_Static, IOS_Interstitial, IOS_Rewarded,
      IOS_Rewarded_Interstitial, IOS_OPEN_ADS;

  static inline std::string androidID;  // never assigned by the running system
  static inline std::string iosId;

  void SetAdmobIds() {}  // does nothing: the ids come from the editor
  static std::string GetAndroidAppId() { return androidID; }
  static std::string GetIOSAppId() { return iosId; }

  void OnValidate();  // editor edit: show the Android group, hide the iOS group
  bool androidIdsShown() const { return showAndroidIds; }
  bool iosIdsShown() const { return showIOSIds; }

 private:
  bool showAndroidIds = false;  // editor display switches
  bool showIOSIds = false;
};

}  // namespace ZelkPlugin
