/*
 * Builds the single persistent object that carries the whole ad system and hands back its root.
 * Components are created inside one batch, filled from the config, then linked: the facade and the
 * adapter each hold the format controllers, and every format controller holds the adapter. The
 * adapter's initialisation event is bound to the facade, which starts the loading sequence from
 * there. A later call finds the living facade and returns its object instead of building a second
 * root.
 */
#include "ads/AdRoot.hpp"

#include "ads/AdController.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "ads/network/ZelkAdsIdsManager.hpp"
#include "ads/network/ZelkInGameReviewController.hpp"
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/log.hpp"

namespace ZelkPlugin {

namespace {

// The copy is field by field, so an id added to AdConfig reaches the manager only once a line for
// it is added here. Empty ids are copied like any other.
void copyIds(const AdConfig& c, ZelkAdsIdsManager& m) {
  m.ANDROID_AppID = c.ANDROID_AppID;
  m.ANDROID_Banner = c.ANDROID_Banner;
  m.ANDROID_NativeBanner = c.ANDROID_NativeBanner;
  m.ANDROID_Static = c.ANDROID_Static;
  m.ANDROID_Interstitial = c.ANDROID_Interstitial;
  m.ANDROID_Rewarded = c.ANDROID_Rewarded;
  m.ANDROID_Rewarded_Interstitial = c.ANDROID_Rewarded_Interstitial;
  m.ANDROID_OPEN_ADS = c.ANDROID_OPEN_ADS;
  m.IOS_AppID = c.IOS_AppID;
  m.IOS_Banner = c.IOS_Banner;
  m.IOS_NativeBanner = c.IOS_NativeBanner;
  m.IOS_Static = c.IOS_Static;
  m.IOS_Interstitial = c.IOS_Interstitial;
  m.IOS_Rewarded = c.IOS_Rewarded;
  m.IOS_Rewarded_Interstitial = c.IOS_Rewarded_Interstitial;
  m.IOS_OPEN_ADS = c.IOS_OPEN_ADS;
}

// The fields every format controller shares.
void wireFormat(ZelkAd& c, ZelkAdType type, GoogleAdMobController* adapter, const AdRootConfig& config) {
  c.googleAdMobController = adapter;
  // A format missing from the config yields a default switch, so both fields below are still
  // overwritten, with false and 0.
  const AdHouseAdSwitch house = config.ads.houseAd(type);
  c.shouldShowLocalAd = house.shouldShowLocalAd;
  c.delayForCloseButton = house.delayForCloseButton;
  // Unlike the house-ad switch, an unlisted format leaves the controller's own cap values
  // untouched. An entry of perSession 6 and perHour 4 sets exactly those two limits.
  if (auto cap = config.ads.frequencyCaps.find(type); cap != config.ads.frequencyCaps.end()) {
    c.maxShowsPerSession = cap->second.perSession;
    c.maxShowsPerHour = cap->second.perHour;
  }
  // The template comes from a separate map, so a format can have its house ad switched on without
  // a template being set here.
  auto it = config.houseAdTemplates.find(type);
  if (it != config.houseAdTemplates.end()) c.setLocalAdUI(it->second);
}

}  // namespace

engine::GameObject* buildAdRoot(engine::Engine& engine, const AdRootConfig& config) {
  // On this path the passed config is ignored entirely, even if it differs from the one the root
  // was built with.
  if (AdController* existing = AdController::instance()) {
    engine::log().info("buildAdRoot: the persistent ad root exists already; keeping it");
    return &existing->gameObject();
  }
  // Hooks wait until every reference is set (the components refer to each other both ways).
  engine.beginBatch();
  engine::GameObject* root = engine.createObject("AdRoot");
  auto* ids = root->addComponent<ZelkAdsIdsManager>();
  auto* analytics = root->addComponent<ZelkAnalyticsManager>();
  auto* review = root->addComponent<ZelkInGameReviewController>();
  auto* banner = root->addComponent<ZelkBannerController>();
  auto* native = root->addComponent<ZelkNativeBannerController>();
  auto* staticAd = root->addComponent<ZelkStaticController>();
  auto* intersitial = root->addComponent<ZelkIntersitialController>();
  auto* reward = root->addComponent<ZelkRewardController>();
  auto* rewardIntersitial = root->addComponent<ZelkRewardIntersitialController>();
  auto* facade = root->addComponent<AdController>();
  auto* adapter = root->addComponent<GoogleAdMobController>();
  auto* open = root->addComponent<ZelkOpenController>();

  const AdConfig& c = config.ads;
  copyIds(c, *ids);
  analytics->targetPlatform = c.analyticsTarget;
  analytics->analyticsSendOperation = c.analyticsSendOperation;

  wireFormat(*banner, ZelkAdType::BANNER, adapter, config);
  banner->bannerPosition = c.bannerPosition;
  wireFormat(*native, ZelkAdType::NATIVE_BANNER, adapter, config);
  native->nativeBannerPosition = c.nativeBannerPosition;
  wireFormat(*staticAd, ZelkAdType::STATIC, adapter, config);
  wireFormat(*intersitial, ZelkAdType::INTERSITIAL, adapter, config);
  wireFormat(*reward, ZelkAdType::REWARDED, adapter, config);
  wireFormat(*rewardIntersitial, ZelkAdType::REWARDED_INTERSITIAL, adapter, config);
  wireFormat(*open, ZelkAdType::OPEN, adapter, config);
  // Must follow wireFormat, which has just copied the configured switch; an entry turning it on
  // for OPEN would otherwise stay in force.
  open->shouldShowLocalAd = false;  // the app-open format never falls back to a house ad
  open->canShowAdOnApplicationPause = c.canShowAdOnApplicationPause;

  facade->shouldShowBannerOnInitilize = c.shouldShowBannerOnInitilize;
  facade->shouldSendOnPaidAnalytics = c.shouldSendOnPaidAnalytics;
  // May be null: createLoadingMenu then removes the previous screen and creates none.
  facade->setLoadingMenuUI(config.loadingMenuUI);
  // The facade checks these references before use, so a forgotten link raises no error: its shows
  // and requests silently do nothing, and the start-up sequence treats that load as over.
  facade->googleAdMobController = adapter;
  facade->bannerController = banner;
  facade->nativeBannerController = native;
  facade->staticController = staticAd;
  facade->intersitialController = intersitial;
  facade->rewardController = reward;
  facade->rewardIntersitialController = rewardIntersitial;
  facade->openController = open;
  facade->rateUsControler = review;

  adapter->bannerDispose = c.bannerDispose;
  adapter->nativeBannerDispose = c.nativeBannerDispose;
  adapter->bannerController = banner;
  adapter->nativeBannerController = native;
  adapter->staticController = staticAd;
  adapter->intersitialController = intersitial;
  adapter->rewardController = reward;
  adapter->rewardIntersitialController = rewardIntersitial;
  adapter->openController = open;
  adapter->IDManager = ids;
  adapter->network = config.network;
  // Bound by name: the string has to match the one registered in AdController::declareOperations.
  adapter->OnInitializationComplete.bind(facade, "OnInitializationComplete");

  engine.dontDestroyOnLoad(root);
  // The held-back hooks may run from here, including the facade's awake, which registers the
  // instance tested at the top. Values they rely on have to be set before this call.
  engine.endBatch();
  return root;
}

}  // namespace ZelkPlugin
