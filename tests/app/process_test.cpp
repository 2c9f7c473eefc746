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

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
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
  auto first = proc::start({"--headless", "--autoplay", "--levels", "1-30", "--data-dir", dir}, root + "/first");
  ASSERT_GT(first.pid, 0);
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
  EXPECT_GE(prefs->getInt("Reward_Coins"), 50);
}

TEST_F(Folder, ReadOnlyCommandsCreateNoFolder) {
  const std::string dir = root + "/a/b/c";
  EXPECT_EQ(proc::run({"prefs", "get", "CLevel", "--data-dir", dir}, root + "/get"), 1);
  EXPECT_NE(proc::Child::slurp(root + "/get.err").find("no saved preference named 'CLevel'"), std::string::npos);
  EXPECT_EQ(proc::run({"prefs", "dump", "--data-dir", dir}, root + "/dump"), 0);
  EXPECT_EQ(proc::Child::slurp(root + "/dump.out"), "{}\n");
  EXPECT_EQ(proc::run({"events", "--data-dir", dir}, root + "/events"), 0);
  EXPECT_FALSE(fs::exists(root + "/a"));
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
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    std::string dir = root + "/" + std::to_string(sig);
    auto child = proc::start({"--headless", "--script", script, "--until-frame", "9000000", "--data-dir", dir},
                             dir + "-run");
    ASSERT_GT(child.pid, 0);
    runs.push_back({sig, dir, child});
  }
  std::this_thread::sleep_for(1500ms);  // frame 240 is long past
  for (auto& r : runs) ::kill(r.child.pid, r.sig);
  for (auto& r : runs) {
    SCOPED_TRACE(r.sig);
    auto status = proc::waitFor(r.child, 20s);
    if (!status) proc::killNow(r.child);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status)) << "died of signal " << WTERMSIG(*status);
    auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(r.dir));
    EXPECT_EQ(prefs->getString("player_name", "(missing)"), "Ярослава") << r.child.err();
  }
}
