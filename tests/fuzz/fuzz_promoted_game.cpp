// A promoted game's file: accepted only with a package name as bundle id and
// relative picture names without "..", else refused with a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/house/HouseAdAssets.hpp"
#include "platform/link_opener.hpp"

namespace {
// No way out of the assets folder: not absolute, no ".." component.
bool safe(const std::string& name) {
  const std::filesystem::path p(name);
  if (p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto game = ZelkPlugin::crossPromoCreaterFromJson(text, &why);
  if (!game) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!platform::isValidPackageName(game->bundle_Id)) std::abort();
  if (!platform::LinkOpener::resolve("market://details?id=" + game->bundle_Id)) std::abort();
  for (const std::string* p : {&game->sprite_Icon, &game->sprite_Icon_IOS, &game->sprite_BG, &game->sprite_Promo,
                               &game->sprite_button, &game->adVideo})
    if (!safe(*p)) std::abort();
  if (!std::isfinite(game->ratings_Android) || !std::isfinite(game->ratings_IOS)) std::abort();
  return 0;
}
