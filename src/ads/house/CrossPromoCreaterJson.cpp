// One promoted game from its JSON text: checked field by field, never
// thrown on (HouseAdAssets.hpp). Kept apart from the asset loading so that
// it can be fuzzed without an engine.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "ads/house/HouseAdAssets.hpp"
#include "platform/link_opener.hpp"

namespace ZelkPlugin {
namespace {

using Json = nlohmann::json;

struct Bad {
  std::string reason;
};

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
  // Clamped while still a double: a value past the float range has no float to become.
  const double limit = std::numeric_limits<float>::max();
  out = static_cast<float>(std::clamp(it->get<double>(), -limit, limit));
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

}  // namespace ZelkPlugin
