#pragma once
// The game's analytics dispatcher: turns game events into analytics events
// and sends them to Firebase (platform::services().analytics), to the
// engine's analytics service (.engineAnalytics), to both or to neither, as
// `targetPlatform` says.
//
// Every send is posted to the main-thread executor and returns at once; the
// event leaves when the posted action runs (the next frame's executor step):
//   three-part send   1 pass; Firebase DIRECT at once, COROTINE 0.1 s of real
//                     time later (a routine on this component, so it also
//                     leaves while the time scale is 0)
//   name-only send    the engine's event in pass 1; the Firebase event
//                     passes the executor twice (COROTINE, then 0.1 s real)
//                     or three times (DIRECT) before it leaves
// A service that throws never reaches the caller: each send is caught on its
// own and the message written to the engine log, so under FIREBASE_ENGINE a
// Firebase failure still lets the engine's service receive the event.
//
// When created it survives scene loads and becomes `instance`; the family
// operations do nothing while no dispatcher exists. Main thread only.
#include <string>
#include <string_view>

#include "analytics/AnalyticsTypes.hpp"
#include "engine/component.hpp"
#include "engine/engine_slots.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"

class SkyreachAnalyticsManager : public engine::Behaviour<SkyreachAnalyticsManager> {
 public:
  AnalyticsType targetPlatform = AnalyticsType::ENGINE;                            // where events go
  AnalyticsSendOperation analyticsSendOperation = AnalyticsSendOperation::DIRECT;  // how Firebase events leave

  // The dispatcher created last; reads empty once it is destroyed.
  static inline engine::EngineRef<SkyreachAnalyticsManager> instance;

  void awake() override;

  // "LEVEL" with the state's name = stored "CLevel" (default 1) as decimal text.
  void SendStoryModeAnalytics(LevelStates levelState);
  // "OFFER_MENU" with "OFFER_MENU_<offer>" = the menu state's name. Nothing calls it yet.
  void SendOfferMenuAnalytics(OfferStates offer, OfferMenuStates offerMenuState);
  // "REWARD_AD" with "REWARD_AD_CLICKED" = the state's name.
  void SendRewardAdClickedAnalytics(RewardAdStates rewardedAdState);
  // "REWARD_AD" with "REWARD_AD_AWARDED" = the state's name.
  void SendRewardAdAwardedAnalytics(RewardAdStates rewardedAdState);

  // An event with one text parameter; posted, see above.
  void SendAnalytics(std::string eventName, std::string stateName, std::string value);
  // An event with a name only; posted, see above.
  void SendAnalytics(std::string eventName);

 private:
  void sendNow(const std::string& eventName, const std::string& stateName, const std::string& value);
  void sendNameOnlyNow(const std::string& eventName);
  void firebaseRoute(const std::string& eventName, const std::string& stateName, const std::string& value);
  void firebaseNameOnlyRoute(const std::string& eventName);
  void engineEvent(const std::string& eventName, const std::string* stateName, const std::string* value);
  engine::Routine logFirebaseLater(std::string eventName, std::string stateName, std::string value, bool withParameter);
};
