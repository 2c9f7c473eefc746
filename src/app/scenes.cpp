#include "app/scenes.hpp"

#include "app/assets_dir.hpp"

#include "ads/AdConfig.hpp"
#include "ads/AdController.hpp"
#include "ads/AdRoot.hpp"
#include "ads/InAppLoadingMenu.hpp"
#include "ads/house/HouseAdAssets.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/network/FirebaseInitializer.hpp"
#include "analytics/SkyreachAnalyticsManager.hpp"
#include "app/ad_triggers.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "game/scene/GameScene.hpp"
#include "menus/HowTo.hpp"
#include "menus/scenes/MenuScenes.hpp"

namespace app {

// The screen the facade puts up while a full-screen ad is being fetched; it
// takes itself down after a moment of real time.
engine::GameObject* buildLoadingScreenTemplate(engine::Engine& e) {
  auto* root = e.createTemplate("InAppLoadingMenu");
  root->addComponentWith<engine::Rect>([](engine::Rect& r) { r.size = {1280, 720}; });
  // Dark enough that the panel beneath does not read through its words.
  root->addComponentWith<engine::Image>([](engine::Image& i) { i.color = {0, 0, 0, 0.9f}; });
  root->addComponentWith<InAppLoadingMenu>([](InAppLoadingMenu& m) { m.destroyAfterSeconds = 1.5f; });
  auto* label = e.createObject("LoadingText", root);
  label->addComponentWith<engine::Rect>([](engine::Rect& r) { r.size = {400, 60}; });
  label->addComponentWith<engine::Text>([](engine::Text& t) {
    t.text = "Loading ad...";
    t.fontSize = 32;
  });
  return root;
}

namespace {

// The persistent ad root with its house ads, built once per run.
void buildAds(engine::Engine& e) {
  if (ZelkPlugin::AdController::instance()) return;
  const std::string assetsDir = app::assetsDir();
  ZelkPlugin::AdRootConfig config;
  config.ads = ZelkPlugin::loadAdConfig(assetsDir + "/ads/ad_config.json");
  config.loadingMenuUI = buildLoadingScreenTemplate(e);
  std::string why;
  auto house = ZelkPlugin::loadHouseAdAssets(assetsDir, &why);
  ZelkPlugin::HouseAdTemplateSet templates{};
  if (house) {
    templates = ZelkPlugin::buildHouseAdTemplates(e, *house);
    config.houseAdTemplates = templates.byFormat();
  } else {
    engine::log().error("house ads are off: " + why);
  }
  engine::GameObject* root = ZelkPlugin::buildAdRoot(e, config);
  if (root && house) ZelkPlugin::attachHouseAds(*root, *house, templates);
  if (root && !root->getComponent<ZelkPlugin::FirebaseInitializer>())
    root->addComponent<ZelkPlugin::FirebaseInitializer>();
}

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
  buildAds(e);
}

void buildMainMenu(engine::Engine& e) {
  buildMainMenuScene(e);
  if (auto* canvas = e.find("Canvas")) {
    ZelkPlugin::addMainMenuCrossPromotion(e, canvas);
    addAdTrigger(canvas, AdTrigger::Menu);
  }
}

void buildLevels(engine::Engine& e) {
  buildLevelsScene(e);
  if (auto* canvas = e.find("Canvas")) {
    ZelkPlugin::addLevelListCrossPromotion(e, canvas);
    addAdTrigger(canvas, AdTrigger::Menu);
  }
}

// The after-level dialog: comes up over the level-complete panel with it and
// stays until the player dismisses it.
void addAfterLevelDialog(engine::Engine& e, engine::GameObject* complete) {
  auto* holder = e.createObject("AfterLevelDialog", complete);
  // Over the whole window, wherever the panel it comes with sits.
  const engine::Vec2 panelAt = complete->getComponent<engine::Rect>()
                                   ? complete->getComponent<engine::Rect>()->anchoredPosition
                                   : engine::Vec2{0, 0};
  holder->addComponentWith<engine::Rect>([&](engine::Rect& r) {
    r.size = {1280, 720};
    r.anchoredPosition = {-panelAt.x, -panelAt.y};
    r.fillsCanvas = true;  // and so in a window of any shape
  });
  holder->addComponentWith<engine::Image>([](engine::Image& i) { i.color = {0, 0, 0, 0.55f}; });
  ZelkPlugin::addAfterLevelCrossPromotion(e, holder);
  auto* close = e.createObject("CloseAfterLevelDialog", holder);
  close->addComponentWith<engine::Rect>([](engine::Rect& r) {
    r.anchoredPosition = {0, -250};
    r.size = {220, 60};
  });
  close->addComponentWith<engine::Image>([](engine::Image& i) { i.color = {0.85f, 0.85f, 0.85f, 1}; });
  auto* button = close->addComponentWith<engine::Button>([](engine::Button& b) { b.label = "No thanks"; });
  engine::Ref<engine::GameObject> panel(holder);
  button->onClick.addListener([panel](const engine::InvokeArg&) {
    if (auto* p = panel.get()) p->setActive(false);
  });
}

void buildGame(engine::Engine& e) {
  buildGameScene(e);
  auto* canvas = e.find("Canvas");
  if (!canvas) return;
  if (auto* complete = canvas->findChild("GameCompleteUI")) {
    addAfterLevelDialog(e, complete);
    addAdTrigger(complete, AdTrigger::LevelEnd);
  }
  addAdTrigger(canvas->findChild("GameOverUI"), AdTrigger::LevelEnd);
  if (auto* pause = canvas->findChild("PauseUI")) {
    addAdTrigger(pause, AdTrigger::Pause);
    pause->addComponent<HowTo>();  // the desktop controls, while paused
  }
}

}  // namespace

void registerAllScenes(engine::Engine& e) {
  e.registerScene("start", buildStart);
  e.registerScene("MainMenu", buildMainMenu);
  e.registerScene("levels", buildLevels);
  e.registerScene("Levels", buildLevels);
  e.registerScene("1", buildGame);
}

}  // namespace app
