#pragma once
// The house-ad templates and the cross-promotion cards, built in code (what
// a level designer would lay out). Layout is in the UI's 1280 × 720
// reference canvas (see engine/ui.hpp); buttons are objects named after the
// operation they call.
//
// Templates (outside any scene; ZelkAd's house-ad fallback copies them):
//   buildFullScreenHouseAdTemplate  "LocalFullScreenAd": ZelkLocalFullScreenAdController,
//       a NATIVEBOX card over the whole screen whose button opens the store
//       and closes the ad ("onCrossPromoClicked" + "onPromoClick"), the close
//       button "onCloseClick" (inactive until the countdown starts) with its
//       "CloseText" label, and an "EventSystem" with its EventSystemChecker
//   buildHouseBannerTemplate        "LocalBanner": ZelkLocalBannerController with
//       one holder per banner position, each a BANNER card
//   buildHouseNativeBannerTemplate  "LocalNativeBanner": ZelkLocalNativeBannerController
//       with one holder per position, each a NATIVEBOX card
//
// Scene content (for the scene owners; the games come from the assets
// attached to the ad root, see HouseAdAssets.hpp, or are passed in):
//   addMainMenuCrossPromotion    "MainMenuCrossPromotion": a BANNER card and a NATIVEBOX card
//   addLevelListCrossPromotion   "LevelListCrossPromotion": a MENUBUTTON card
//   addAfterLevelCrossPromotion  "AfterLevelCrossPromotion": a DIALOG card with a
//                                VIDEOADBOX card (of the games that have a video) inside
// Each returns the group's object, created under `parent` (or at the scene
// root). Cards are built widgets first and component last, so that a card
// enabled at once (outside a scene build) already sees its widgets.
// Main thread only.
#include <map>
#include <string>
#include <vector>

#include "ads/house/CrossPromoCreater.hpp"
#include "ads/house/CustomCrossPromotionType.hpp"
#include "engine/math.hpp"
#include "shared/ZelkAdType.hpp"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
namespace CustomCrossPromotion {
class ZelkCrossPromotion;
}

namespace ZelkPlugin {

struct HouseAdAssets;

engine::GameObject* buildFullScreenHouseAdTemplate(engine::Engine& engine, const HouseAdAssets& assets);
engine::GameObject* buildHouseBannerTemplate(engine::Engine& engine, const HouseAdAssets& assets);
engine::GameObject* buildHouseNativeBannerTemplate(engine::Engine& engine, const HouseAdAssets& assets);

// The three templates at once, and which format takes which: every
// full-screen format (STATIC, INTERSITIAL, REWARDED, REWARDED_INTERSITIAL,
// OPEN) the full-screen house ad, BANNER and NATIVE_BANNER their house
// banners. byFormat() is the shape AdRootConfig::houseAdTemplates takes.
struct HouseAdTemplateSet {
  engine::GameObject* fullScreen = nullptr;
  engine::GameObject* banner = nullptr;
  engine::GameObject* nativeBanner = nullptr;
  std::map<ZelkAdType, engine::GameObject*> byFormat() const;
};
HouseAdTemplateSet buildHouseAdTemplates(engine::Engine& engine, const HouseAdAssets& assets);

engine::GameObject* addMainMenuCrossPromotion(engine::Engine& engine, engine::GameObject* parent);
engine::GameObject* addLevelListCrossPromotion(engine::Engine& engine, engine::GameObject* parent);
engine::GameObject* addAfterLevelCrossPromotion(engine::Engine& engine, engine::GameObject* parent);
// The same with the games given.
engine::GameObject* addMainMenuCrossPromotion(engine::Engine& engine, engine::GameObject* parent,
                                              const std::vector<CrossPromoCreaterRef>& games);
engine::GameObject* addLevelListCrossPromotion(engine::Engine& engine, engine::GameObject* parent,
                                               const std::vector<CrossPromoCreaterRef>& games);
engine::GameObject* addAfterLevelCrossPromotion(engine::Engine& engine, engine::GameObject* parent,
                                                const std::vector<CrossPromoCreaterRef>& games);

// One card: its object `name` under `parent` with the widgets of `type`
// and a button "onCrossPromoClicked"; the card component comes last.
struct CrossPromotionCardDef {
  std::string name;
  CustomCrossPromotion::CustomCrossPromotionType type = CustomCrossPromotion::CustomCrossPromotionType::BANNER;
  std::string buttonName;      // the click key's suffix: one per place
  engine::Vec2 position;       // canvas units, centre relative to the parent's
  engine::Vec2 size{480, 75};  // canvas units
  bool shouldDoBundleClickCheck = false;
};
CustomCrossPromotion::ZelkCrossPromotion* addCrossPromotionCard(engine::Engine& engine, engine::GameObject* parent,
                                                                const CrossPromotionCardDef& def,
                                                                std::vector<CrossPromoCreaterRef> games);

}  // namespace ZelkPlugin
