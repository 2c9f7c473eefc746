#pragma once
// The skyreach executable as a child process: started with its output in
// files, waited for with a deadline, killed at a chosen moment.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace proc {

inline const char* skyreachPath() { return SKYREACH_EXE; }

struct Child {
  pid_t pid = -1;
  std::string outFile, errFile;
  std::string out() const { return slurp(outFile); }
  std::string err() const { return slurp(errFile); }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Starts `skyreach args...` with stdout and stderr in `<stem>.out` / `<stem>.err`, in
// this process's environment or, given `env` ("NAME=value" each), in that one alone.
inline Child start(const std::vector<std::string>& args, const std::string& stem,
                   const std::vector<std::string>* env = nullptr) {
  Child c{-1, stem + ".out", stem + ".err"};
  std::vector<std::string> all = {skyreachPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, c.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> envCopy = env ? *env : std::vector<std::string>{};
  std::vector<char*> envp;
  for (auto& v : envCopy) envp.push_back(v.data());
  envp.push_back(nullptr);
  if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), env ? envp.data() : environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// The wait status once the child has ended, or none if it is still running
// after `timeout` (it is then left running).
inline std::optional<int> waitFor(const Child& c, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) return status;
    if (r < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Kills with SIGKILL and reaps.
inline int killNow(const Child& c) {
  ::kill(c.pid, SIGKILL);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return status;
}

// Runs to the end (or is killed after `timeout`); returns the exit status,
// or -1 when it had to be killed or did not exit normally.
inline int run(const std::vector<std::string>& args, const std::string& stem,
               std::chrono::milliseconds timeout = std::chrono::seconds(60),
               const std::vector<std::string>* env = nullptr) {
  Child c = start(args, stem, env);
  if (c.pid < 0) return -1;
  auto status = waitFor(c, timeout);
  if (!status) {
    killNow(c);
    return -1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace proc
