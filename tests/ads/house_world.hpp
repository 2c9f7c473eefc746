#pragma once
// Shared pieces of the house-ad and cross-promotion tests: the engine on a
// manual clock of 0.125 s a frame (8 frames a real second, every wait lands
// on a frame), the plugin's debug log on, the run's stand-ins with a
// recording link opener and an in-memory event log, and a persistent ad root
// with the real facade, the two banner controllers and the ad analytics.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdController.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkIntersitialController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/ZelkOpenController.hpp"
#include "ads/ZelkRewardController.hpp"
#include "ads/ZelkRewardIntersitialController.hpp"
#include "ads/ZelkStaticController.hpp"
#include "ads/house/CrossPromoCreater.hpp"
#include "ads/house/HouseAdAssets.hpp"
#include "ads/network/GoogleAdMobController.hpp"
#include "ads/network/ZelkInGameReviewController.hpp"  // the facade's refs need complete types
#include "analytics/ZelkAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/AdFacadeAccess.hpp"
#include "shared/PrefsKeys.hpp"
#include "shared/ZelkAdsDebuger.hpp"

namespace housetest {

using Names = std::vector<std::string>;

// The repository's assets folder (the tests run from the build folder).
inline std::filesystem::path assetsDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
}

inline CrossPromoCreaterRef game(std::string id, std::string bundle, std::optional<std::string> title = std::nullopt) {
  auto g = std::make_shared<CrossPromoCreater>();
  g->game_id = std::move(id);
  g->bundle_Id = std::move(bundle);
  g->game_Title = title ? std::move(title) : std::optional<std::string>(g->game_id + " Title");
  g->game_Discription = g->game_id + " description";
  g->sprite_Icon = g->game_id + "_icon.png";
  g->sprite_BG = g->game_id + "_bg.png";
  g->sprite_Promo = g->game_id + "_promo.png";
  g->sprite_button = g->game_id + "_button.png";
  g->adVideo = g->game_id + "_clip.json";
  return g;
}

struct HouseWorld : ::testing::Test {
  engine::Engine engine{std::make_unique<engine::ManualClock>(0.125)};
  engine::ScopedLogCapture capture;
  engine::GameObject* adRoot = nullptr;
  ZelkPlugin::AdController* facade = nullptr;
  ZelkPlugin::ZelkBannerController* banner = nullptr;
  ZelkPlugin::ZelkNativeBannerController* nativeBanner = nullptr;

  void SetUp() override {
    platform::resetServices();
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ZelkPlugin::AdFacadeAccess::clearInstance();
    engine.prefs().setString(prefs_keys::player_name, prefs_keys::kPlayerNameDebugCode);
  }
  void TearDown() override {
    ZelkPlugin::AdFacadeAccess::clearInstance();
    platform::resetServices();
    platform::Reachability::set(platform::NetworkReachability::ReachableViaLocalAreaNetwork);
  }

  // The ad root as the game has it: banner controllers, then the facade naming them.
  void makeAdRoot(ZelkPlugin::ZelkAdType current = ZelkPlugin::ZelkAdType::STATIC) {
    adRoot = engine.createObject("AdRoot");
    banner = adRoot->addComponent<ZelkPlugin::ZelkBannerController>();
    nativeBanner = adRoot->addComponent<ZelkPlugin::ZelkNativeBannerController>();
    facade = adRoot->addComponentWith<ZelkPlugin::AdController>([&](ZelkPlugin::AdController& f) {
      f.currentFullScreenAd = current;
      f.bannerController = banner;
      f.nativeBannerController = nativeBanner;
    });
  }

  // The ad analytics, sending to the Firebase-like service at once.
  void makeAnalytics() {
    engine.createObject("Analytics")
        ->addComponentWith<ZelkPlugin::ZelkAnalyticsManager>([](ZelkPlugin::ZelkAnalyticsManager& m) {
          m.targetPlatform = ZelkPlugin::ZelkAnalyticsManager::AnalyticsType::FIREBASE;
          m.analyticsSendOperation = ZelkPlugin::ZelkAnalyticsManager::AnalyticsSendOperation::DIRECT;
        });
  }

  // Events the analytics service received, as "event/param=value".
  Names events() {
    Names out;
    for (auto& e : platform::services().eventLog->events()) {
      std::string line = e.name;
      for (auto& p : e.parameters) {
        line += "/" + p.name + "=";
        if (auto* s = std::get_if<std::string>(&p.value)) line += *s;
      }
      out.push_back(line);
    }
    return out;
  }

  // Debug-log lines so far, without the "ZELK PLUGIN " prefix.
  Names debugLines() {
    Names out;
    for (auto& t : capture.sink().texts())
      if (t.rfind("ZELK PLUGIN ", 0) == 0) out.push_back(t.substr(12));
    return out;
  }
  size_t debugCount(const std::string& line) {
    size_t n = 0;
    for (auto& l : debugLines()) n += l == line;
    return n;
  }
};

}  // namespace housetest
