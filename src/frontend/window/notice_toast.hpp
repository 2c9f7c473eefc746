#pragma once
// The game's reminder, shown as a desktop toast when it falls due: the local
// notifications stand-in is polled about once a second (takeDue) and a due reminder
// slides in at the top right for a few seconds, as the system's notification would.
#include <optional>
#include <vector>

#include <imgui.h>

#include "frontend/window/canvas.hpp"
#include "platform/local_notifications.hpp"

namespace frontend {

inline constexpr double kToastSeconds = 6.0;

class NoticeToast {
 public:
  // `seconds`: the window's own clock (real time).
  void update(double seconds);
  void draw(ImDrawList* list, const Canvas& canvas, const std::vector<ImFont*>& fonts, double seconds);
  const std::optional<platform::Notification>& shown() const { return shown_; }

 private:
  double lastPoll_ = -1e9;
  double shownAt_ = 0;
  std::optional<platform::Notification> shown_;
};

}  // namespace frontend
