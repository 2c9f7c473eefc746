// Opening links and store pages. The desktop mode's promise is tested for
// real: a stand-in launcher script writes down the arguments it received,
// and links full of shell syntax must arrive as exactly one argument with
// nothing executed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log.hpp"
#include "platform/link_opener.hpp"
#include "platform/store_page_opener.hpp"
#include "temp_dir.hpp"

using platform::LinkMode;
using platform::LinkOpener;

namespace {

// A launcher that records its argument count and each argument on a line.
std::string writeRecordingLauncher(const platform_test::TempDir& dir) {
  const auto script = dir / "launcher.sh";
  const auto out = dir / "argv.txt";
  // The first printf truncates argv.txt and the loop appends to it, so the file describes only the
  // latest run: one argument u gives "argc=1", then "arg=u". The quoted "$@" keeps an argument
  // with spaces whole, and %s prints it as data. The closing ls lists its own descriptors, which
  // it inherited through the shell, with the files they point to.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "printf 'argc=%s\\n' \"$#\" > '" << out.string() << "'\n"
                        << "for a in \"$@\"; do printf 'arg=%s\\n' \"$a\" >> '" << out.string() << "'; done\n"
                        << "ls -l /proc/self/fd > '" << (dir / "fds.txt").string() << "'\n";
  // The temporary ofstream above is closed at the end of its statement. That matters because Linux
  // refuses to execute a file that is still open for writing.
  chmod(script.c_str(), 0755);
  return script.string();
}

// A file that does not exist reads as an empty string, so a launcher that never ran shows up as a
// failed comparison rather than an exception.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(PackageName, FollowsJavaPackageRules) {
  // Valid rows have at least two parts separated by dots, each starting with a letter and going on
  // with letters, digits or underscores: "a.b.c_d9" passes, "com.1a" and "com._a" do not. Upper
  // case is accepted.
  const std::pair<const char*, bool> cases[] = {
      {"com.zelk.skyreach", true}, {"com.a", true},    {"a.b.c_d9", true},
      {"Com.Example.App_2", true}, {"com", false},     {"", false},
      {".com.a", false},           {"com.a.", false},  {"com..a", false},
      {"com.1a", false},           {"com._a", false},  {"com.a-b", false},
      {"com.a;rm -rf ~", false},   {"com.a b", false}, {"com.a&x=1", false},
      {"com.a/b", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(platform::isValidPackageName(name), valid) << name;
}

TEST(LinkOpener, ResolvesOnlyTheSchemesTheGameUses) {
  struct Case {
    const char* url;
    const char* resolved;
  };  // nullptr: refused
  // Web addresses come back unchanged, even with the scheme in capitals, while a market details
  // link becomes the store's https page. Everything after "id=" has to be a package name, so an
  // extra "&referrer=x" refuses the whole link. A leading dash is refused too, since a launcher
  // could take it for an option, and so are an address without a host and one with a line break.
  const Case cases[] = {
      {"https://example.test/privacy", "https://example.test/privacy"},
      {"http://example.test/more", "http://example.test/more"},
      {"HTTPS://example.test/", "HTTPS://example.test/"},
      {"market://details?id=com.zelk.skyreach", "https://play.google.com/store/apps/details?id=com.zelk.skyreach"},
      {"market://details?id=com.zelk.skyreach;touch x", nullptr},
      {"market://details?id=com.zelk.skyreach&referrer=x", nullptr},
      {"market://details?id=", nullptr},
      {"market://search?q=dragons", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.test/", nullptr},
      {"-https://example.test/", nullptr},
      {"--help", nullptr},
      {"https://", nullptr},
      {"https:///etc/passwd", nullptr},
      {"https://example.test/\nsecond", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a reason left by an earlier row cannot satisfy the check
    // for this one.
    std::string why;
    const auto resolved = LinkOpener::resolve(c.url, &why);
    if (c.resolved) {
      EXPECT_EQ(resolved, std::optional<std::string>(c.resolved)) << c.url;
    } else {
      EXPECT_EQ(resolved, std::nullopt) << c.url;
      EXPECT_FALSE(why.empty()) << c.url;
    }
  }
}

TEST(LinkOpener, RecordModeKeepsTheAddressesAndLogsRefusals) {
  engine::ScopedLogCapture capture;
  LinkOpener links(LinkMode::Record);
  EXPECT_TRUE(links.open("https://example.test/more-games"));
  EXPECT_TRUE(links.open("market://details?id=com.zelk.other"));
  EXPECT_FALSE(links.open("mailto:someone@example.test"));
  EXPECT_FALSE(links.open("market://details?id=not a package"));
  // The list holds the resolved addresses in the order opened: the market link appears as its web
  // page, and the two refused links leave no entry.
  EXPECT_EQ(links.opened(), (std::vector<std::string>{"https://example.test/more-games",
                                                      "https://play.google.com/store/apps/details?id=com.zelk.other"}));
  EXPECT_TRUE(capture->containsSubstring("Link not opened: scheme not opened by the game"));
  EXPECT_TRUE(capture->containsSubstring("Link not opened: 'not a package' is not a valid package name"));
}

TEST(LinkOpener, DesktopModeHandsShellSyntaxOverAsOneUninterpretedArgument) {
  platform_test::TempDir dir;
  const std::string launcher = writeRecordingLauncher(dir);
  const std::string marker = (dir / "pwned").string();
  // Each embedded touch has its own numbered marker, 1 to 5, so a marker file that appears tells
  // which construct was run: the semicolon, $( ), backticks, the pipe or &&. The second address
  // adds quotes, a glob, a tilde and a variable, which a shell would alter even without running
  // anything.
  const std::string urls[] = {
      "https://x.test/a;touch " + marker + "1&$(touch " + marker + "2)",
      "https://x.test/`touch " + marker + "3`|touch " + marker + "4 && touch " + marker + "5 'q' \"dq\" * ~ $HOME",
  };
  for (const auto& url : urls) {
    // A new opener for each address, so opened() below holds just that one.
    LinkOpener links(LinkMode::Desktop, launcher);
    ASSERT_TRUE(links.open(url));
    // open() returns while the script may still be running, so argv.txt can be read only after
    // this wait.
    links.waitForLaunches();
    EXPECT_EQ(readAll(dir / "argv.txt"), "argc=1\narg=" + url + "\n");
    EXPECT_EQ(links.opened(), std::vector<std::string>{url});
  }
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(std::filesystem::exists(marker + std::to_string(i))) << i;
}

TEST(LinkOpener, TheLauncherInheritsNoneOfTheGamesOpenFiles) {
  platform_test::TempDir dir;
  // Stays open until the test ends, so the descriptor exists in this process at the moment the
  // launcher is started.
  std::ofstream held(dir / "held-open.txt");  // stands for the event log, the preferences database
  LinkOpener links(LinkMode::Desktop, writeRecordingLauncher(dir));
  ASSERT_TRUE(links.open("https://example.test/"));
  links.waitForLaunches();
  const std::string fds = readAll(dir / "fds.txt");  // what a program the launcher runs holds open
  // The listing must show the ls command's own output file first. Otherwise an empty or failed
  // listing would pass the next check without proving anything.
  ASSERT_NE(fds.find("fds.txt"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("held-open.txt"), std::string::npos) << fds;
}

TEST(LinkOpener, DesktopModeOpensMarketLinksAsTheStoreWebPage) {
  platform_test::TempDir dir;
  LinkOpener links(LinkMode::Desktop, writeRecordingLauncher(dir));
  ASSERT_TRUE(links.open("market://details?id=com.zelk.skyreach"));
  links.waitForLaunches();
  // The launcher gets the resolved https address, never the market: form, so the desktop needs no
  // handler for that scheme.
  EXPECT_EQ(readAll(dir / "argv.txt"), "argc=1\narg=https://play.google.com/store/apps/details?id=com.zelk.skyreach\n");
}

TEST(LinkOpener, RefusedLinksNeverStartTheLauncher) {
  platform_test::TempDir dir;
  LinkOpener links(LinkMode::Desktop, writeRecordingLauncher(dir));
  EXPECT_FALSE(links.open("file:///etc/passwd"));
  EXPECT_FALSE(links.open("market://details?id=com.a;touch x"));
  // Gives a launcher started by mistake the time to write argv.txt. Without the wait, its absence
  // could just mean that the script had not got that far.
  links.waitForLaunches();
  EXPECT_FALSE(std::filesystem::exists(dir / "argv.txt"));
  EXPECT_TRUE(links.opened().empty());
}

TEST(LinkOpener, AMissingLauncherIsReportedNotOpened) {
  engine::ScopedLogCapture capture;
  LinkOpener links(LinkMode::Desktop, "/nonexistent/skyreach-launcher");
  // The failed start is known before open() returns, so the caller gets false and the address is
  // not added to opened().
  EXPECT_FALSE(links.open("https://example.test/"));
  EXPECT_TRUE(links.opened().empty());
  EXPECT_TRUE(capture->containsSubstring("cannot start '/nonexistent/skyreach-launcher'"));
}

TEST(StorePageOpener, OpensTheMarketLinkOrLogsInTheEditor) {
  engine::ScopedLogCapture capture;
  LinkOpener links(LinkMode::Record);
  platform::StorePageOpener store(links);
  EXPECT_TRUE(store.openStorePage("com.zelk.skyreach"));
  EXPECT_FALSE(store.openStorePage("com.zelk.skyreach&x=$(id)"));
  // From here on the opener logs the package name and returns false without passing a link on,
  // which is why the list below still holds only the first page.
  store.setEditor(true);
  EXPECT_FALSE(store.openStorePage("com.zelk.other"));
  EXPECT_EQ(links.opened(),
            std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.zelk.skyreach"});
  EXPECT_TRUE(
      capture->containsSubstring("StorePageOpener: the editor has no store; would open the page of com.zelk.other"));
}

namespace {
// Linux keeps one entry per thread of the process in this folder, so counting the entries counts
// the threads.
size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}
}  // namespace

TEST(LinkOpener, ManyOpensShareOneReaperThreadAndEveryLauncherIsReaped) {
  platform_test::TempDir dir;
  const auto script = dir / "slow.sh";
  // The sleep keeps launchers alive while the loop below starts more, so that many run at once and
  // some are still running when runningLaunches() is checked.
  std::ofstream(script) << "#!/bin/sh\nsleep 0.3\n";
  chmod(script.c_str(), 0755);
  {
    // One launch first, so that threads a runtime starts once on its first fork
    // (ThreadSanitizer's own) are counted in the baseline, not against the opener.
    LinkOpener warmUp(LinkMode::Desktop, script.string());
    ASSERT_TRUE(warmUp.open("https://example.test/warm-up"));
    warmUp.waitForLaunches();
  }
  // Taken after the warm-up opener is destroyed, so its reaper thread is not part of the baseline.
  const size_t before = threadCount();
  {
    LinkOpener links(LinkMode::Desktop, script.string());
    constexpr int kOpens = 40;
    for (int i = 0; i < kOpens; ++i) ASSERT_TRUE(links.open("https://example.test/" + std::to_string(i)));
    // A thread per link kept each one's stack mapped until the opener went away.
    EXPECT_LE(threadCount(), before + 1);
    EXPECT_GT(links.runningLaunches(), 0u);
    links.waitForLaunches();
    EXPECT_EQ(links.runningLaunches(), 0u);
    EXPECT_EQ(links.opened().size(), static_cast<size_t>(kOpens));
    // With no children left waitpid returns -1. A return of 0 would mean a child still running,
    // and a process id one that had ended but was not reaped until this call.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a launcher was left a zombie";
  }
  EXPECT_EQ(threadCount(), before) << "the reaper ends with its opener";
}

TEST(LinkOpener, AnOpenerGoesAwayWithoutWaitingForALauncherThatStays) {
  platform_test::TempDir dir;
  const auto script = dir / "stays.sh";
  std::ofstream(script) << "#!/bin/sh\nsleep 2\n";
  chmod(script.c_str(), 0755);
  // The measured span covers construction, launch and destruction. The script sleeps for 2
  // seconds, so a destructor that waited for it would overrun the 1 second limit. There is
  // deliberately no waitForLaunches() here.
  const auto start = std::chrono::steady_clock::now();
  {
    LinkOpener links(LinkMode::Desktop, script.string());
    ASSERT_TRUE(links.open("https://example.test/"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
