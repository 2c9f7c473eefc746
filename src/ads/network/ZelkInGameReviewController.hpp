#pragma once
// Asks the store for its in-app review dialog (the facade's promoteRateUs).
// showRateMenu posts the start of one review routine; each call starts its
// own routine with its own review manager. The routine waits 0.1 s of real
// time, requests a review flow, and launches it only when the request
// succeeded; a failed request ends the routine silently. Whether a dialog
// really shows is the store's decision. Main thread.
#include "engine/component.hpp"
#include "engine/routine.hpp"

namespace ZelkPlugin {

class ZelkInGameReviewController : public engine::Behaviour<ZelkInGameReviewController> {
 public:
  void showRateMenu();                             // posted: starts showAndroidRate next frame
  engine::Routine showAndroidRate();               // the Android review routine
  engine::Routine showingIOSRate(bool ratePopUp);  // waits one frame and ends; nothing calls it
};

}  // namespace ZelkPlugin
