#include "ads/AdConfig.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/log.hpp"
#include "platform/file_io.hpp"

namespace ZelkPlugin {

namespace {

using nlohmann::json;

// A type of its own, so that orDefault catches what the readers here throw and nothing else. A
// json::exception would pass through it up to parseAdConfig and cost the whole file its values.
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* typeName(const json& v) { return v.type_name(); }

bool readBool(const json& v, const std::string& key) {
  // Tested before get, which would throw a json::exception on another type. Nothing is converted:
  // 1 and "true" are both refused.
  if (!v.is_boolean()) throw ConfigError("\"" + key + "\" must be true or false, not " + typeName(v));
  return v.get<bool>();
}

float readSeconds(const json& v, const std::string& key, std::string_view source) {
  if (!v.is_number()) throw ConfigError("\"" + key + "\" must be a number of seconds, not " + typeName(v));
  // Clamped while still a double: 1e39 has no float, and a delay ends up in
  // countdown arithmetic where infinity would be an undefined cast.
  const double seconds = v.get<double>();
  // For example, -5 becomes 0 and 7200 becomes 3600, while 2.5 stays as it is and logs nothing.
  const double clamped = std::clamp(seconds, 0.0, static_cast<double>(kMaxDelaySeconds));
  // An exact comparison works because clamp returns a value in range unchanged. Inside this branch
  // clamped is one of the two limits, so the cast to int drops nothing from the message.
  if (clamped != seconds)
    engine::log().warning(std::string(source) + ": \"" + key + "\" is " + v.dump() + "; taken as " +
                          std::to_string(static_cast<int>(clamped)) + " (0 to " +
                          std::to_string(static_cast<int>(kMaxDelaySeconds)) + " seconds)");
  return static_cast<float>(clamped);
}

// One value that cannot be read keeps its default, said once with its key;
// the other values of the file are still read.
template <class F>
void orDefault(std::string_view source, F&& read) {
  try {
    read();
  } catch (const ConfigError& e) {
    engine::log().error(std::string(source) + ": " + e.what() +
                        "; that value keeps its default. Fix the file and restart.");
  }
}

std::string readText(const json& v, const std::string& key) {
  // Only the type is checked; an empty text is accepted.
  if (!v.is_string()) throw ConfigError("\"" + key + "\" must be a text, not " + typeName(v));
  return v.get<std::string>();
}

// N is deduced from the table, so a table can grow without a count to update. The match is exact,
// case included.
template <class E, size_t N>
E readName(const json& v, const std::string& key, const std::pair<const char*, E> (&names)[N]) {
  const std::string text = readText(v, key);
  std::string known;
  for (const auto& [name, value] : names) {
    if (text == name) return value;
    // Collects the names passed so far; the list is complete only when no name matched, which is
    // the one case that uses it. "SHOW" looked up in kDispose ends with "use one of DESTROYBANNER,
    // HIDEBANNER".
    known += known.empty() ? name : std::string(", ") + name;
  }
  throw ConfigError("\"" + key + "\" is \"" + text + "\"; use one of " + known);
}

using P = platform::ads::AdPosition;
constexpr std::pair<const char*, P> kPositions[] = {
    {"Top", P::Top},           {"Bottom", P::Bottom},         {"TopLeft", P::TopLeft},
    {"TopRight", P::TopRight}, {"BottomLeft", P::BottomLeft}, {"BottomRight", P::BottomRight},
    {"Center", P::Center}};
constexpr std::pair<const char*, BannerDisposeType> kDispose[] = {{"DESTROYBANNER", BannerDisposeType::DESTROYBANNER},
                                                                  {"HIDEBANNER", BannerDisposeType::HIDEBANNER}};
using AT = ZelkAnalyticsManager::AnalyticsType;
constexpr std::pair<const char*, AT> kTargets[] = {{"ENGINE", AT::ENGINE},
                                                   {"FIREBASE", AT::FIREBASE},
                                                   {"FACEBOOK", AT::FACEBOOK},
                                                   {"FIREBASE_ENGINE", AT::FIREBASE_ENGINE},
                                                   {"NONE", AT::NONE}};
using SO = ZelkAnalyticsManager::AnalyticsSendOperation;
constexpr std::pair<const char*, SO> kSendOperations[] = {{"COROTINE", SO::COROTINE}, {"DIRECT", SO::DIRECT}};
constexpr std::pair<const char*, ZelkAdType> kFormats[] = {{"STATIC", ZelkAdType::STATIC},
                                                           {"INTERSITIAL", ZelkAdType::INTERSITIAL},
                                                           {"REWARDED", ZelkAdType::REWARDED},
                                                           {"REWARDED_INTERSITIAL", ZelkAdType::REWARDED_INTERSITIAL},
                                                           {"OPEN", ZelkAdType::OPEN},
                                                           {"BANNER", ZelkAdType::BANNER},
                                                           {"NATIVE_BANNER", ZelkAdType::NATIVE_BANNER}};

void readIds(const json& ids, AdConfig& c, std::string_view source) {
  if (!ids.is_object()) throw ConfigError(std::string("\"ids\" must be an object, not ") + typeName(ids));
  // Pointers to members let one loop fill every id. A new id needs a field in AdConfig and a row
  // here, or its key is reported as unknown.
  const std::pair<const char*, std::string AdConfig::*> fields[] = {
      {"ANDROID_AppID", &AdConfig::ANDROID_AppID},
      {"ANDROID_Banner", &AdConfig::ANDROID_Banner},
      {"ANDROID_NativeBanner", &AdConfig::ANDROID_NativeBanner},
      {"ANDROID_Static", &AdConfig::ANDROID_Static},
      {"ANDROID_Interstitial", &AdConfig::ANDROID_Interstitial},
      {"ANDROID_Rewarded", &AdConfig::ANDROID_Rewarded},
      {"ANDROID_Rewarded_Interstitial", &AdConfig::ANDROID_Rewarded_Interstitial},
      {"ANDROID_OPEN_ADS", &AdConfig::ANDROID_OPEN_ADS},
      {"IOS_AppID", &AdConfig::IOS_AppID},
      {"IOS_Banner", &AdConfig::IOS_Banner},
      {"IOS_NativeBanner", &AdConfig::IOS_NativeBanner},
      {"IOS_Static", &AdConfig::IOS_Static},
      {"IOS_Interstitial", &AdConfig::IOS_Interstitial},
      {"IOS_Rewarded", &AdConfig::IOS_Rewarded},
      {"IOS_Rewarded_Interstitial", &AdConfig::IOS_Rewarded_Interstitial},
      {"IOS_OPEN_ADS", &AdConfig::IOS_OPEN_ADS},
  };
  for (const auto& item : ids.items()) {
    const std::string& key = item.key();
    const json& value = item.value();
    bool known = false;
    for (const auto& entry : fields) {
      if (key != entry.first) continue;
      orDefault(source, [&] { c.*entry.second = readText(value, "ids." + key); });
      // Set even when the value was refused, so a known id of the wrong type is not also reported
      // as unknown.
      known = true;
    }
    if (!known) engine::log().warning(std::string(source) + ": unknown ad id \"" + key + "\" ignored");
  }
}

void readHouseAds(const json& house, AdConfig& c, std::string_view source) {
  if (!house.is_object()) throw ConfigError(std::string("\"houseAds\" must be an object, not ") + typeName(house));
  for (const auto& item : house.items()) {
    const std::string& format = item.key();
    const json& entry = item.value();
    orDefault(source, [&] {
      const std::string where = "houseAds." + format;
      const ZelkAdType type = readName(json(format), where, kFormats);
      if (!entry.is_object()) throw ConfigError("\"" + where + "\" must be an object, not " + typeName(entry));
      AdHouseAdSwitch sw;
      for (const auto& field : entry.items()) {
        const std::string& key = field.key();
        const json& value = field.value();
        const std::string name = where + "." + key;
        if (key == "shouldShowLocalAd")
          orDefault(source, [&] { sw.shouldShowLocalAd = readBool(value, name); });
        else if (key == "delayForCloseButton")
          orDefault(source, [&] { sw.delayForCloseButton = readSeconds(value, name, source); });
        else
          engine::log().warning(std::string(source) + ": unknown key \"" + name + "\" ignored");
      }
      c.houseAds[type] = sw;
    });
  }
}

void readFrequencyCaps(const json& caps, AdConfig& c, std::string_view source) {
  if (!caps.is_object()) throw ConfigError(std::string("\"frequencyCaps\" must be an object, not ") + typeName(caps));
  for (const auto& item : caps.items()) {
    const std::string& format = item.key();
    const json& entry = item.value();
    orDefault(source, [&] {
      const std::string where = "frequencyCaps." + format;
      const ZelkAdType type = readName(json(format), where, kFormats);
      if (!entry.is_object()) throw ConfigError("\"" + where + "\" must be an object, not " + typeName(entry));
      AdFrequencyCap cap;
      for (const auto& field : entry.items()) {
        const std::string name = where + "." + field.key();
        int* target = field.key() == "perSession" ? &cap.perSession : field.key() == "perHour" ? &cap.perHour : nullptr;
        if (!target) {
          engine::log().warning(std::string(source) + ": unknown key \"" + name + "\" ignored");
          continue;
        }
        orDefault(source, [&] {
          if (!field.value().is_number_integer() || field.value().get<long long>() < 0 ||
              field.value().get<long long>() > 1000000)
            throw ConfigError("\"" + name + "\" must be a whole number from 0 to 1000000, not " + field.value().dump());
          *target = field.value().get<int>();
        });
      }
      c.frequencyCaps[type] = cap;
    });
  }
}

AdConfig read(const json& root, std::string_view source) {
  if (!root.is_object()) throw ConfigError(std::string("the file must hold one object, not ") + typeName(root));
  AdConfig c;
  for (const auto& item : root.items()) {
    const std::string& key = item.key();
    const json& value = item.value();
    orDefault(source, [&] {
      if (key == "ids")
        readIds(value, c, source);
      else if (key == "shouldShowBannerOnInitilize")
        c.shouldShowBannerOnInitilize = readBool(value, key);
      else if (key == "shouldSendOnPaidAnalytics")
        c.shouldSendOnPaidAnalytics = readBool(value, key);
      else if (key == "bannerPosition")
        c.bannerPosition = readName(value, key, kPositions);
      else if (key == "nativeBannerPosition")
        c.nativeBannerPosition = readName(value, key, kPositions);
      else if (key == "bannerDispose")
        c.bannerDispose = readName(value, key, kDispose);
      else if (key == "nativeBannerDispose")
        c.nativeBannerDispose = readName(value, key, kDispose);
      else if (key == "canShowAdOnApplicationPause")
        c.canShowAdOnApplicationPause = readBool(value, key);
      else if (key == "analyticsTarget")
        c.analyticsTarget = readName(value, key, kTargets);
      else if (key == "analyticsSendOperation")
        c.analyticsSendOperation = readName(value, key, kSendOperations);
      else if (key == "houseAds")
        readHouseAds(value, c, source);
      else if (key == "frequencyCaps")
        readFrequencyCaps(value, c, source);
      else if (key.rfind("//", 0) == 0)
        return;  // comments
      else
        engine::log().warning(std::string(source) + ": unknown key \"" + key + "\" ignored");
    });
  }
  return c;
}

}  // namespace

AdConfig parseAdConfig(std::string_view text, std::string_view source) {
  try {
    // json::parse as called here refuses comments and an empty text, which is why notes in the
    // file have to be keys starting with "//".
    return read(json::parse(text), source);
  } catch (const json::exception& e) {
    engine::log().error(std::string(source) + ": not valid JSON (" + e.what() +
                        "); the ad settings use their defaults. Fix the file and restart.");
  } catch (const ConfigError& e) {  // the top level: nothing in it can be read
    engine::log().error(std::string(source) + ": " + e.what() +
                        "; the ad settings use their defaults. Fix the file and restart.");
  }
  // Reached only after a catch. The config that read was filling is gone by then, so no half-read
  // settings get out.
  return AdConfig{};
}

AdConfig loadAdConfig(const std::filesystem::path& file) {
  std::string why;
  const auto text = platform::readTextFile(file, &why, 1u << 20);
  if (!text) {
    engine::log().error(file.string() + ": cannot be read (" + why + "); the ad settings use their defaults");
    return AdConfig{};
  }
  // The path goes along as the source, so each later message names the file.
  return parseAdConfig(*text, file.string());
}

// Only joins the path; whether the file exists shows when loadAdConfig reads it.
std::filesystem::path defaultAdConfigPath(const std::filesystem::path& assetsDir) {
  return assetsDir / "ads" / "ad_config.json";
}

}  // namespace ZelkPlugin
