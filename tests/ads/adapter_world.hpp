/*
 * Builds a scene where the ad adapter runs against recording controllers and a scripted ad
 * network, so a test can take a format from request to show and then read which hooks ran. SetUp
 * creates the components, wires them into the adapter and steps the engine once. After that,
 * request starts an ad and finds its network object by format and unit id, the script completes
 * the load under that id, and show puts the ad up. loadedAndShown runs these steps in that order.
 * Fmt is the shared key: it selects the controller, the unit id, the network format and the
 * adapter method.
 */
#pragma once
// The persistent ad root as a scene lays it out for the adapter tests: the
// ids, seven recording controllers (the app-open one on the adapter's own
// object), the ad analytics (Firebase), the facade stand-in and the adapter.
#include <map>

#include "ad_test_support.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "ads/network/ZelkAdsIdsManager.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"

namespace adtest {

using platform::ads::AdFormat;
using platform::ads::AdId;
using ZelkPlugin::GoogleAdMobController;

// The seven formats as the adapter's slots name them.
enum class Fmt { Banner, Native, Static, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a format is added. The "?" is reached only by a value outside the enum.
inline const char* fmtName(Fmt f) {
  switch (f) {
    case Fmt::Banner:
      return "banner";
    case Fmt::Native:
      return "native banner";
    case Fmt::Static:
      return "static";
    case Fmt::Interstitial:
      return "interstitial";
    case Fmt::Rewarded:
      return "rewarded";
    case Fmt::RewardedInterstitial:
      return "rewarded interstitial";
    case Fmt::AppOpen:
      return "app-open";
  }
  return "?";
}

struct AdapterWorld : AdWorld {
  engine::GameObject* root = nullptr;
  ZelkPlugin::ZelkAdsIdsManager* ids = nullptr;
  // The map sorts by Fmt, so iteration follows the enum's declaration order and allCalls gives a
  // stable sequence to compare with. The pointers are not owned here; the components sit on root.
  std::map<Fmt, RecordingAd*> controllers;
  RecordingOpenAd* open = nullptr;
  FakeFacade* facade = nullptr;
  ZelkPlugin::ZelkAnalyticsManager* analytics = nullptr;
  GoogleAdMobController* adapter = nullptr;

  void SetUp() override {
    AdWorld::SetUp();
    root = engine.createObject("AdRoot");
    ids = root->addComponentWith<ZelkPlugin::ZelkAdsIdsManager>([](ZelkPlugin::ZelkAdsIdsManager& m) {
      m.ANDROID_AppID = "app-id";
      m.ANDROID_Banner = "unit-banner";
      m.ANDROID_NativeBanner = "unit-native";
      m.ANDROID_Static = "unit-static";
      m.ANDROID_Interstitial = "unit-interstitial";
      m.ANDROID_Rewarded = "unit-rewarded";
      m.ANDROID_Rewarded_Interstitial = "unit-rewarded-interstitial";
      m.ANDROID_OPEN_ADS = "unit-open";
    });
    // App-open is left out of this loop because its slot needs a RecordingOpenAd. That one is
    // added next and stored under the same map type, so code that walks the map treats all seven
    // alike.
    for (Fmt f : {Fmt::Banner, Fmt::Native, Fmt::Static, Fmt::Interstitial, Fmt::Rewarded, Fmt::RewardedInterstitial})
      controllers[f] = root->addComponent<RecordingAd>();
    open = root->addComponent<RecordingOpenAd>();
    controllers[Fmt::AppOpen] = open;
    facade = root->addComponent<FakeFacade>();
    analytics = root->addComponentWith<ZelkPlugin::ZelkAnalyticsManager>([](ZelkPlugin::ZelkAnalyticsManager& a) {
      a.targetPlatform = ZelkPlugin::ZelkAnalyticsManager::AnalyticsType::FIREBASE;
    });
    // This has to come after the controllers and ids exist, since the callback copies their
    // current pointers into the adapter's slots. A controller replaced in the map later would not
    // reach the adapter.
    adapter = root->addComponentWith<GoogleAdMobController>([&](GoogleAdMobController& a) {
      a.bannerController = controllers[Fmt::Banner];
      a.nativeBannerController = controllers[Fmt::Native];
      a.staticController = controllers[Fmt::Static];
      a.intersitialController = controllers[Fmt::Interstitial];
      a.rewardController = controllers[Fmt::Rewarded];
      a.rewardIntersitialController = controllers[Fmt::RewardedInterstitial];
      a.openController = controllers[Fmt::AppOpen];
      a.IDManager = ids;
    });
    engine.step();  // start-up runs before the adapter's first frame
  }

