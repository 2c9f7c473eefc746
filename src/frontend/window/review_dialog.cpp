/*
 * Shows a review request as a modal card and reports the player's choice. The presenter installed
 * by attach() stores the flow's completion callback in done_, which doubles as the open flag, so
 * drawing, layout and input do nothing while it is empty. Pointer presses are turned into the same
 * action names that scripts use, and both go through act(). Accepted actions collect in actions_
 * until takeActions() drains them.
 */
#include "frontend/window/review_dialog.hpp"

#include <cstdlib>
#include <string_view>
#include <tuple>

#include "frontend/window/fonts.hpp"
#include "frontend/window/sprites.hpp"
#include "platform/services.hpp"

namespace frontend {

// The presenter captures this, so the dialog must stay at the same address while attached; the
// destructor detaches it. With no review service attached_ stays false and detach() has nothing to
// undo.
void ReviewDialog::attach() {
  auto review = platform::services().review;
  if (!review) return;
  review->setPresenter([this](const platform::ReviewInfo&, std::function<void()> done) {
    stars_ = 0;
    done_ = std::move(done);
  });
  attached_ = true;
}

void ReviewDialog::detach() {
  if (!attached_) return;
  attached_ = false;
  // The presenter is removed before the open flow completes, so a request made from inside that
  // callback cannot land in a dialog that is going away.
  if (auto review = platform::services().review) review->setPresenter({});
  if (done_) finish(nullptr);  // a flow left open completes, as the store would on quit
}

// Closes the dialog, then calls the callback. done_ is emptied first, so open() is already false
// when the callback runs, and a new request made from inside it can set done_ without having it
// wiped afterwards. A null action completes the flow without recording anything.
void ReviewDialog::finish(const char* action) {
  auto done = std::move(done_);
  // A moved-from std::function is not guaranteed to be empty, and open() relies on that, hence the
  // explicit reset.
  done_ = nullptr;
  if (action) actions_.push_back(action);
  if (done) done();
}

ReviewDialog::Box ReviewDialog::card(const Canvas& c) const {
  const float s = c.scale(), cx = c.pixelsWidth * 0.5f, cy = c.pixelsHeight * 0.5f;
  return {{cx - 300 * s, cy - 170 * s}, {cx + 300 * s, cy + 170 * s}};
}

// Star 3 sits in the middle and the others step 80 units from it: star 1 is at -160 and star 5 at
// +160. Each box is 68 units wide, which leaves a gap of 12, so a point hits one star at most.
ReviewDialog::Box ReviewDialog::star(const Canvas& c, int i) const {
  const float s = c.scale(), cx = c.pixelsWidth * 0.5f + (static_cast<float>(i) - 3) * 80 * s,
              cy = c.pixelsHeight * 0.5f;
  return {{cx - 34 * s, cy - 34 * s}, {cx + 34 * s, cy + 34 * s}};
}

ReviewDialog::Box ReviewDialog::submit(const Canvas& c) const {
  const float s = c.scale(), cx = c.pixelsWidth * 0.5f, cy = c.pixelsHeight * 0.5f;
  return {{cx + 40 * s, cy + 90 * s}, {cx + 260 * s, cy + 145 * s}};
}

ReviewDialog::Box ReviewDialog::later(const Canvas& c) const {
  const float s = c.scale(), cx = c.pixelsWidth * 0.5f, cy = c.pixelsHeight * 0.5f;
  return {{cx - 260 * s, cy + 90 * s}, {cx - 40 * s, cy + 145 * s}};
}

// Uses the same box helpers as draw() and the pointer handlers, so a moved control stays
// consistent in all three. The backdrop is added first because it lies beneath the rest, and it is
// the item marked modal.
void ReviewDialog::layout(const Canvas& c, std::vector<LayoutItem>& items) const {
  if (!open()) return;
  const float s = c.scale();
  auto add = [&](std::string name, Box b, bool guarded, bool modal, const char* label) {
    LayoutItem it;
    it.name = std::move(name);
    it.box = {b.min.x, b.min.y, b.max.x, b.max.y};
    it.guarded = it.interactive = guarded;
    it.covers = it.catches = true;
    it.modal = modal;
    if (label) {
      it.text = label;
      it.textPixels = 22 * s;
    }
    items.push_back(it);
  };
  add("review backdrop", {{0, 0}, {c.pixelsWidth, c.pixelsHeight}}, false, true, nullptr);
  add("review card", card(c), false, false, nullptr);
  for (int i = 1; i <= 5; ++i) add("review star " + std::to_string(i), star(c, i), true, false, nullptr);
  add("review Not now", later(c), true, false, "Not now");
  add("review Submit", submit(c), true, false, "Submit");
}

void ReviewDialog::draw(ImDrawList* dl, const Canvas& c, const std::vector<ImFont*>& fonts) {
  if (!open()) return;
  const float s = c.scale();
  dl->AddRectFilled({0, 0}, {c.pixelsWidth, c.pixelsHeight}, IM_COL32(0, 0, 0, 140));
  const Box k = card(c);
  dl->AddRectFilled(k.min, k.max, IM_COL32(255, 255, 255, 255), 16 * s);
  const float cx = (k.min.x + k.max.x) * 0.5f;
  textAt(dl, fonts, 20 * s, {cx, k.min.y + 34 * s}, IM_COL32(90, 90, 90, 255), "Google Play");
  textAt(dl, fonts, 32 * s, {cx, k.min.y + 76 * s}, IM_COL32(30, 30, 30, 255), "Enjoying Skyreach?");
  textAt(dl, fonts, 20 * s, {cx, k.min.y + 118 * s}, IM_COL32(90, 90, 90, 255),
         "Tap a star to rate it on Google Play.");
  for (int i = 1; i <= 5; ++i) {
    const Box b = star(c, i);
    const ImVec2 m{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f};
    if (i <= stars_)
      drawStar(dl, m, 32 * s, IM_COL32(1, 135, 95, 255), true);
    else
      drawStar(dl, m, 32 * s, IM_COL32(120, 120, 120, 255), false);
  }
  // Submit is grey until a star is chosen, matching the condition in act(). "Not now" is drawn as
  // an outline and ignores the fill colour.
  for (auto [box, label, live] : {std::tuple{later(c), "Not now", true}, std::tuple{submit(c), "Submit", stars_ > 0}}) {
    const ImU32 fill = live ? IM_COL32(1, 135, 95, 255) : IM_COL32(200, 200, 200, 255);
    if (std::string_view(label) == "Not now")
      dl->AddRect(box.min, box.max, IM_COL32(1, 135, 95, 255), 8 * s, 0, 2 * s);
    else
      dl->AddRectFilled(box.min, box.max, fill, 8 * s);
    textAt(dl, fonts, 22 * s, {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f},
           std::string_view(label) == "Not now" ? IM_COL32(1, 135, 95, 255) : IM_COL32_WHITE, label);
  }
}

// A press just remembers which control it hit; the action waits for the release. It returns true
// even when it hits nothing, so the dialog claims the pointer for the whole window.
bool ReviewDialog::pointerDown(const Canvas& c, engine::Vec2 p) {
  if (!open()) return false;
  pressed_.clear();
  for (int i = 1; i <= 5; ++i)
    if (star(c, i).contains(p)) pressed_ = "ReviewStar " + std::to_string(i);
  if (submit(c).contains(p)) pressed_ = "ReviewSubmit";
  if (later(c).contains(p)) pressed_ = "ReviewLater";
  return true;
}

bool ReviewDialog::pointerUp(const Canvas& c, engine::Vec2 p) {
  if (!open()) return false;
  std::string was = std::move(pressed_);
  pressed_.clear();
  std::string now;
  for (int i = 1; i <= 5; ++i)
    if (star(c, i).contains(p)) now = "ReviewStar " + std::to_string(i);
  if (submit(c).contains(p)) now = "ReviewSubmit";
  if (later(c).contains(p)) now = "ReviewLater";
  // Press and release must land on the same control, so sliding off before letting go cancels.
  // Pressing star 2 and releasing on star 4 changes nothing.
  if (!was.empty() && was == now) act(was);
  return true;
}

// Returns whether the action was accepted; refused names are not recorded. Submit is refused while
// no star is chosen, and the dialog then stays open.
bool ReviewDialog::act(const std::string& name) {
  if (!open()) return false;
  if (name.rfind("ReviewStar ", 0) == 0) {
    // Offset 11 is the length of "ReviewStar ", so "ReviewStar 4" yields 4. Text without a leading
    // number yields 0 and fails the range check.
    const int n = std::atoi(name.c_str() + 11);
    if (n < 1 || n > 5) return false;
    stars_ = n;
    actions_.push_back(name);
    return true;
  }
  if (name == "ReviewSubmit" && stars_ > 0) {
    finish("ReviewSubmit");
    return true;
  }
  if (name == "ReviewLater") {
    finish("ReviewLater");
    return true;
  }
  return false;
}

// Swapping empties the queue, so each action is handed out once, in the order it was accepted.
std::vector<std::string> ReviewDialog::takeActions() {
  std::vector<std::string> out;
  out.swap(actions_);
  return out;
}

}  // namespace frontend
