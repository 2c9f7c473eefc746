#pragma once
// The analytics dispatchers' target and send mode, and the game-event
// enumerations. Every value is a 32-bit integer; a game-event value is sent
// as its name, spelled exactly as declared (analyticsName()).
#include <cstdint>
#include <string_view>

// Where a dispatcher's events go.
enum class AnalyticsType : int32_t {
  ENGINE = 0,           // the engine's analytics service only
  FIREBASE = 1,         // Firebase Analytics only
  FACEBOOK = 2,         // nothing: no sending is attached to this value
  FIREBASE_ENGINE = 3,  // Firebase first, then the engine's service
  NONE = 4,             // nothing
};

// How a Firebase event leaves once its posted action ran.
enum class AnalyticsSendOperation : int32_t {
  COROTINE = 0,  // a routine waits 0.1 s of real time, then logs it
  DIRECT = 1,    // logged without that wait
};

enum class LevelStates : int32_t { LEVEL_START = 0, LEVEL_END = 1, PAUSE_LEFT = 2, LEVEL_WIN = 3, LEVEL_FAILED = 4 };
enum class RewardAdStates : int32_t { SUMMARY_REWARD = 0, GIFT_CLAIM = 1, SKIP_LEVEL = 2, OFFER_ALL_WEAPONS = 3 };
enum class OfferStates : int32_t { ALL_WEAPONS = 0 };
enum class OfferMenuStates : int32_t { OPEN = 0, CLOSE = 1, GET_OFFER = 2 };

// The value's name ("LEVEL_START", "SKIP_LEVEL", ...); "" for a value outside the enumeration.
std::string_view analyticsName(AnalyticsType v);
std::string_view analyticsName(AnalyticsSendOperation v);
std::string_view analyticsName(LevelStates v);
std::string_view analyticsName(RewardAdStates v);
std::string_view analyticsName(OfferStates v);
std::string_view analyticsName(OfferMenuStates v);
