/*
 * Turns a back or pause press into one action, trying the possible takers in order and returning
 * at the first that applies. Both presses ask backStep what the screen offers, but pressPause acts
 * on fewer of its answers.
 */
#include "app/back_key.hpp"

#include <memory>

#include "app/menu_keys.hpp"
#include "platform/adnet/simulated_network.hpp"

namespace app {

bool adCloseShows(const platform::ads::Presentation& ad, std::int64_t nowMs) {
  // An interstitial shown at 5000 ms can be closed from 6000 ms on.
  return ad.isRewarded() || nowMs - ad.shownAtMs() >= kAdCloseAfterMs;
}

std::shared_ptr<platform::ads::Presentation> topFullScreenAd(const platform::ads::SimulatedNetwork& network) {
  std::shared_ptr<platform::ads::Presentation> top;
  for (auto& ad : network.onScreen())
    if (!ad->isClosed() && ad->isFullScreen()) top = ad;  // the newest is on top
  return top;
}

BackResult pressBack(engine::Engine& e, const BackOverlays& over) {
  using Kind = BackResult::Kind;
  if (over.dialog && over.dialog()) return {Kind::Dialog, {}};
  if (over.ads)
    if (auto ad = topFullScreenAd(*over.ads)) {
      if (adCloseShows(*ad, over.ads->nowMs()) && ad->close()) return {Kind::AdClosed, {}};
      return {Kind::AdKept, {}};
    }
  const BackStep step = backStep(e);
  if (step.kind == BackStep::Kind::Click) {
    // The name is copied before the click, since the click may close the screen and destroy the
    // button.
    std::string name = step.button->name();
    engine::clickAsPointer(*step.button);
    return {Kind::Click, std::move(name)};
  }
  if (step.kind == BackStep::Kind::Held) return {Kind::Held, {}};
  if (step.kind == BackStep::Kind::Pause) {
    e.input().tap("Pause");
    return {Kind::Pause, {}};
  }
  e.input().tap("Escape");
  return {Kind::Game, {}};
}

bool pressPause(engine::Engine& e) {
  const BackStep step = backStep(e);
  // Other buttons the back key would press, such as a dialog's close, are left alone here.
  if (step.kind == BackStep::Kind::Click && step.button->name() == "Resume") {
    engine::clickAsPointer(*step.button);
    return true;
  }
  if (step.kind == BackStep::Kind::Pause) {
    e.input().tap("Pause");
    return true;
  }
  return false;
}

}  // namespace app
