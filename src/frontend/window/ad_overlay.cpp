/*
 * Puts the simulated network's open presentations on screen and turns taps and script names into
 * closes, banner clicks and earned rewards. Which ads are up is asked of the network each time;
 * what is kept between calls is the pressed ad, the reward words by ad id and the list of actions.
 * Drawing, hit tests and the layout report share bannerBox() and closeBox(), so a change there
 * moves all three together. A press is remembered by pointerDown() and acted on by pointerUp();
 * that path and act() both end in closeAd() or tapBanner(), which log the action for
 * takeActions(). Rewards are earned in update() alone, so it must keep running while a rewarded ad
 * is up.
 */
#include "frontend/window/ad_overlay.hpp"

#include <algorithm>
#include <cstdio>

#include "app/back_key.hpp"
#include "frontend/window/fonts.hpp"
#include "platform/services.hpp"

namespace frontend {

using platform::ads::AdFormat;
using platform::ads::AdPosition;

AdBox bannerBox(const platform::ads::AdPlacement& p, const Canvas& c) {
  // Pixels per dp: at a canvas scale of 1 a 320x50 banner is 512 by 80 pixels, and at Bottom of a
  // 1280x720 window it starts at (384, 640).
  const float k = kCanvasUnitsPerDp * c.scale();
  const float w = static_cast<float>(p.size.width) * k, h = static_cast<float>(p.size.height) * k;
  const float W = c.pixelsWidth, H = c.pixelsHeight;
  // Starts as top centre, so each case below changes only the axis that differs.
  float x = (W - w) * 0.5f, y = 0;
  switch (p.position) {
    case AdPosition::Top:
      break;
    case AdPosition::Bottom:
      y = H - h;
      break;
    case AdPosition::TopLeft:
      x = 0;
      break;
    case AdPosition::TopRight:
      x = W - w;
      break;
    case AdPosition::BottomLeft:
      x = 0;
      y = H - h;
      break;
    case AdPosition::BottomRight:
      x = W - w;
      y = H - h;
      break;
    case AdPosition::Center:
      y = (H - h) * 0.5f;
      break;
  }
  return {{x, y}, {x + w, y + h}};
}

// A snapshot that shares ownership, so callers can close or click an ad while looping over it. It
// keeps the network's order, which is also the order of drawing within banners and within
// full-screen ads.
std::vector<AdOverlay::Ad> AdOverlay::shown() const {
  if (!network_) return {};
  std::vector<Ad> out;
  for (auto& ad : network_->onScreen())
    if (!ad->isClosed()) out.push_back(ad);
  return out;
}

AdOverlay::Ad AdOverlay::topFullScreen() const { return network_ ? app::topFullScreenAd(*network_) : nullptr; }

bool AdOverlay::fullScreenUp() const { return topFullScreen() != nullptr; }

std::string AdOverlay::rewardLine() const {
  Ad top = topFullScreen();
  return top && top->isRewarded() ? rewardLine(top) : std::string();
}

std::string AdOverlay::rewardLine(const Ad& ad) const {
  char line[128];
  if (ad->rewardGranted()) {
    // update() stores the words when the ad comes up; an ad it has not seen yet asks for them now.
    // Stored but empty words count as known and lead to the network's amount and type below.
    auto known = rewardWordsById_.find(ad->id());
    const std::string words = known != rewardWordsById_.end() ? known->second
                              : rewardWords_                  ? rewardWords_()
                                                              : std::string();
    if (!words.empty()) return "Reward granted: " + words;
    std::snprintf(line, sizeof line, "Reward granted: %g %s", ad->reward().amount, ad->reward().type.c_str());
  } else {
    // Held at 0, as the time can run out before update() has granted the reward.
    const std::int64_t left = std::max<std::int64_t>(0, kRewardAfterMs - ageMs(ad));
    // Rounds up, so the countdown reads 0 only when no time is left: 4001 ms gives 5, 4000 gives
    // 4, 1 gives 1.
    std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>((left + 999) / 1000));
  }
  return line;
}

bool AdOverlay::closableFullScreen() const {
  Ad top = topFullScreen();
  return top && closeShown(top);
}

