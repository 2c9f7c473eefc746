#pragma once
// DailyRewardsScript: the daily-challenge button. It can be pressed once a
// whole day has passed since the challenge was last accepted ("PlayDate");
// until then it is greyed out and counts down to "PlayDate" + one day.
//
//   start       switches the button component off; with no "PlayDate" stored, stores
//               now as the play date (once: later openings keep it); dayCheck()
//   lateUpdate  newDate = now (engine::LocalClock); fewer than one whole day
//               since oldDate (a clock set back included): button off, grey,
//               "Time : H : M : S" to nextDate; else button on, white,
//               "Reward Available". A remaining time of whole days (its hours, minutes
//               and seconds parts all zero, as at the first opening) reads "24 : 0 : 0",
//               never "0 : 0 : 0" while the button waits. `opensAt`, when set, says in
//               words when the button opens ("Opens tomorrow at 10:00"), empty once it is
//               open
// Dates are local time; as texts they use the current culture's general
// date-and-time format (engine::Culture). A stored date that this culture
// cannot read (written by another culture, or edited) counts as missing,
// with a warning on the engine log.
#include <string>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/local_clock.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class DailyRewardsScript : public engine::Behaviour<DailyRewardsScript> {
 public:
  engine::Ref<engine::GameObject> dailyChallengeButton;  // has a Button and an Image
  bool challengeAccepted = false;                        // accepted in this scene; only logged
  std::string stringDate;                                // "PlayDate" as read
  std::string stringNextDate;                            // "NextDate" as read
  engine::DateTime nextDate;                             // when the challenge opens again
  engine::DateTime oldDate;                              // when it was last accepted
  engine::DateTime newDate;                              // now, refreshed every frame
  engine::Ref<engine::Text> remainingTime;               // countdown or "Reward Available"
  engine::Ref<engine::Text> opensAt;                     // optional, set in the scene

  static void declareOperations(engine::Operations<DailyRewardsScript>& ops);

  void start() override;
  void lateUpdate() override;

  void dayCheck();                  // reloads the dates from the saved preferences
  void playDailyChallengeButton();  // accepts the challenge: "PlayDate" = newDate
  void clearAllRewardsData();       // deletes "PlayDate" and "NextDate"; dayCheck()

 private:
  void setButtonEnabled(bool on);
};
