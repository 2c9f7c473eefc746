#pragma once
// The house ads' data assets (assets/house) and how the ad root takes them.
//
//   assets/house/cross_promotion_games.json   ["dragon_rider", ...]: the promoted games, in showing order
//   assets/house/games/<name>.json            one CrossPromoCreater each (keys as its fields)
//   assets/house/CrossPromotionSequence.json  the run's cross-promotion sequence
//   assets/house/pictures/, videos/           what the games' pictures and video name
//
// The asset files ship with the game but are still checked on reading (a
// game's bundle_Id must be a package name, pictures must be relative names
// without ".."), so a bad edit is reported, not shown.
//
// attachHouseAds is for whoever builds the persistent ad root (the facade,
// the adapter and the format controllers are already on it):
//   - hands the house-ad templates (HouseAdTemplates.hpp; built here unless
//     given) to the format controllers under the root: the banner's house
//     banner, the native banner's house native banner, the full-screen house
//     ad to every full-screen format (whether a format falls back is its own
//     shouldShowLocalAd setting);
//   - keeps the assets and templates on the root (HouseAdAssetsHolder), where
//     the scene builders' add...CrossPromotion functions find the games;
//   - adds the ZelkCrossPromotionManager with the sequence.
// Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ads/house/CrossPromoCreater.hpp"
#include "ads/house/CrossPromotionSquence.hpp"
#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace ZelkPlugin {

struct HouseAdAssets {
  std::vector<CrossPromoCreaterRef> games;               // the promoted games, in showing order
  CustomCrossPromotion::CrossPromotionSquence sequence;  // the run's sequence
};

// Reads assets/house under `assetsDir`; none, with the reason in `why`, only
// when that folder is missing. A game file that is missing or refused leaves
// that game out, a missing or refused list promotes no game, a missing or
// refused sequence leaves the default one: each with a warning on the engine
// log ("House ads: <file>: <reason>; ..."), all of them also in `why`.
std::optional<HouseAdAssets> loadHouseAdAssets(const std::filesystem::path& assetsDir, std::string* why = nullptr);
// One game from its JSON text (keys as CrossPromoCreater's fields; missing
// keys keep their defaults, game_Title stays absent); none with `why` on a
// wrong type, a bundle_Id that is not a package name, or an unsafe picture name.
CrossPromoCreaterRef crossPromoCreaterFromJson(const std::string& text, std::string* why = nullptr);

// Lives on the ad root: the assets and the templates built from them.
class HouseAdAssetsHolder : public engine::Behaviour<HouseAdAssetsHolder> {
 public:
  HouseAdAssets assets;
  engine::Ref<engine::GameObject> fullScreenTemplate;
  engine::Ref<engine::GameObject> bannerTemplate;
  engine::Ref<engine::GameObject> nativeBannerTemplate;
};

struct HouseAdTemplateSet;

// With buildAdRoot:
//   auto templates = buildHouseAdTemplates(engine, assets);
//   config.houseAdTemplates = templates.byFormat();
//   attachHouseAds(*buildAdRoot(engine, config), assets, templates);
void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets);
void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets, const HouseAdTemplateSet& templates);
// The assets attached to this run's ad root (none before attachHouseAds).
const HouseAdAssets* findHouseAdAssets(engine::Engine& engine);

}  // namespace ZelkPlugin