// Lists items from bottom to top in the same two passes as draw(): banners, then full-screen ads,
// each followed by its close button if that shows.
void AdOverlay::layout(const Canvas& c, std::vector<LayoutItem>& items) const {
  auto ads = shown();
  for (auto& ad : ads)
    if (!ad->isFullScreen()) {
      const AdBox b = bannerBox(ad->placement(), c);
      LayoutItem it;
      it.name =
          "banner " + std::to_string(ad->placement().size.width) + "x" + std::to_string(ad->placement().size.height);
      it.box = {b.min.x, b.min.y, b.max.x, b.max.y};
      it.covers = it.catches = true;
      items.push_back(it);
    }
  for (auto& ad : ads)
    if (ad->isFullScreen()) {
      LayoutItem it;
      it.name = "full-screen ad";
      it.box = {0, 0, c.pixelsWidth, c.pixelsHeight};
      it.covers = it.catches = it.modal = true;
      items.push_back(it);
      if (closeShown(ad)) {
        const AdBox b = closeBox(c);
        LayoutItem close;
        close.name = "ad close button";
        close.box = {b.min.x, b.min.y, b.max.x, b.max.y};
        close.guarded = close.interactive = close.covers = close.catches = true;
        items.push_back(close);
      }
    }
}

std::int64_t AdOverlay::ageMs(const Ad& ad) const { return network_ ? network_->nowMs() - ad->shownAtMs() : 0; }

bool AdOverlay::closeShown(const Ad& ad) const { return network_ && app::adCloseShows(*ad, network_->nowMs()); }

// A square in the top-right corner: at scale 1 in a window 1280 wide it spans x 1210 to 1262 and y
// 18 to 70. Taps in its corners count too, though the button is drawn as a circle.
AdBox AdOverlay::closeBox(const Canvas& c) const {
  const float r = 26.0f * c.scale(), m = 18.0f * c.scale();
  return {{c.pixelsWidth - m - 2 * r, m}, {c.pixelsWidth - m, m + 2 * r}};
}

void AdOverlay::update() {
  // What a rewarded ad pays is read as it comes up: once paid, the game has moved on.
  for (auto& ad : shown())
    if (ad->isRewarded() && !rewardWordsById_.count(ad->id()))
      rewardWordsById_[ad->id()] = rewardWords_ ? rewardWords_() : std::string();
  for (auto& ad : shown())
    if (ad->isRewarded() && ad->rewardPending() && ageMs(ad) >= kRewardAfterMs) ad->earnReward();
}

// Scripts and taps both pass through here, so neither can close an ad before its button shows. The
// action is logged only once close() has succeeded.
bool AdOverlay::closeAd(const Ad& ad) {
  if (!ad || !closeShown(ad) || !ad->close()) return false;
  actions_.push_back("AdClose");
  return true;
}

bool AdOverlay::tapBanner(const Ad& ad) {
  // A refused click opens no page and logs nothing.
  if (!ad || !ad->click()) return false;
  // The banner's page, as the network's click-through would open it.
  if (auto& links = platform::services().links) links->open(kTestAdPage);
  actions_.push_back("AdBanner");
  return true;
}

bool AdOverlay::act(const std::string& name) {
  if (name == "AdClose") return closeAd(topFullScreen());
  if (name == "AdBanner") {
    auto ads = shown();
    // Backwards, to reach the banner that is last in the network's order.
    for (auto it = ads.rbegin(); it != ads.rend(); ++it)
      if (!(*it)->isFullScreen()) return tapBanner(*it);
  }
  return false;
}

std::vector<std::string> AdOverlay::takeActions() {
  std::vector<std::string> out;
  // Swapping empties the log, so each action is handed out once.
  out.swap(actions_);
  return out;
}

bool AdOverlay::pointerDown(const Canvas& c, engine::Vec2 p) {
  // Forgets any earlier press whose release never arrived.
  pressedId_ = 0;
  pressedClose_ = false;
  if (Ad top = topFullScreen()) {
    pressedId_ = top->id();
    // Decided at press time: a press made before the button appears does not close the ad, even if
    // the release comes after.
    pressedClose_ = closeShown(top) && closeBox(c).contains(p);
    return true;  // a full-screen ad covers everything
  }
  auto ads = shown();
  // Backwards, so that where banners overlap the one drawn last takes the press.
  for (auto it = ads.rbegin(); it != ads.rend(); ++it)
    if (bannerBox((*it)->placement(), c).contains(p)) {
      pressedId_ = (*it)->id();
      return true;
    }
  return false;
}

