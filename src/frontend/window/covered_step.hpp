#pragma once
// One game step of the window, held while a network full-screen ad covers it: on a
// phone the game does not run behind such an ad, so here too its frames (level timer,
// scheduled outcomes, posted ad callbacks) wait until the ad closes. `whileCovered`
// still moves what the ad itself runs on (the simulated network's clock in fixed-step
// runs). Returns true when the game stepped.
#include <functional>

#include <string>

#include "frontend/window/ad_overlay.hpp"
#include "game/GameController.hpp"

namespace frontend {

inline bool stepUnlessCovered(const AdOverlay& ads, bool hold, const std::function<void()>& step,
                              const std::function<void(double seconds)>& whileCovered, double seconds) {
  if (hold && ads.fullScreenUp()) {
    if (whileCovered) whileCovered(seconds);
    return false;
  }
  step();
  return true;
}

// What a rewarded ad pays in this game: the only one it asks for skips the failed level.
inline std::string levelSkipRewardWords() {
  GameController* gc = GameController::Instance.get();
  const bool failed = gc && gc->GameOverUI.get() && gc->GameOverUI->activeInHierarchy();
  return failed ? std::string("a skip to the next level") : std::string();
}

}  // namespace frontend
