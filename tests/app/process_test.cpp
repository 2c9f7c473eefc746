// The executable against its saved data: two games on one folder, the
// commands beside a running game, quit signals, and read-only commands that
// create nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "process.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives a test a scratch folder that holds the scripts, the data folders and the children's
// captured output side by side. The tests name a data folder but do not create it, so whatever
// turns up there was made by the executable. Children are started or run to their end through
// proc, then judged by exit status, by captured text, and by reopening the store read-only.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array. If
    // it fails, the assertion leaves SetUp with root empty.
    char tmpl[] = "/tmp/skyreach-proc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

// Waits until `pid` holds the data folder's lock; false if it never does.
bool waitForHolder(const std::string& dir, pid_t pid, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (engine::DataDirLock::holder(dir) == pid) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

}  // namespace

TEST_F(Folder, ASecondGameOnTheSameFolderIsRefusedAndTheCommandsWorkBesideTheFirst) {
  const std::string dir = root + "/data";
  // Thirty levels keep this game going while the commands below run. Were it to end early, the
  // lock would be free and the second games would start instead of ending with 2.
  auto first = proc::start({"--headless", "--autoplay", "--levels", "1-30", "--data-dir", dir}, root + "/first");
  ASSERT_GT(first.pid, 0);
  // A pid alone does not show that the child has reached its lock; without the wait, the second
  // game could take the folder first.
  ASSERT_TRUE(waitForHolder(dir, first.pid, 20s)) << first.err();
  const std::string holder = "process " + std::to_string(first.pid);

  const std::string script = root + "/play.jsonl";
  std::ofstream(script) << "{\"frame\":222,\"click\":\"PlayGame\"}\n";
  for (auto mode : {std::vector<std::string>{"--headless", "--autoplay", "--levels", "1"},
                    std::vector<std::string>{"--headless", "--script", script}}) {
    mode.insert(mode.end(), {"--data-dir", dir});
    EXPECT_EQ(proc::run(mode, root + "/second"), 2);
    EXPECT_NE(proc::Child::slurp(root + "/second.err").find("is in use by " + holder), std::string::npos)
        << proc::Child::slurp(root + "/second.err");
  }

  EXPECT_EQ(proc::run({"prefs", "dump", "--data-dir", dir}, root + "/dump"), 0)
      << proc::Child::slurp(root + "/dump.err");
  // With exceptions turned off, text that is not JSON parses to a discarded value, which is no
  // object, so bad output fails the check rather than throwing.
  EXPECT_TRUE(nlohmann::json::parse(proc::Child::slurp(root + "/dump.out"), nullptr, false).is_object());
  EXPECT_EQ(proc::run({"events", "--data-dir", dir}, root + "/events"), 0);
  EXPECT_EQ(proc::run({"prefs", "set", "Fx", "1", "--data-dir", dir}, root + "/set"), 0);
  EXPECT_NE(proc::Child::slurp(root + "/set.err").find("(" + holder + "): it may overwrite 'Fx'"), std::string::npos)
      << proc::Child::slurp(root + "/set.err");

  proc::killNow(first);  // a crash: the folder is free again at once
  EXPECT_EQ(engine::DataDirLock::holder(dir), std::nullopt);
  EXPECT_EQ(proc::run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dir}, root + "/third"), 0)
      << proc::Child::slurp(root + "/third.err");
  auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dir));
  EXPECT_EQ(prefs->openMessage(), "");
  // At least 50, not exactly, since the first game may have won and saved levels before it was
  // killed.
  EXPECT_GE(prefs->getInt("Reward_Coins"), 50);
}

TEST_F(Folder, ReadOnlyCommandsCreateNoFolder) {
  const std::string dir = root + "/a/b/c";
  EXPECT_EQ(proc::run({"prefs", "get", "CLevel", "--data-dir", dir}, root + "/get"), 1);
  EXPECT_NE(proc::Child::slurp(root + "/get.err").find("no saved preference named 'CLevel'"), std::string::npos);
  EXPECT_EQ(proc::run({"prefs", "dump", "--data-dir", dir}, root + "/dump"), 0);
  EXPECT_EQ(proc::Child::slurp(root + "/dump.out"), "{}\n");
  EXPECT_EQ(proc::run({"events", "--data-dir", dir}, root + "/events"), 0);
  // None of a, b and c exists beforehand, so looking for the topmost one also catches a run that
  // made just part of the path.
  EXPECT_FALSE(fs::exists(root + "/a"));
}