// Acts only if the release lands on the same target as the press. Returns true for every press an
// ad took, even if the pointer slid off or the ad has gone since, so the game never gets a release
// without its press. An id of 0 means no press is held.
bool AdOverlay::pointerUp(const Canvas& c, engine::Vec2 p) {
  if (pressedId_ == 0) return false;
  const std::uint64_t id = pressedId_;
  const bool wasClose = pressedClose_;
  pressedId_ = 0;
  pressedClose_ = false;
  // Looked up again by id, as the ad may have closed between press and release.
  for (auto& ad : shown()) {
    if (ad->id() != id) continue;
    if (ad->isFullScreen()) {
      if (wasClose && closeBox(c).contains(p)) closeAd(ad);
    } else if (bannerBox(ad->placement(), c).contains(p)) {
      tapBanner(ad);
    }
  }
  return true;
}

void AdOverlay::draw(ImDrawList* dl, const Canvas& c, const std::vector<ImFont*>& fonts) {
  auto ads = shown();
  for (auto& ad : ads)
    if (!ad->isFullScreen()) drawBanner(dl, ad, c, fonts);
  for (auto& ad : ads)
    if (ad->isFullScreen()) drawFullScreen(dl, ad, c, fonts);
}

void AdOverlay::drawBanner(ImDrawList* dl, const Ad& ad, const Canvas& c, const std::vector<ImFont*>& fonts) {
  const AdBox b = bannerBox(ad->placement(), c);
  const float s = c.scale(), h = b.max.y - b.min.y, w = b.max.x - b.min.x;
  // In dp, not pixels, so the window's size does not change the choice: 300x250 gets the picture
  // and button, 320x50 a single line.
  const bool medium = ad->placement().size.height >= 150;
  dl->AddRectFilled(b.min, b.max, IM_COL32(250, 250, 250, 255));
  dl->AddRect(b.min, b.max, IM_COL32(60, 130, 230, 255), 0, 0, 2.0f * s);
  // The network's "Test Ad" badge in the top-left corner.
  const ImVec2 badge{b.min.x + 4 * s, b.min.y + 4 * s};
  dl->AddRectFilled(badge, {badge.x + 70 * s, badge.y + 22 * s}, IM_COL32(60, 130, 230, 255), 3 * s);
  textAt(dl, fonts, 15 * s, {badge.x + 35 * s, badge.y + 11 * s}, IM_COL32_WHITE, "Test Ad");
  char line[96];
  std::snprintf(line, sizeof line, "This is a %dx%d test ad.", ad->placement().size.width, ad->placement().size.height);
  if (medium) {
    dl->AddRectFilledMultiColor({b.min.x + 12 * s, b.min.y + 34 * s}, {b.max.x - 12 * s, b.min.y + h * 0.62f},
                                IM_COL32(70, 150, 240, 255), IM_COL32(40, 200, 160, 255), IM_COL32(40, 120, 200, 255),
                                IM_COL32(70, 150, 240, 255));
    textAt(dl, fonts, 30 * s, {b.min.x + w * 0.5f, b.min.y + h * 0.42f}, IM_COL32_WHITE, "Sample ad");
    textAt(dl, fonts, 20 * s, {b.min.x + w * 0.5f, b.min.y + h * 0.72f}, IM_COL32(40, 40, 40, 255), line);
    const ImVec2 a{b.min.x + w * 0.3f, b.min.y + h * 0.8f}, z{b.max.x - w * 0.3f, b.max.y - 10 * s};
    dl->AddRectFilled(a, z, IM_COL32(60, 130, 230, 255), 6 * s);
    textAt(dl, fonts, 20 * s, {(a.x + z.x) * 0.5f, (a.y + z.y) * 0.5f}, IM_COL32_WHITE, "Open");
  } else {
    // The text shrinks with low banners: at scale 1 a height of 80 pixels keeps size 24, while 50
    // pixels gives 18. It sits right of the middle to leave room for the badge.
    textAt(dl, fonts, std::min(24 * s, h * 0.36f), {b.min.x + w * 0.55f, b.min.y + h * 0.5f}, IM_COL32(40, 40, 40, 255),
           line);
  }
}

