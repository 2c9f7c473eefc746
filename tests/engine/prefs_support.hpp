#pragma once
// Helpers of the saved-preferences tests: a scratch folder, file bytes, and
// checks run in a child process (as another user, or in a mount namespace
// of its own) whose findings come back as text.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace prefs_support {
namespace fs = std::filesystem;

// A fresh folder, removed with everything in it (modes put back first).
using TempDir = test_support::ScratchDir;

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Names in `dir`, sorted.
inline std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Collects failed checks as lines of text (gtest's macros do not work in a forked child).
class Checks {
 public:
  void expect(bool ok, const std::string& what) {
    if (!ok) failures_ += what + "\n";
  }
  const std::string& failures() const { return failures_; }

 private:
  std::string failures_;
};

// The prefix of a child's report that says the check could not be made here.
inline constexpr const char* kSkip = "SKIP: ";

// Root reads and writes any file whatever its mode; tests about modes run
// their checks as "nobody" when they run as root.
inline bool runningAsRoot() { return ::geteuid() == 0; }

// Runs `body` in a forked child and returns its report: "" when every check
// passed, else the failures (or kSkip and why). With `dropRoot`, a child of
// root first becomes "nobody". The child never returns into the caller.
inline std::string inChild(const std::function<std::string()>& body, bool dropRoot = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    if (dropRoot && runningAsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      report = std::string(kSkip) + "cannot switch to the user nobody";
    else
      report = body();
    for (size_t at = 0; at < report.size();) {
      ssize_t n = ::write(fds[1], report.data() + at, report.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    report += "the child ended abnormally (status " + std::to_string(status) + ")\n";
  return report;
}

}  // namespace prefs_support
