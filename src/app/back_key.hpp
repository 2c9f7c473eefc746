#pragma once
// The back key (Escape, a phone's back button, a gamepad's B) and the pause key (P, a
// gamepad's Start): one rule each, for every way a press comes in (the window's keys, a
// gamepad, a script's {"key":"Escape"} / {"key":"P"}, the bot), so that a script
// recorded in the window replays headless to the same frames.
//
//   pressBack(engine, overlays), first that applies:
//     1. a dialog of the front end over everything (the store's review card) takes it
//     2. a full-screen ad of the run's network on screen: closed once its close button
//        shows (adCloseShows); before that the ad keeps the key
//     3. the screen's back step (backStep): with a dialog of the scene on top, its
//        close button, or the key is kept until it has one; else a dialog's close, the
//        house ad's close, the pause panel's resume, the settings' back, the level
//        list's back
//     4. a level in play pauses
//     5. else the game hears "Escape" (the main menu quits on it)
//   pressPause(engine)  the pause panel's resume when it shows, else pause a level in
//                       play, else nothing
#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine.hpp"

namespace platform::ads {
class Presentation;
class SimulatedNetwork;
}  // namespace platform::ads

namespace app {

// An interstitial's or app-open ad's close button shows this long after the ad came up;
// a rewarded ad can be closed at once (closing early forfeits the reward).
inline constexpr std::int64_t kAdCloseAfterMs = 1000;
bool adCloseShows(const platform::ads::Presentation& ad, std::int64_t nowMs);
// The newest full-screen ad still on screen (null: none).
std::shared_ptr<platform::ads::Presentation> topFullScreenAd(const platform::ads::SimulatedNetwork& network);

// What lies over the scene's own screens.
struct BackOverlays {
  std::function<bool()> dialog;                    // true when a dialog took the key
  platform::ads::SimulatedNetwork* ads = nullptr;  // whose full-screen ads the key closes
};

struct BackResult {
  enum class Kind {
    Dialog,    // the front end's dialog took it
    AdClosed,  // the top full-screen ad closed
    AdKept,    // a full-screen ad is up and cannot be closed yet
    Click,     // the screen's back button was pressed (`button`)
    Held,      // a dialog of the scene is on top and has no close button yet
    Pause,     // a level in play paused
    Game,      // nothing took it: the game heard "Escape"
  } kind = Kind::Game;
  std::string button;
};

BackResult pressBack(engine::Engine& engine, const BackOverlays& overlays = {});
// True when it resumed or paused.
bool pressPause(engine::Engine& engine);

}  // namespace app