void AdOverlay::drawFullScreen(ImDrawList* dl, const Ad& ad, const Canvas& c, const std::vector<ImFont*>& fonts) {
  const float s = c.scale(), W = c.pixelsWidth, H = c.pixelsHeight;
  dl->AddRectFilled({0, 0}, {W, H}, IM_COL32(245, 246, 250, 255));
  const ImVec2 mid{W * 0.5f, H * 0.5f};
  // A card in the middle, as the network's test creatives show.
  const ImVec2 a{mid.x - 420 * s, mid.y - 230 * s}, b{mid.x + 420 * s, mid.y + 170 * s};
  dl->AddRectFilledMultiColor(a, b, IM_COL32(66, 133, 244, 255), IM_COL32(52, 168, 83, 255),
                              IM_COL32(30, 110, 200, 255), IM_COL32(66, 133, 244, 255));
  const ImVec2 badge{24 * s, 20 * s};
  dl->AddRectFilled(badge, {badge.x + 110 * s, badge.y + 34 * s}, IM_COL32(60, 130, 230, 255), 4 * s);
  textAt(dl, fonts, 22 * s, {badge.x + 55 * s, badge.y + 17 * s}, IM_COL32_WHITE, "Test Ad");

  // Stays as it is for formats without a case below.
  const char* kind = "Interstitial";
  switch (ad->format()) {
    case AdFormat::Rewarded:
      kind = "Rewarded";
      break;
    case AdFormat::RewardedInterstitial:
      kind = "Rewarded Interstitial";
      break;
    case AdFormat::AppOpen:
      kind = "App Open";
      break;
    default:
      break;
  }
  // A neutral headline: the same creative follows a loss as often as a win.
  textAt(dl, fonts, 64 * s, {mid.x, mid.y - 120 * s}, IM_COL32_WHITE, "Sample ad");
  char line[128];
  std::snprintf(line, sizeof line, "This is a %s test ad.", kind);
  textAt(dl, fonts, 34 * s, {mid.x, mid.y - 30 * s}, IM_COL32_WHITE, line);
  textAt(dl, fonts, 18 * s, {mid.x, mid.y + 130 * s}, IM_COL32(230, 240, 255, 255), ad->unitId().c_str());

  if (ad->isRewarded()) {
    // Progress towards the reward, then what it granted.
    const std::int64_t left = std::max<std::int64_t>(0, kRewardAfterMs - ageMs(ad));
    // Share of the bar that is filled: 1250 ms left of 5000 gives 0.75, or 450 of its 600 units.
    // As the time left stops at 0, the fill cannot pass the end.
    const float t = 1.0f - static_cast<float>(left) / static_cast<float>(kRewardAfterMs);
    const ImVec2 p{mid.x - 300 * s, mid.y + 40 * s}, q{mid.x + 300 * s, mid.y + 62 * s};
    dl->AddRectFilled(p, q, IM_COL32(0, 0, 0, 90), 11 * s);
    dl->AddRectFilled(p, {p.x + (q.x - p.x) * t, q.y}, IM_COL32(255, 214, 0, 255), 11 * s);
    std::snprintf(line, sizeof line, "%s", rewardLine(ad).c_str());
    textAt(dl, fonts, 30 * s, {mid.x, mid.y + 100 * s}, IM_COL32_WHITE, line);
    const ImVec2 tc{W - 150 * s, 37 * s};
    // Once the reward is granted, closing loses nothing, so the warning goes.
    if (!ad->rewardGranted())
      textAt(dl, fonts, 18 * s, {tc.x - 40 * s, tc.y}, IM_COL32(90, 90, 90, 255), "Close forfeits the reward");
  }
  if (closeShown(ad)) {
    const AdBox cb = closeBox(c);
    const ImVec2 cc{(cb.min.x + cb.max.x) * 0.5f, (cb.min.y + cb.max.y) * 0.5f};
    // Taken from the hit box, so the circle fills exactly the width that takes taps.
    const float r = (cb.max.x - cb.min.x) * 0.5f;
    dl->AddCircleFilled(cc, r, IM_COL32(40, 40, 40, 230), 32);
    const float k = r * 0.4f;
    dl->AddLine({cc.x - k, cc.y - k}, {cc.x + k, cc.y + k}, IM_COL32_WHITE, 3.5f * s);
    dl->AddLine({cc.x - k, cc.y + k}, {cc.x + k, cc.y - k}, IM_COL32_WHITE, 3.5f * s);
  }
}

}  // namespace frontend
