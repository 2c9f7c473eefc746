#include "ads/house/HouseAdAssets.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ads/ZelkAd.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotionManager.hpp"
#include "engine/engine.hpp"
#include "platform/link_opener.hpp"

namespace ZelkPlugin {
namespace {

using Json = nlohmann::json;

struct Bad {
  std::string reason;
};

bool readFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// A picture or clip named by an asset: relative, inside assets/, no "..".
bool safeAssetName(const std::string& name) {
  if (name.empty()) return true;  // missing
  const std::filesystem::path p(name);
  if (p.is_absolute() || name.find('\\') != std::string::npos) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

void text(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_string()) throw Bad{std::string(key) + " is not a string"};
  out = it->get<std::string>();
}

void number(const Json& j, const char* key, float& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_number()) throw Bad{std::string(key) + " is not a number"};
  out = it->get<float>();
}

void flag(const Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if (!it->is_boolean()) throw Bad{std::string(key) + " is not true or false"};
  out = it->get<bool>();
}

void picture(const Json& j, const char* key, std::string& out) {
  text(j, key, out);
  if (!safeAssetName(out)) throw Bad{std::string(key) + " is not a relative file name inside the assets"};
}

bool safeListEntry(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

CrossPromoCreaterRef crossPromoCreaterFromJson(const std::string& source, std::string* why) {
  try {
    const Json j = Json::parse(source);
    if (!j.is_object()) throw Bad{"the top level is not an object"};
    auto game = std::make_shared<CrossPromoCreater>();
    text(j, "game_id", game->game_id);
    if (auto it = j.find("game_Title"); it != j.end() && !it->is_null()) {
      if (!it->is_string()) throw Bad{"game_Title is not a string"};
      game->game_Title = it->get<std::string>();
    }
    text(j, "game_Discription", game->game_Discription);
    text(j, "bundle_Id", game->bundle_Id);
    if (!platform::isValidPackageName(game->bundle_Id)) throw Bad{"bundle_Id is not a package name"};
    text(j, "ios_GameID", game->ios_GameID);
    number(j, "ratings_Android", game->ratings_Android);
    number(j, "ratings_IOS", game->ratings_IOS);
    flag(j, "isRewarded", game->isRewarded);
    picture(j, "sprite_Icon", game->sprite_Icon);
    picture(j, "sprite_Icon_IOS", game->sprite_Icon_IOS);
    picture(j, "sprite_BG", game->sprite_BG);
    picture(j, "sprite_Promo", game->sprite_Promo);
    picture(j, "sprite_button", game->sprite_button);
    picture(j, "adVideo", game->adVideo);
    return game;
  } catch (const Bad& b) {
    if (why) *why = b.reason;
  } catch (const Json::exception& e) {
    if (why) *why = std::string("not valid JSON (") + e.what() + ")";
  }
  return nullptr;
}

std::optional<HouseAdAssets> loadHouseAdAssets(const std::filesystem::path& assetsDir, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<HouseAdAssets> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const std::filesystem::path house = assetsDir / "house";
  HouseAdAssets assets;

  std::string source;
  const auto list = house / "cross_promotion_games.json";
  if (!readFile(list, source)) return fail("cannot read " + list.string());
  const Json names = Json::parse(source, nullptr, false);
  if (!names.is_array()) return fail(list.string() + " is not a JSON array of game names");
  for (const auto& n : names) {
    if (!n.is_string() || !safeListEntry(n.get<std::string>()))
      return fail(list.string() + ": a game name is not a plain name of [a-z0-9_]");
    const auto file = house / "games" / (n.get<std::string>() + ".json");
    if (!readFile(file, source)) return fail("cannot read " + file.string());
    std::string bad;
    CrossPromoCreaterRef game = crossPromoCreaterFromJson(source, &bad);
    if (!game) return fail(file.string() + ": " + bad);
    assets.games.push_back(std::move(game));
  }

  const auto sequenceFile = house / "CrossPromotionSequence.json";
  if (!readFile(sequenceFile, source)) return fail("cannot read " + sequenceFile.string());
  std::string bad;
  auto sequence = CustomCrossPromotion::CrossPromotionSquence::fromJson(source, &bad);
  if (!sequence) return fail(sequenceFile.string() + ": " + bad);
  assets.sequence = std::move(*sequence);
  return assets;
}

void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets) {
  attachHouseAds(adRoot, assets, buildHouseAdTemplates(adRoot.engine(), assets));
}

void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets, const HouseAdTemplateSet& templates) {
  HouseAdAssetsHolder* holder = adRoot.getComponent<HouseAdAssetsHolder>();
  if (!holder) holder = adRoot.addComponent<HouseAdAssetsHolder>();
  holder->assets = assets;
  holder->fullScreenTemplate = templates.fullScreen;
  holder->bannerTemplate = templates.banner;
  holder->nativeBannerTemplate = templates.nativeBanner;

  for (ZelkAd* format : adRoot.getComponentsInChildren<ZelkAd>(true)) {
    if (dynamic_cast<ZelkBannerController*>(format)) {
      format->setLocalAdUI(templates.banner);
    } else if (dynamic_cast<ZelkNativeBannerController*>(format)) {
      format->setLocalAdUI(templates.nativeBanner);
    } else {
      format->setLocalAdUI(templates.fullScreen);
    }
  }

  if (!adRoot.getComponent<CustomCrossPromotion::ZelkCrossPromotionManager>())
    adRoot.addComponentWith<CustomCrossPromotion::ZelkCrossPromotionManager>(
        [&](CustomCrossPromotion::ZelkCrossPromotionManager& m) { m.fetchcrossPromotionSequnece = assets.sequence; });
}

const HouseAdAssets* findHouseAdAssets(engine::Engine& e) {
  const HouseAdAssetsHolder* holder = e.findObjectOfType<HouseAdAssetsHolder>();
  return holder ? &holder->assets : nullptr;
}

}  // namespace ZelkPlugin
