#pragma once
// buildAdRoot: the persistent ad root, as a scene lays it out. One object
// "AdRoot", marked to survive every scene load, carrying:
//
//   ZelkAdsIdsManager            the unit ids (from AdConfig)
//   ZelkAnalyticsManager         the plugin's analytics dispatcher
//   ZelkInGameReviewController   the review prompt
//   ZelkBannerController, ZelkNativeBannerController, ZelkStaticController,
//   ZelkIntersitialController, ZelkRewardController,
//   ZelkRewardIntersitialController          the format controllers
//   AdController                 the facade (instance, seams)
//   GoogleAdMobController + ZelkOpenController   the adapter with the
//                                app-open controller on its own object
//
// Every reference between them is set before any of them wakes, and the
// adapter's OnInitializationComplete is bound to the facade's. The adapter
// initialises the network before its first frame; completion starts the
// facade's start-up sequence.
//
// If a live ad root exists already (a second call, a reloaded start scene),
// it is returned as it is: one facade per run.
#include <map>
#include <memory>

#include "ads/AdConfig.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "platform/adnet/network.hpp"
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

struct AdRootConfig {
  AdConfig ads;                                 // editor values (loadAdConfig)
  engine::GameObject* loadingMenuUI = nullptr;  // template of the loading screen; none: no loading screen
  std::map<ZelkAdType, engine::GameObject*> houseAdTemplates;  // per format; a format without one shows no house ad
  std::shared_ptr<platform::ads::Network> network;             // empty: the run's (platform::services().adNetwork)
};

engine::GameObject* buildAdRoot(engine::Engine& engine, const AdRootConfig& config);

}  // namespace ZelkPlugin