TEST_F(Folder, AnEmptyDataFolderIsAMistakeNotTheDefaultFolder) {
  // HOME points into the scratch folder: a run that took "" as "the default"
  // would leave its files there.
  const std::string home = root + "/home";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("SKYREACH_DATA_DIR");
  const std::vector<std::vector<std::string>> commands = {
      {"--headless", "--autoplay", "--levels", "1", "--data-dir", ""},
      {"prefs", "dump", "--data-dir", ""},
      {"prefs", "set", "Fx", "1", "--data-dir", ""},
      {"events", "--data-dir", ""},
  };
  int n = 0;
  for (auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const std::string stem = root + "/empty" + std::to_string(n++);
    EXPECT_EQ(proc::run(args, stem), 2);
    EXPECT_NE(proc::Child::slurp(stem + ".err").find("--data-dir needs a folder"), std::string::npos)
        << proc::Child::slurp(stem + ".err");
  }
  EXPECT_FALSE(fs::exists(home + "/.local")) << "nothing written to the default folder";
}

TEST_F(Folder, SigtermSigintAndSighupQuitAsANormalQuitDoesAndKeepTheNameJustTyped) {
  // The header stores a typed name without flushing; only a normal quit (or
  // the next scene load, which never comes here) saves it.
  const std::string script = root + "/name.jsonl";
  std::ofstream(script) << nlohmann::json({{"frame", 240}, {"text", {"NameInput", "Ярослава"}}}).dump() << "\n";
  struct Run {
    int sig;
    std::string dir;
    proc::Child child;
  };
  std::vector<Run> runs;
  // Each run has its own folder, hence its own lock, so the three can play at once. The frame
  // limit lies far enough off that the signal, not the end of the replay, stops them.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    std::string dir = root + "/" + std::to_string(sig);
    auto child =
        proc::start({"--headless", "--script", script, "--until-frame", "9000000", "--data-dir", dir}, dir + "-run");
    ASSERT_GT(child.pid, 0);
    runs.push_back({sig, dir, child});
  }
  for (auto& r : runs) {
    if (waitForHolder(r.dir, r.child.pid, 20s)) continue;
    // FAIL returns from the test, so the children are killed first; otherwise they would play on
    // towards frame 9000000.
    for (auto& other : runs) proc::killNow(other.child);
    FAIL() << "a run never took its folder: " << r.child.err();
  }
  std::this_thread::sleep_for(1000ms);  // from the lock on, frame 240 takes a fraction of that
  for (auto& r : runs) ::kill(r.child.pid, r.sig);
  for (auto& r : runs) {
    SCOPED_TRACE(r.sig);
    auto status = proc::waitFor(r.child, 20s);
    if (!status) proc::killNow(r.child);
    ASSERT_TRUE(status) << "still running";
    // The signal has to be caught and turned into an exit: 143 for SIGTERM (15), 130 for SIGINT
    // (2), 129 for SIGHUP (1).
    EXPECT_TRUE(WIFEXITED(*status)) << "died of signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 128 + r.sig) << "as a shell reports a process the signal ended";
    EXPECT_EQ(r.child.out(), "") << "a replay stopped is not a replay done";
    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(r.dir));
    EXPECT_EQ(prefs->getString("player_name", "(missing)"), "Ярослава") << r.child.err();
  }
}

TEST_F(Folder, TwoGamesStartingTogetherOnANewFolderLeaveOneRunningAndTheStoreWhole) {
  for (int pair = 0; pair < 3; ++pair) {
    SCOPED_TRACE(pair);
    const std::string dir = root + "/new" + std::to_string(pair);
    std::vector<std::string> args = {"--headless", "--autoplay", "--levels", "1-30", "--data-dir", dir};
    // Started back to back with no wait between, so either may win the lock; three pairs give the
    // race more than one chance to go wrong.
    proc::Child a = proc::start(args, dir + "-a"), b = proc::start(args, dir + "-b");
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    // The one refused ends at once; the other plays on.
    std::optional<int> sa, sb;
    // b is polled just when a has not ended, and the loop stops at the first status, so at most
    // one of sa and sb is set. That is what lets the lines below tell the refused game from the
    // one still playing.
    for (auto until = std::chrono::steady_clock::now() + 20s; !sa && !sb && std::chrono::steady_clock::now() < until;) {
      sa = proc::waitFor(a, 10ms);
      if (!sa) sb = proc::waitFor(b, 10ms);
    }
    ASSERT_TRUE(sa || sb) << "neither was refused";
    const proc::Child& refused = sa ? a : b;
    const proc::Child& playing = sa ? b : a;
    const int status = sa ? *sa : *sb;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << refused.err();
    EXPECT_NE(refused.err().find("is in use by process " + std::to_string(playing.pid)), std::string::npos)
        << refused.err();
    proc::killNow(playing);
    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dir));
    EXPECT_EQ(prefs->openMessage(), "");
    // A .corrupt file would mean that one game took the other's half-made store for a damaged one
    // and put it aside.
    for (auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
  }
}