  // Uses at() so that a format without an entry throws, where operator[] would insert a null
  // pointer and dereference it.
  RecordingAd& ctl(Fmt f) { return *controllers.at(f); }
  void clearControllers() {
    // The result of take() is dropped on purpose: the call serves only to empty each record.
    for (auto& [f, c] : controllers) c->take();
  }
  // Every controller's calls, labelled "format:hook", in format order.
  Names allCalls() {
    Names out;
    for (auto& [f, c] : controllers)
      for (auto& n : c->names()) out.push_back(std::string(fmtName(f)) + ":" + n);
    return out;
  }

  // These strings must stay equal to the ids that SetUp puts into the ids manager. If one differs,
  // request finds no network ad for that format and returns 0.
  static const char* unitOf(Fmt f) {
    switch (f) {
      case Fmt::Banner:
        return "unit-banner";
      case Fmt::Native:
        return "unit-native";
      case Fmt::Static:
        return "unit-static";
      case Fmt::Interstitial:
        return "unit-interstitial";
      case Fmt::Rewarded:
        return "unit-rewarded";
      case Fmt::RewardedInterstitial:
        return "unit-rewarded-interstitial";
      case Fmt::AppOpen:
        return "unit-open";
    }
    return "";
  }
  // Seven formats map onto five network formats: Native shares Banner, and Static shares
  // Interstitial. The network format alone therefore can't tell those pairs apart, which is why
  // request also passes the unit id.
  static AdFormat networkFormat(Fmt f) {
    switch (f) {
      case Fmt::Banner:
      case Fmt::Native:
        return AdFormat::Banner;
      case Fmt::Static:
      case Fmt::Interstitial:
        return AdFormat::Interstitial;
      case Fmt::Rewarded:
        return AdFormat::Rewarded;
      case Fmt::RewardedInterstitial:
        return AdFormat::RewardedInterstitial;
      case Fmt::AppOpen:
        return AdFormat::AppOpen;
    }
    return AdFormat::Banner;
  }

  // Asks the adapter for a new ad of the format; returns the network object's id.
  AdId request(Fmt f) {
    switch (f) {
      case Fmt::Banner:
        adapter->RequestBannerAd(platform::ads::AdPosition::Top);
        break;
      case Fmt::Native:
        adapter->RequestNativeBannerAd(platform::ads::AdPosition::BottomLeft);
        break;
      case Fmt::Static:
        adapter->RequestAndLoadStaticAd();
        break;
      case Fmt::Interstitial:
        adapter->RequestAndLoadInterstitialAd();
        break;
      case Fmt::Rewarded:
        adapter->RequestAndLoadRewardedAd();
        break;
      case Fmt::RewardedInterstitial:
        adapter->RequestAndLoadRewardedInterstitialAd();
        break;
      case Fmt::AppOpen:
        adapter->RequestAndLoadAppOpenAd();
        break;
    }
    // Takes the latest network ad matching both keys; for Fmt::Static that is an Interstitial with
    // "unit-static". The result is 0 when there is no match, so 0 means that no ad was created.
    auto ad = script->last(networkFormat(f), unitOf(f));
    return ad ? ad->id : 0;
  }
  // Shows the format's loaded ad the way its controller would (app-open and
  // rewarded interstitial attach their show-time handlers here).
  void show(Fmt f) {
    // The two banner cases go straight to the adapter's view and dereference it, so the format
    // must have been requested first. Static and interstitial get eight extra frames after the
    // call; the other formats leave stepping to the caller.
    switch (f) {
      case Fmt::Banner:
        adapter->bannerView()->show();
        break;
      case Fmt::Native:
        adapter->nativeBannerView()->show();
        break;
      case Fmt::Static:
        adapter->ShowStaticAd();
        engine.runFrames(8);
        break;
      case Fmt::Interstitial:
        adapter->ShowInterstitialAd();
        engine.runFrames(8);
        break;
      case Fmt::Rewarded:
        adapter->ShowRewardedAd();
        break;
      case Fmt::RewardedInterstitial:
        adapter->ShowRewardedInterstitialAd();
        break;
      case Fmt::AppOpen:
        adapter->ShowAppOpenAd();
        break;
    }
  }
  // Requests, loads and shows one ad; the controllers' records are cleared after.
  AdId loadedAndShown(Fmt f, platform::ads::On on = platform::ads::On::testThread,
                      std::optional<platform::ads::ResponseInfo> info = std::nullopt) {
    // The load is reported before the first step and the show comes after it, so the adapter has
    // had a frame to handle a result that may come from another thread. The second step lets the
    // show events arrive before the records are cleared; otherwise they would leak into the
    // caller's expectations.
    AdId id = request(f);
    script->succeedLoad(id, on, info);
    engine.step();
    show(f);
    engine.step();
    clearControllers();
    return id;
  }
};

}  // namespace adtest
