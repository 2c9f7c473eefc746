/*
 * Holds the data that steers the shared full-screen flow, one constant row per format. Entries are
 * positional, so they must follow the field order of FullScreenFormat: two neighbouring strings or
 * flags swapped would still compile and only change logs or behaviour. Including the header
 * matters too, because its extern declarations give these const objects external linkage, which a
 * const at namespace scope otherwise lacks.
 */
#include "ads/FullScreenFormat.hpp"

#include "ads/network/GoogleAdMobController.hpp"

namespace ZelkPlugin {

using G = GoogleAdMobController;

// With retriesItself false, the retry is armed by the destroy callback, after the failure was
// counted. The fifth failure therefore gets no automatic retry, since requestAdWithDelay refuses a
// count above 4.
const FullScreenFormat kStaticFormat{
    ZelkAdType::STATIC,
    &G::RequestAndLoadStaticAd, &G::ShowStaticAd, &G::DestroyStaticAd, &G::isStaticAdReady,
    "STATIC AD ALREADY LOADED ",
    "REQUESTING STATIC AD CANCELED AD ALREADY IN PROCESS ",
    "REQUESTING STATIC AD ", false,
    "STATIC AD SHOW CALL",
    "STATIC AD WAS NOT READY ON SHOW CALL REQUESTING STATIC", false, FullScreenFallback::HouseAd,
    "STATIC AD DESTROY CALL ",
    "STATIC AD LOADED ",
    "STATIC AD FAILED TO LOAD ", false,
    "STATIC AD OPENED ", "STATIC", false,
    "STATIC AD CLOSED ", CloseDuty::PayWhenRewardedIsCurrent, "REWARDED  CLAIMED BY STATIC",
    "STATIC AD FAILED TO SHOW ",
    "STATIC AD DESTROY CALL BACK ",
    nullptr, nullptr,
};

// The close pays only while the facade's current format is REWARDED, so an interstitial the game
// asked for directly hands out nothing.
const FullScreenFormat kIntersitialFormat{
    ZelkAdType::INTERSITIAL,
    &G::RequestAndLoadInterstitialAd, &G::ShowInterstitialAd, &G::DestroyInterstitialAd, &G::isIntersitialAdReady,
    "INTERSITIAL AD ALREADY LOADED ",
    "REQUESTING INTERSITIAL AD CANCELED AD ALREADY IN PROCESS ",
    "REQUESTING INTERSITIAL AD ", false,
    "INTERSITIAL AD SHOW CALL",
    "INTERSITIAL AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL", true, FullScreenFallback::Static,
    "INTERSITIAL AD DESTROY CALL ",
    "INTERSITIAL AD LOADED ",
    "INTERSITIAL AD FAILED TO LOAD ", false,
    "INTERSITIAL AD OPENED ", "Interstitial", true,
    "INTERSITIAL AD CLOSED ", CloseDuty::PayWhenRewardedIsCurrent, "REWARDED  CLAIMED BY INTERSITIAL",
    "INTERSITIAL AD FAILED TO SHOW ",
    "INTERSITIAL AD DESTROY CALL BACK ",
    nullptr, nullptr,
};

// With retriesItself true, the retry is armed before the failure is counted: at the fifth failure
// the count still reads 4, so one more request goes out and meets the limit check.
const FullScreenFormat kRewardFormat{
    ZelkAdType::REWARDED,
    &G::RequestAndLoadRewardedAd, &G::ShowRewardedAd, &G::desroyRewardAd, &G::isRewardedAdReady,
    "REWARDED AD ALREADY LOADED ",
    "REQUESTING REWARDED AD CANCELED AD ALREADY IN PROCESS ",
    "REQUESTING REWARDED AD ", true,
    "REWARDED AD SHOW CALL",
    "REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING REWARDED INTERSITIAL", true,
    FullScreenFallback::RewardedInterstitial,
    "REWARD AD DESTROY CALL ",
    "REWARDED AD LOADED ",
    "REWARDED AD FAILED TO LOAD ", true,
    "REWARDED AD OPENED ", nullptr, true,
    "REWARDED AD CLOSED ", CloseDuty::CancelUnlessPaid, "REWARDED  CANCEL",
    "REWARDED AD FAILED TO SHOW ",
    "REWARDED AD DESTROY CALL BACK ",
    "REWARDED", "REWARDED  CLAIMED",
};

// Its request is logged after the limit check, so a request refused offline leaves only the cancel
// message and the load failure in the log.
const FullScreenFormat kRewardIntersitialFormat{
    ZelkAdType::REWARDED_INTERSITIAL,
    &G::RequestAndLoadRewardedInterstitialAd, &G::ShowRewardedInterstitialAd, &G::desroyRewardIntersitialAd,
    &G::isRewardedIntersitialAdReady,
    "INTERSITIAL REWARDED AD ALREADY LOADED ",
    "REQUESTING INTERSITIAL REWARDED AD CANCELED AD ALREADY IN PROCESS ",
    "REQUESTING INTERSITIAL REWARDED AD ", false,
    "INTERSITIAL REWARDED AD SHOW CALL",
    "INTERSITIAL REWARDED AD WAS NOT READY ON SHOW CALL REQUESTING INTERSITIAL", true,
    FullScreenFallback::Interstitial,
    "INTERSITIAL REWARDED AD DESTROY CALL ",
    "INTERSITIAL REWARDED AD LOADED ",
    "INTERSITIAL REWARDED AD FAILED TO LOAD ", true,
    "INTERSITIAL REWARDED AD OPENED ", nullptr, true,
    "INTERSITIAL REWARDED AD CLOSED ", CloseDuty::CancelUnlessPaid, "INTERSITIAL REWARDED  CANCEL",
    "INTERSITIAL REWARDED AD FAILED TO SHOW ",
    "INTERSITIAL REWARDED AD DESTROY CALL BACK ",
    "REWARDED_Interstitial", "INTERSITIAL REWARDED  CLAIMED",
};

}  // namespace ZelkPlugin
