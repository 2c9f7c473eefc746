#pragma once
// Plain values of the ad network: formats, sizes, positions, requests, the
// global request configuration, errors, paid values, rewards, response and
// initialisation information. No behaviour beyond names and comparisons.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::ads {

using AdId = std::uint64_t;  // unique per Network, 1 for the first ad object; 0 = none

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr int kAdFormatCount = 5;
const char* adFormatName(AdFormat format);  // "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open"

// Where a banner sits on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* adPositionName(AdPosition position);  // "Top", "Bottom", ... "Center"

// Banner size in density-independent pixels.
struct AdSize {
  int width = 320;
  int height = 50;
  static constexpr AdSize banner() { return {320, 50}; }            // the standard banner
  static constexpr AdSize mediumRectangle() { return {300, 250}; }  // the medium rectangle
  bool operator==(const AdSize&) const = default;
};

enum class Orientation { Portrait, Landscape };  // of an app-open ad
enum class AppState { Background = 0, Foreground = 1 };
const char* appStateName(AppState state);  // "Background", "Foreground"

// One ad request. Every load takes one; the network keeps a copy.
struct AdRequest {
  std::vector<std::string> keywords;
  AdRequest& addKeyword(std::string keyword) {
    keywords.push_back(std::move(keyword));
    return *this;
  }
  bool operator==(const AdRequest&) const = default;
};

// The child-directed-treatment tag as the network numbers it.
enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };

// Installed globally on the Network; applies to every later request.
struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
  std::vector<std::string> testDeviceIds;  // in the order given
  bool operator==(const RequestConfiguration&) const = default;
};

// Error codes the stand-in uses (the real network's numbering for the first four).
namespace AdErrorCode {
inline constexpr int Internal = 0;
inline constexpr int InvalidRequest = 1;
inline constexpr int NetworkError = 2;
inline constexpr int NoFill = 3;
inline constexpr int AdReused = 4;    // a callback-loaded ad shown a second time
inline constexpr int ShowFailed = 5;  // the ad could not be put on screen
}  // namespace AdErrorCode

struct AdError {
  int code = AdErrorCode::Internal;
  std::string message;
  bool operator==(const AdError&) const = default;
};

// How precise a paid value is; names as the network spells them.
enum class PrecisionType { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
const char* precisionTypeName(PrecisionType precision);  // "Unknown", "Estimated", "PublisherProvided", "Precise"

// What one paid impression earned.
struct AdValue {
  std::int64_t valueMicros = 0;  // millionths of one currency unit
  std::string currencyCode;      // ISO 4217, e.g. "USD"
  PrecisionType precision = PrecisionType::Unknown;
  bool operator==(const AdValue&) const = default;
};

// Which network answered a load (the mediation adapter's class name).
struct ResponseInfo {
  std::string responseId;
  std::string mediationAdapterClassName;
  bool operator==(const ResponseInfo&) const = default;
};

// What a rewarded ad grants.
struct Reward {
  std::string type;
  double amount = 0;
  bool operator==(const Reward&) const = default;
};

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMs = 0;  // time the adapter took to start
  bool operator==(const AdapterStatus&) const = default;
};

// Passed to the initialisation callback: mediation adapter name -> status.
struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapterStatuses;
  bool operator==(const InitializationStatus&) const = default;
};

}  // namespace platform::ads
