#pragma once
// The store's in-app review dialog, as the review stand-in's presenter: a modal card
// with five stars, "Submit" and "Not now". Either button closes it and completes the
// launched flow (the store never tells the game what was chosen).
//
// attach()/detach() install and remove the presenter on the run's ReviewService.
// Script and --record names: "ReviewStar N" (1..5), "ReviewSubmit", "ReviewLater".
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/math.hpp"
#include "frontend/window/canvas.hpp"
#include "frontend/window/layout_check.hpp"

namespace frontend {

class ReviewDialog {
 public:
  ~ReviewDialog() { detach(); }
  void attach();
  void detach();
  bool open() const { return static_cast<bool>(done_); }
  int stars() const { return stars_; }
  void draw(ImDrawList* list, const Canvas& canvas, const std::vector<ImFont*>& fonts);
  void layout(const Canvas& canvas, std::vector<LayoutItem>& items) const;  // what draw() shows
  bool pointerDown(const Canvas& canvas, engine::Vec2 pixel);               // true while open: it is modal
  bool pointerUp(const Canvas& canvas, engine::Vec2 pixel);
  bool act(const std::string& name);
  std::vector<std::string> takeActions();

 private:
  struct Box {
    ImVec2 min, max;
    bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  };
  Box card(const Canvas& c) const;
  Box star(const Canvas& c, int index) const;  // 1..5
  Box submit(const Canvas& c) const;
  Box later(const Canvas& c) const;
  void finish(const char* action);

  bool attached_ = false;
  std::function<void()> done_;  // set while the dialog is up
  int stars_ = 0;
  std::string pressed_;
  std::vector<std::string> actions_;
};

}  // namespace frontend
