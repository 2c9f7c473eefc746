/*
 * Turns enumeration values into the exact strings that are sent: each analyticsName overload hands
 * its own table to nameIn, which uses the value's integer as the index. The order of the strings
 * must therefore follow the numbers declared in the header.
 */
#include "analytics/AnalyticsTypes.hpp"

#include <array>

namespace {

// Index = enumeration value; values outside the table have no name.
template <size_t N, class E>
std::string_view nameIn(const std::array<std::string_view, N>& names, E v) {
  // A value outside the table, such as 7 cast to LevelStates, gives an empty view instead of a
  // read past the end.
  auto i = static_cast<int32_t>(v);
  return i >= 0 && static_cast<size_t>(i) < N ? names[static_cast<size_t>(i)] : std::string_view{};
}

constexpr std::array<std::string_view, 5> kAnalyticsType = {"ENGINE", "FIREBASE", "FACEBOOK", "FIREBASE_ENGINE",
                                                            "NONE"};
constexpr std::array<std::string_view, 2> kSendOperation = {"COROTINE", "DIRECT"};
// A string left out here would still compile: the later names would move down one place and the
// last value would get an empty name.
constexpr std::array<std::string_view, 5> kLevelStates = {"LEVEL_START", "LEVEL_END", "PAUSE_LEFT", "LEVEL_WIN",
                                                          "LEVEL_FAILED"};
constexpr std::array<std::string_view, 4> kRewardAdStates = {"SUMMARY_REWARD", "GIFT_CLAIM", "SKIP_LEVEL",
                                                             "OFFER_ALL_WEAPONS"};
constexpr std::array<std::string_view, 1> kOfferStates = {"ALL_WEAPONS"};
constexpr std::array<std::string_view, 3> kOfferMenuStates = {"OPEN", "CLOSE", "GET_OFFER"};

}  // namespace

std::string_view analyticsName(AnalyticsType v) { return nameIn(kAnalyticsType, v); }
std::string_view analyticsName(AnalyticsSendOperation v) { return nameIn(kSendOperation, v); }
std::string_view analyticsName(LevelStates v) { return nameIn(kLevelStates, v); }
std::string_view analyticsName(RewardAdStates v) { return nameIn(kRewardAdStates, v); }
std::string_view analyticsName(OfferStates v) { return nameIn(kOfferStates, v); }
std::string_view analyticsName(OfferMenuStates v) { return nameIn(kOfferMenuStates, v); }
