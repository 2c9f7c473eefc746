/*
 * Loads the house-ad data from disk and wires it onto the ad root. Loading reads the game list,
 * each listed game and then the sequence, collecting problems instead of stopping at the first.
 * Attaching stores the assets and templates in a holder on the root, gives each format controller
 * its template and adds the promotion manager. Lookups search for that holder, so they give null
 * until attaching has run.
 */
#include "ads/house/HouseAdAssets.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "ads/ZelkAd.hpp"
#include "ads/ZelkBannerController.hpp"
#include "ads/ZelkNativeBannerController.hpp"
#include "ads/house/HouseAdTemplates.hpp"
#include "ads/house/ZelkCrossPromotionManager.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "platform/file_io.hpp"
#include "platform/link_opener.hpp"

namespace ZelkPlugin {
namespace {

using Json = nlohmann::json;

constexpr size_t kMaxAssetJsonBytes = 1u << 20;  // a game or the sequence: a few hundred bytes

// On failure `out` keeps its old text, here the previous file's, so callers must not use it after
// a false result.
bool readFile(const std::filesystem::path& file, std::string& out, std::string* why) {
  auto text = platform::readTextFile(file, why, kMaxAssetJsonBytes);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

// The name becomes part of a path, so dots and slashes are refused: "dragon_rider" passes, "../x"
// and "Dragon" do not.
bool safeListEntry(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

std::optional<HouseAdAssets> loadHouseAdAssets(const std::filesystem::path& assetsDir, std::string* why) {
  const std::filesystem::path house = assetsDir / "house";
  // With an error code, a failed folder lookup returns false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(house, ec)) {
    if (why) *why = house.string() + " is not a folder";
    return std::nullopt;
  }
  HouseAdAssets assets;
  // Each bad file costs what it holds and nothing more: the house ads that
  // stand in for unfilled network ads (one pays a rewarded skip) need none of them.
  std::string problems;
  auto problem = [&](const std::string& text) {
    engine::log().warning("House ads: " + text);
    if (!problems.empty()) problems += "; ";
    problems += text;
  };

  std::string source, bad;
  const auto list = house / "cross_promotion_games.json";
  Json names = Json::array();
  if (!readFile(list, source, &bad)) {
    problem(bad + "; no game is promoted");
  } else if (names = Json::parse(source, nullptr, false); !names.is_array()) {
    // Parsing with exceptions off yields a discarded value for broken text, which is not an array
    // either, so both cases arrive here.
    problem(list.string() + " is not a JSON array of game names; no game is promoted");
    // Without this reset the loop would walk an object's values as if they were names.
    names = Json::array();
  }
  for (const auto& n : names) {
    if (!n.is_string() || !safeListEntry(n.get<std::string>())) {
      problem(list.string() + ": a game name is not a plain name of [a-z0-9_]; that entry is left out");
      continue;
    }
    const auto file = house / "games" / (n.get<std::string>() + ".json");
    if (!readFile(file, source, &bad)) {
      problem(bad + "; that game is left out");
      continue;
    }
    CrossPromoCreaterRef game = crossPromoCreaterFromJson(source, &bad);
    if (!game) {
      problem(file.string() + ": " + bad + "; that game is left out");
      continue;
    }
    assets.games.push_back(std::move(game));
  }

  const auto sequenceFile = house / "CrossPromotionSequence.json";
  if (!readFile(sequenceFile, source, &bad)) {
    problem(bad + "; the sequence is ignored");
  } else if (auto sequence = CustomCrossPromotion::CrossPromotionSquence::fromJson(source, &bad)) {
    assets.sequence = std::move(*sequence);
  } else {
    problem(sequenceFile.string() + ": " + bad + "; the sequence is ignored");
  }
  // Written on success too, and empty when nothing went wrong, so callers must test the returned
  // optional, not this text.
  if (why) *why = problems;
  return assets;
}

void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets) {
  attachHouseAds(adRoot, assets, buildHouseAdTemplates(adRoot.engine(), assets));
}

void attachHouseAds(engine::GameObject& adRoot, const HouseAdAssets& assets, const HouseAdTemplateSet& templates) {
  // Reusing the holder lets a second call replace the assets and templates rather than add a
  // second holder.
  HouseAdAssetsHolder* holder = adRoot.getComponent<HouseAdAssetsHolder>();
  if (!holder) holder = adRoot.addComponent<HouseAdAssetsHolder>();
  holder->assets = assets;
  holder->fullScreenTemplate = templates.fullScreen;
  holder->bannerTemplate = templates.banner;
  holder->nativeBannerTemplate = templates.nativeBanner;

  // Whatever is neither of the two banner controllers gets the full-screen template, so a new
  // small format needs its own branch.
  for (ZelkAd* format : adRoot.getComponentsInChildren<ZelkAd>(true)) {
    if (dynamic_cast<ZelkBannerController*>(format)) {
      format->setLocalAdUI(templates.banner);
    } else if (dynamic_cast<ZelkNativeBannerController*>(format)) {
      format->setLocalAdUI(templates.nativeBanner);
    } else {
      format->setLocalAdUI(templates.fullScreen);
    }
  }

  // An existing manager is left as it is, so a repeated call does not hand it the new sequence.
  if (!adRoot.getComponent<CustomCrossPromotion::ZelkCrossPromotionManager>())
    adRoot.addComponentWith<CustomCrossPromotion::ZelkCrossPromotionManager>(
        [&](CustomCrossPromotion::ZelkCrossPromotionManager& m) { m.fetchcrossPromotionSequnece = assets.sequence; });
}

const HouseAdAssets* findHouseAdAssets(engine::Engine& e) {
  const HouseAdAssetsHolder* holder = e.findObjectOfType<HouseAdAssetsHolder>();
  // Points into the holder, so it must not outlive it, and a later attach changes the data behind
  // it.
  return holder ? &holder->assets : nullptr;
}

}  // namespace ZelkPlugin
