/*
 * Takes due notifications from the platform's service and paints the current one as a card that
 * slides in. update() does the timing, expiring the old card and polling for the next, while
 * draw() paints whatever shown_ holds. Both need seconds from the same clock, since the slide is
 * measured from the shownAt_ that update() stored.
 */
#include "frontend/window/notice_toast.hpp"

#include <algorithm>

#include "engine/local_clock.hpp"
#include "frontend/window/fonts.hpp"
#include "platform/services.hpp"

namespace frontend {

void NoticeToast::update(double seconds) {
  // Expiry comes before the poll's early return, so a card leaves on time even on frames that do
  // not poll.
  if (shown_ && seconds - shownAt_ > kToastSeconds) shown_.reset();
  if (seconds - lastPoll_ < 1.0) return;  // the file is read at most once a second
  lastPoll_ = seconds;
  auto& n = platform::services().notifications;
  if (!n) return;
  if (auto due = n->takeDue(engine::LocalClock::now())) {
    // A reminder that falls due while another is up replaces it and restarts the slide and the
    // timeout.
    shown_ = std::move(due);
    shownAt_ = seconds;
  }
}

void NoticeToast::draw(ImDrawList* dl, const Canvas& c, const std::vector<ImFont*>& fonts, double seconds) {
  if (!shown_) return;
  const float s = c.scale();
  // Runs from 0 to 1 over a quarter second: 0.125 s after shownAt_ it is 0.5, so the card has
  // moved half its width left.
  const float in = static_cast<float>(std::clamp((seconds - shownAt_) / 0.25, 0.0, 1.0));
  const float w = 420 * s, h = 96 * s, m = 16 * s;
  const ImVec2 a{c.pixelsWidth - m - w * in, m}, b{a.x + w, m + h};
  dl->AddRectFilled({a.x + 3, a.y + 4}, {b.x + 3, b.y + 4}, IM_COL32(0, 0, 0, 80), 12 * s);
  dl->AddRectFilled(a, b, IM_COL32(250, 250, 252, 245), 12 * s);
  const auto& col = shown_->smallIconColour;
  const ImU32 icon = ImGui::ColorConvertFloat4ToU32({col.r, col.g, col.b, 1});
  dl->AddCircleFilled({a.x + 40 * s, a.y + h * 0.5f}, 24 * s, icon, 24);
  textAt(dl, fonts, 22 * s, {a.x + 40 * s, a.y + h * 0.5f}, IM_COL32_WHITE, "!");
  ImFont* title = nearestFont(fonts, 22 * s);
  ImFont* body = nearestFont(fonts, 18 * s);
  dl->AddText(title, 22 * s, {a.x + 80 * s, a.y + 16 * s}, IM_COL32(20, 20, 20, 255), shown_->title.c_str());
  dl->AddText(body, 18 * s, {a.x + 80 * s, a.y + 48 * s}, IM_COL32(70, 70, 70, 255), shown_->text.c_str(), nullptr,
              w - 96 * s);
}

}  // namespace frontend
