#pragma once
// The simulated ad network's ads on screen, drawn as the network's test ads look, over
// the game and its UI. The window has no auto-presenter: what onScreen() lists stays
// until the player acts.
//
//   interstitial / app-open   full screen, "Test Ad"; the close button shows after 1 s
//                             (app::kAdCloseAfterMs)
//   rewarded / rewarded int.  full screen with a countdown; the reward is earned
//                             (earnReward) when it reaches 0; close at any time (an
//                             early close forfeits the reward)
//   banner                    at its position and size (dp scaled to the canvas); a tap
//                             opens its page (Presentation::click and the link opener)
//
// Script and --record names: "AdClose" (the close button of the top full-screen ad),
// "AdBanner" (a tap on the newest banner).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/math.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/layout_check.hpp"
#include "platform/adnet/simulated_network.hpp"

namespace frontend {

inline constexpr std::int64_t kRewardAfterMs = 5000;  // a rewarded ad plays this long before its reward
inline constexpr float kCanvasUnitsPerDp = 1.6f;      // banner dp on the 720-unit-high canvas
inline constexpr const char* kTestAdPage = "https://developers.google.com/admob/android/test-ads";

struct AdBox {
  ImVec2 min, max;
  bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Where a banner of `size` at `position` sits in a window of `canvas` (pixels).
AdBox bannerBox(const platform::ads::AdPlacement& placement, const Canvas& canvas);

class AdOverlay {
 public:
  void setNetwork(platform::ads::SimulatedNetwork* network) { network_ = network; }  // outlives its use
  // What a rewarded ad's reward pays in the game ("" : the network's amount and type).
  void setRewardWords(std::function<std::string()> words) { rewardWords_ = std::move(words); }
  void update();  // earns the rewards that are due
  void draw(ImDrawList* list, const Canvas& canvas, const std::vector<ImFont*>& fonts);
  bool pointerDown(const Canvas& canvas, engine::Vec2 pixel);  // true when an ad took the press
  bool pointerUp(const Canvas& canvas, engine::Vec2 pixel);    // true when an ad took the release
  bool fullScreenUp() const;
  bool closableFullScreen() const;  // a full-screen ad whose close button shows
  std::string rewardLine() const;   // the top rewarded ad's countdown or what it granted ("": none)
  void layout(const Canvas& canvas, std::vector<LayoutItem>& items) const;  // what draw() shows
  bool act(const std::string& name);       // "AdClose", "AdBanner"; false when nothing to act on
  std::vector<std::string> takeActions();  // names of what the player did, for --record

 private:
  using Ad = std::shared_ptr<platform::ads::Presentation>;
  std::vector<Ad> shown() const;
  Ad topFullScreen() const;
  std::int64_t ageMs(const Ad& ad) const;
  bool closeShown(const Ad& ad) const;
  AdBox closeBox(const Canvas& canvas) const;
  std::string rewardLine(const Ad& ad) const;
  void drawFullScreen(ImDrawList* dl, const Ad& ad, const Canvas& c, const std::vector<ImFont*>& fonts);
  void drawBanner(ImDrawList* dl, const Ad& ad, const Canvas& c, const std::vector<ImFont*>& fonts);
  bool closeAd(const Ad& ad);
  bool tapBanner(const Ad& ad);

  platform::ads::SimulatedNetwork* network_ = nullptr;
  std::function<std::string()> rewardWords_;
  std::map<std::uint64_t, std::string> rewardWordsById_;  // as read when each rewarded ad came up
  std::uint64_t pressedId_ = 0;                           // the presentation a press landed on
  bool pressedClose_ = false;
  std::vector<std::string> actions_;
};

}  // namespace frontend
