#include "platform/link_opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/log.hpp"

extern char** environ;

namespace platform {

namespace {

constexpr std::string_view marketPrefix = "market://details?id=";
constexpr size_t maxLinkLength = 8192;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The link as it may be shown in a log line: control bytes made visible.
std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  if (s.size() > 200) out += "...";
  return out;
}

}  // namespace

bool isValidPackageName(std::string_view name) {
  size_t segments = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    const std::string_view seg =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (seg.empty() || !isAlpha(seg.front())) return false;
    for (char c : seg)
      if (!isAlpha(c) && !isDigit(c) && c != '_') return false;
    ++segments;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return segments >= 2;
}

std::string storeWebPage(std::string_view packageName) {
  return "https://play.google.com/store/apps/details?id=" + std::string(packageName);
}

std::optional<std::string> LinkOpener::resolve(std::string_view url, std::string* why) {
  const auto refuse = [&](std::string reason) -> std::optional<std::string> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (url.empty()) return refuse("empty link");
  if (url.size() > maxLinkLength) return refuse("link longer than " + std::to_string(maxLinkLength) + " characters");
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return refuse("control character in link");

  const size_t colon = url.find("://");
  const std::string scheme = lower(url.substr(0, colon));
  if (colon == std::string_view::npos || (scheme != "https" && scheme != "http" && scheme != "market"))
    return refuse("scheme not opened by the game (only https, http, market)");

  if (scheme == "market") {
    if (url.size() < marketPrefix.size() || lower(url.substr(0, marketPrefix.size())) != marketPrefix)
      return refuse("market link is not market://details?id=<package>");
    const std::string_view package = url.substr(marketPrefix.size());
    if (!isValidPackageName(package)) return refuse("'" + printable(package) + "' is not a valid package name");
    return storeWebPage(package);
  }
  const std::string_view rest = url.substr(colon + 3);
  if (rest.empty() || rest.front() == '/') return refuse("link has no host");
  return std::string(url);
}

LinkOpener::LinkOpener(LinkMode mode, std::string launcher) : mode_(mode), launcher_(std::move(launcher)) {}

LinkOpener::~LinkOpener() {
  {
    std::lock_guard g(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The reaper wakes within one poll; launchers still running are not waited
  // for (a browser may keep one alive) and are left to the system.
  if (reaper_.joinable()) reaper_.join();
}

bool LinkOpener::open(std::string_view url) {
  std::string why;
  const auto address = resolve(url, &why);
  if (!address) {
    engine::log().warning("Link not opened: " + why + ": " + printable(url));
    return false;
  }
  if (mode_ == LinkMode::Desktop && !launch(*address)) return false;
  std::lock_guard g(lock_);
  opened_.push_back(*address);
  return true;
}

bool LinkOpener::launch(const std::string& address) {
  // argv is built by hand: the address is one element, never split or interpreted.
  std::string program = launcher_;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The launcher (and the browser it starts) gets no stdin and none of our open files.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    engine::log().error("Link not opened: cannot start '" + launcher_ + "' (" + std::strerror(err) +
                        "); install xdg-utils or open " + printable(address) + " by hand.");
    return false;
  }
  {
    std::lock_guard g(lock_);
    running_.push_back(pid);
    // One thread for every launch of this opener: a thread per link kept a
    // stack mapped for each until the opener went away.
    if (!reaper_.joinable()) reaper_ = std::thread(&LinkOpener::reap, this);
  }
  changed_.notify_all();
  return true;
}

void LinkOpener::reap() {
  constexpr auto poll = std::chrono::milliseconds(50);
  std::unique_lock g(lock_);
  while (!stopping_) {
    if (running_.empty()) {
      changed_.wait(g, [&] { return stopping_ || !running_.empty(); });
      continue;
    }
    // Only our own children, each without blocking: a launcher that stays
    // (a browser started in the foreground) holds up no other.
    std::vector<std::pair<pid_t, int>> done;
    const size_t before = running_.size();
    for (size_t i = 0; i < running_.size();) {
      int status = 0;
      const pid_t r = waitpid(running_[i], &status, WNOHANG);
      if (r == 0 || (r < 0 && errno == EINTR)) {
        ++i;
        continue;
      }
      if (r > 0) done.emplace_back(running_[i], status);
      running_.erase(running_.begin() + static_cast<long>(i));  // reaped, or not ours to wait for (ECHILD)
    }
    if (!done.empty()) {
      g.unlock();
      for (auto [pid, status] : done)
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
          engine::log().warning("Link opener: '" + launcher_ + "' exited with status " +
                                std::to_string(WEXITSTATUS(status)));
      g.lock();
    }
    if (running_.size() != before) changed_.notify_all();
    if (!running_.empty()) changed_.wait_for(g, poll, [&] { return stopping_; });
  }
}

std::vector<std::string> LinkOpener::opened() const {
  std::lock_guard g(lock_);
  return opened_;
}

void LinkOpener::waitForLaunches() {
  std::unique_lock g(lock_);
  changed_.wait(g, [&] { return running_.empty() || stopping_; });
}

size_t LinkOpener::runningLaunches() const {
  std::lock_guard g(lock_);
  return running_.size();
}

}  // namespace platform
