/*
 * Turns the ad enums into fixed text. The results are string literals, so they stay valid for the
 * whole run and callers must not free them.
 */
#include "platform/adnet/types.hpp"

namespace platform::ads {

const char* adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::RewardedInterstitial:
      return "rewarded_interstitial";
    case AdFormat::AppOpen:
      return "app_open";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. Without a
  // default case, compilers can warn when a new format is not handled.
  return "unknown";
}

const char* adPositionName(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "Top";
    case AdPosition::Bottom:
      return "Bottom";
    case AdPosition::TopLeft:
      return "TopLeft";
    case AdPosition::TopRight:
      return "TopRight";
    case AdPosition::BottomLeft:
      return "BottomLeft";
    case AdPosition::BottomRight:
      return "BottomRight";
    case AdPosition::Center:
      return "Center";
  }
  return "unknown";
}

// Whatever is not Foreground reads as Background.
const char* appStateName(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

const char* precisionTypeName(PrecisionType precision) {
  switch (precision) {
    case PrecisionType::Unknown:
      return "Unknown";
    case PrecisionType::Estimated:
      return "Estimated";
    case PrecisionType::PublisherProvided:
      return "PublisherProvided";
    case PrecisionType::Precise:
      return "Precise";
  }
  // An out-of-range value gives the same text as PrecisionType::Unknown, so the two cannot be told
  // apart.
  return "Unknown";
}

}  // namespace platform::ads
