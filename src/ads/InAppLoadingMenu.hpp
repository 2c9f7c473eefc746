#pragma once
// InAppLoadingMenu: carried by the loading-screen template that the ad
// facade copies before a full-screen ad (AdController::createLoadingMenu).
// It does nothing before its first frame. destroyMe() removes the whole
// loading screen (the topmost object of its hierarchy); the template calls
// it from a control of its own, or after `destroyAfterSeconds` of real time
// when that is above 0 (so a screen without a control does not stay up
// until the next scene load). Main thread.
#include "engine/component.hpp"
#include "engine/routine.hpp"

class InAppLoadingMenu : public engine::Behaviour<InAppLoadingMenu> {
 public:
  float destroyAfterSeconds = 0;  // editor, seconds of real time from the first frame; 0: only destroyMe()

  void start() override;
  void destroyMe();  // destroys the topmost object of this hierarchy (end of the frame)

  static void declareOperations(engine::Operations<InAppLoadingMenu>& ops) {
    ops.add("destroyMe", &InAppLoadingMenu::destroyMe);
  }

 private:
  engine::Routine destroyLater();
};
