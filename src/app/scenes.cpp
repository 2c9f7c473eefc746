#include "app/scenes.hpp"

#include "ads/AdConfig.hpp"
#include "ads/AdRoot.hpp"
#include "analytics/SkyreachAnalyticsManager.hpp"
#include "engine/engine.hpp"
#include "game/scene/GameScene.hpp"
#include "menus/scenes/MenuScenes.hpp"

namespace app {
namespace {

// The objects that live for the whole run come with the start scene: the
// music object (the menus' start scene), the game's analytics dispatcher and
// the persistent ad root. A second load of the start scene finds them alive
// and adds none.
void buildStart(engine::Engine& e) {
  buildStartScene(e);
  if (!SkyreachAnalyticsManager::instance) {
    auto* o = e.createObject("SkyreachAnalytics");
    o->addComponentWith<SkyreachAnalyticsManager>([](SkyreachAnalyticsManager& m) {
      m.targetPlatform = AnalyticsType::FIREBASE_ENGINE;
      m.analyticsSendOperation = AnalyticsSendOperation::DIRECT;
    });
  }
  ZelkPlugin::AdRootConfig ads;
  ads.ads = ZelkPlugin::loadAdConfig(std::string(SKYREACH_ASSETS_DIR) + "/ads/ad_config.json");
  ZelkPlugin::buildAdRoot(e, ads);
}

}  // namespace

void registerAllScenes(engine::Engine& e) {
  e.registerScene("start", buildStart);
  e.registerScene("MainMenu", buildMainMenuScene);
  e.registerScene("levels", buildLevelsScene);
  e.registerScene("Levels", buildLevelsScene);
  e.registerScene("1", buildGameScene);
}

}  // namespace app
