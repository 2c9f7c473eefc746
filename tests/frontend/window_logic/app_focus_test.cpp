// The window's events as app switches: only minimising or hiding is leaving the app,
// and only the return from that reaches the ad network as a return. Fed as SDL window
// events to a run's own network (no window needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runtime.hpp"
#include "frontend/window/app_focus.hpp"
#include "platform/adnet/network.hpp"
#include "platform/services.hpp"

namespace frontend {
namespace {

using Change = AppFocus::Change;

TEST(AppFocus, OnlyMinimisingOrHidingIsLeavingTheAppAndOnlyTheReturnFromItIsAReturn) {
  const auto dir = std::filesystem::temp_directory_path() / ("skyreach-focus-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  app::RunOptions o;
  o.dataDir = dir.string();
  o.headless = false;
  o.fixedStepInWindow = true;
  {
    app::Runtime rt(o);
    ASSERT_TRUE(rt.ok()) << rt.error();
    std::vector<std::string> told;
    platform::services().adNetwork->subscribeAppState(
        [&](platform::ads::AppState s) { told.push_back(platform::ads::appStateName(s)); });
    struct Step {
      Uint8 event;
      Change change;
      const char* told;  // what the network hears, "" for nothing
    };
    const Step steps[] = {
        {SDL_WINDOWEVENT_SHOWN, Change::None, ""},            // the window's first map
        {SDL_WINDOWEVENT_FOCUS_GAINED, Change::None, ""},     // the window manager's first focus
        {SDL_WINDOWEVENT_FOCUS_LOST, Change::FocusLost, ""},  // alt-tab away
        {SDL_WINDOWEVENT_FOCUS_GAINED, Change::None, ""},     // and back
        {SDL_WINDOWEVENT_FOCUS_LOST, Change::FocusLost, ""},
        {SDL_WINDOWEVENT_MINIMIZED, Change::Background, "Background"},
        {SDL_WINDOWEVENT_HIDDEN, Change::None, ""},  // told once per change
        {SDL_WINDOWEVENT_FOCUS_LOST, Change::None, ""},
        {SDL_WINDOWEVENT_RESTORED, Change::Foreground, "Foreground"},
        {SDL_WINDOWEVENT_SHOWN, Change::None, ""},
        {SDL_WINDOWEVENT_FOCUS_GAINED, Change::None, ""},
        {SDL_WINDOWEVENT_HIDDEN, Change::Background, "Background"},        // another workspace
        {SDL_WINDOWEVENT_FOCUS_GAINED, Change::Foreground, "Foreground"},  // back without a "shown"
    };
    AppFocus focus;
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      told.clear();
      SDL_Event ev{};
      ev.type = SDL_WINDOWEVENT;
      ev.window.event = steps[i].event;
      EXPECT_EQ(focus.handle(ev), steps[i].change);
      EXPECT_EQ(told.empty() ? "" : told.back(), std::string(steps[i].told));
      EXPECT_LE(told.size(), 1u);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace frontend
