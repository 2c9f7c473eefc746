#pragma once
// Opening links: store pages, more games, the privacy policy.
//
// Only the schemes the game uses are opened: https, http, and market
// ("market://details?id=<package>", opened as the store's web page for that
// package). Anything else is refused with a line on the engine log.
//
// Two modes:
// - Record (tests, headless): the address is kept in opened(), nothing runs.
// - Desktop: the address is handed to a launcher program ("xdg-open") as ONE
//   argument of a process started with posix_spawnp: no shell ever sees it,
//   so metacharacters in a link stay plain characters. Launchers that
//   exited are reaped by one helper thread per opener (started with the
//   first launch, ended with the opener), however many links are opened;
//   waitForLaunches() waits until every launcher has exited (tests).
//
// Links may come from configuration files and downloaded cross-promotion
// data, so they are treated as outside input: control characters and
// malformed package names are refused.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// Java package rules: two or more dot-separated segments of [A-Za-z][A-Za-z0-9_]*.
bool isValidPackageName(std::string_view name);
// "https://play.google.com/store/apps/details?id=<package>"
std::string storeWebPage(std::string_view packageName);

enum class LinkMode { Record, Desktop };

class LinkOpener {
 public:
  explicit LinkOpener(LinkMode mode = LinkMode::Record, std::string launcher = "xdg-open");
  ~LinkOpener();  // does not wait for launchers still running (a browser may keep one alive)
  LinkOpener(const LinkOpener&) = delete;
  LinkOpener& operator=(const LinkOpener&) = delete;

  // The address that would be handed on for `url` (market -> web page), or
  // none with the reason in `why` when the link is refused.
  static std::optional<std::string> resolve(std::string_view url, std::string* why = nullptr);

  // Opens `url`; false when refused or the launcher could not be started.
  // Any thread.
  bool open(std::string_view url);

  std::vector<std::string> opened() const;  // addresses handed on (resolved), oldest first
  void waitForLaunches();                   // until every launched process has exited and been reaped
  size_t runningLaunches() const;           // launched, not yet reaped
  LinkMode mode() const { return mode_; }

 private:
  bool launch(const std::string& address);
  void reap();  // the reaper thread

  LinkMode mode_;
  std::string launcher_;
  mutable std::mutex lock_;
  std::condition_variable changed_;  // a launch was added, one was reaped, or stopping_
  std::vector<std::string> opened_;  // guarded by lock_
  std::vector<pid_t> running_;       // guarded by lock_
  bool stopping_ = false;            // guarded by lock_
  std::thread reaper_;               // started with the first launch
};

}  // namespace platform
