#pragma once
// ZelkLocalFullScreenAdController: the full-screen house ad, the screen a
// format controller puts up when no network ad can be shown (ZelkAd's
// house-ad fallback creates a copy of the template and calls
// showCloseButtonAfterDelay on it).
//
// While the screen lives the game's time scale is held at 0; it is set back
// to the value from before the hold when the screen goes, whichever way it
// goes (close button, promo button, a format controller destroying it).
//
// Replacement: a fallback destroys the old screen and creates the new one in
// the same step, so the new one is enabled while the old one still holds the
// time scale at 0. A screen enabled while another one holds takes over that
// one's saved value, and a screen that lets go while another still holds
// leaves the time scale to it: the value from before the first hold comes
// back once no screen is up, and the clock never runs for a frame between.
//
// Countdown (doShowCloseeButtonAfterDelay, real time, runs while paused):
// with a target of d seconds the label reads "CLOSE IN n" (or "REWARD IN n"
// while a reward is pending) for n = trunc(d) down to 0, one second each,
// then "CLOSE" (or "CLAIM REWARD") and the button becomes interactable:
// trunc(d) + 1 seconds after the call. A target of -1 or less ends at once.
//
// Hooks:
//   onEnable   save the time scale (or take it over), hold it at 0, report
//              the house ad by the facade's current full-screen format
//   update     while held, time scale 0
//   onDestroy  let the time scale go; pay a pending reward once; revive banners
// Main thread only.
#include "ads/LocalFullScreenAdScreen.hpp"
#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "engine/ref.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "shared/ZelkAdType.hpp"

namespace ZelkPlugin {

class ZelkLocalFullScreenAdController : public engine::Behaviour<ZelkLocalFullScreenAdController>,
                                        public LocalFullScreenAdScreen {
 public:
  ZelkLocalFullScreenAdController() = default;
  ZelkLocalFullScreenAdController(const ZelkLocalFullScreenAdController& other);  // editor fields only

  // ---- fields (declared order)
  float delayBeforeCloseButton = 0;             // seconds; set by showCloseButtonAfterDelay
  engine::Ref<engine::GameObject> closeButton;  // editor: carries an engine::Button
  engine::Ref<engine::Text> closeText;          // editor: the countdown label
  float currentTimeScale = 1;                   // the time scale to restore when the screen goes
  bool shouldKeepTimeScaleLock = false;         // while set, the time scale is forced to 0 every frame
  engine::RoutineHandle delayRutine;            // the running countdown, if any

  // Restarts the countdown with `target` seconds (stops a running one first).
  void showCloseButtonAfterDelay(float target) override;
  void onCloseClick();  // close button: let the time scale go, destroy the screen
  void onPromoClick();  // the template's second click operation: the same as onCloseClick

  // A reward is pending: the facade exists, its current full-screen format is
  // REWARDED or REWARDED_INTERSITIAL and its onGiveRewardEvent is set.
  static bool isRewardPending();
  // The house-ad report text for a current full-screen format.
  static const char* localAdsAnalyticsText(ZelkAdType currentFullScreenAd);

  void onEnable() override;
  void update() override;
  void onDestroy() override;

  static void declareOperations(engine::Operations<ZelkLocalFullScreenAdController>& ops);

 private:
  engine::Routine doShowCloseeButtonAfterDelay();
  void releaseTimeScale();
  const ZelkLocalFullScreenAdController* otherHolder() const;  // another live screen holding the time scale
};

}  // namespace ZelkPlugin
