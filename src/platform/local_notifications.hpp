#pragma once
// Local notifications: the app schedules at most one reminder, shown after a
// time span even if the game is not running.
//
// The pending reminder is kept in "<data folder>/notification.json" so that
// it is visible, survives a restart and is replaced by each schedule();
// cancelAll() removes the file. The desktop window polls due() and shows a
// reminder whose time has come (takeDue()).
//
// Main thread. The file is written to a temporary file of its own (two
// running processes never share one) and renamed, so a crash leaves the old
// reminder or the new one, never half of one; an unreadable file (a folder
// of that name included) is reported on the engine log and treated as no
// reminder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/local_clock.hpp"

namespace platform {

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;  // 0..1 each
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct Notification {
  std::string title;
  std::string text;
  std::string largeIcon;  // the app's icon
  std::string smallIcon;  // e.g. the bell icon
  Colour smallIconColour;
  engine::DateTime scheduledAt;  // local time of schedule()
  engine::DateTime fireAt;       // scheduledAt + the time span
  friend bool operator==(const Notification&, const Notification&) = default;
};

class LocalNotifications {
 public:
  static constexpr const char* fileName = "notification.json";
  static std::filesystem::path pathIn(const std::filesystem::path& dataDir) { return dataDir / fileName; }

  // Loads the reminder pending in `file`, if any. An empty path keeps memory only.
  explicit LocalNotifications(std::filesystem::path file = {});

  void cancelAll();  // no reminder pending; the file is removed
  // Replaces any pending reminder with one due `timeSpanSeconds` from the
  // local clock's now (a span <= 0 is due at once).
  void schedule(int64_t timeSpanSeconds, std::string title, std::string text, std::string largeIcon,
                std::string smallIcon, Colour smallIconColour);

  const std::optional<Notification>& pending() const { return pending_; }
  bool due(const engine::DateTime& now) const { return pending_ && now >= pending_->fireAt; }
  std::optional<Notification> takeDue(const engine::DateTime& now);  // the due reminder, now delivered (removed)

  const std::filesystem::path& path() const { return path_; }

 private:
  void load();
  void save() const;

  std::filesystem::path path_;
  std::optional<Notification> pending_;
};

}  // namespace platform
