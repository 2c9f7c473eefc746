// The analytics stand-ins and their event log: what a person reads in
// events.jsonl, what a test reads from memory, and the failures a caller
// must survive.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/local_clock.hpp"
#include "engine/log.hpp"
#include "platform/analytics_service.hpp"
#include "platform/engine_analytics.hpp"
#include "platform/event_log.hpp"
#include "temp_dir.hpp"

using platform::EventLog;
using platform::LoggedEvent;
using platform::Parameter;

namespace {

// Returns the lines without their newlines, and a missing file gives an empty list, so a
// comparison with expected lines then fails instead of crashing.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(EventLog, WritesOneJsonObjectPerLineWithTimeServiceNameAndParameters) {
  platform_test::TempDir dir;
  // Time moves only through advance(1), so the first line must end in :43 and the three later ones
  // in :44.
  engine::ManualLocalClock clock({2026, 12, 22, 23, 55, 43});
  engine::ScopedLocalClock useClock(clock);
  // Both services hold this one log, so their events land in a single file in the order of the
  // calls, told apart by the service field.
  auto log = std::make_shared<EventLog>(EventLog::pathIn(dir.path()));
  platform::AnalyticsService firebase(log);
  platform::EngineAnalytics engineService(log);

  firebase.logEvent("LEVEL", {{"LEVEL_START", "1"}});
  clock.advance(1);
  engineService.customEvent("REWARD_AD", {{"REWARD_AD_CLICKED", "SKIP_LEVEL"}});
  firebase.logEvent("Level_3_Completed");
  // The value 0.012 is passed as a double and must come out as a bare JSON number, while "1" in
  // the first event stays a quoted string.
  firebase.logEvent("paid_ad_impressions_new",
                    {{"value", 0.012}, {"currency", "USD"}, {"precision", "Estimated"}, {"network", ""}});

  // Whole lines are compared, which pins the key order and the lack of spaces. An event without
  // parameters still writes "params":{}, because fromJsonLine refuses a line that has no params
  // object.
  EXPECT_EQ(
      fileLines(dir / "events.jsonl"),
      (std::vector<std::string>{
          R"({"time":"2026-12-22T23:55:43","service":"firebase","event":"LEVEL","params":{"LEVEL_START":"1"}})",
          R"({"time":"2026-12-22T23:55:44","service":"engine","event":"REWARD_AD","params":{"REWARD_AD_CLICKED":"SKIP_LEVEL"}})",
          R"({"time":"2026-12-22T23:55:44","service":"firebase","event":"Level_3_Completed","params":{}})",
          R"({"time":"2026-12-22T23:55:44","service":"firebase","event":"paid_ad_impressions_new","params":{"value":0.012,"currency":"USD","precision":"Estimated","network":""}})",
      }));
  const auto events = log->events();
  // A wrong count stops the test here, before events[1] could read past the end.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1],
            (LoggedEvent{"2026-12-22T23:55:44", "engine", "REWARD_AD", {{"REWARD_AD_CLICKED", "SKIP_LEVEL"}}}));
}

TEST(EventLog, ReadsTheFileBackAndKeepsTheLastEventsOnRequest) {
  platform_test::TempDir dir;
  const auto file = EventLog::pathIn(dir.path());
  {
    EventLog log(file);
    // The cast picks the integer form of the parameter value, so each event carries one integer
    // and one double to read back.
    for (int i = 0; i < 5; ++i) log.append("firebase", "E" + std::to_string(i), {{"n", int64_t{i}}, {"x", 0.5}});
  }
  {
    EventLog reopened(file);  // appends, never truncates
    reopened.append("engine", "E5", {});
    // Memory holds what this object appended, not what the file already had: one event here,
    // though the file now has six.
    EXPECT_EQ(reopened.events().size(), 1u);
  }
  // This adds three lines: one that is not JSON, one JSON object of the wrong shape and a blank
  // one. Two bad lines are expected below, so the blank one is skipped without being counted.
  std::ofstream(file, std::ios::app) << "not json\n{\"time\":1}\n\n";

  struct Case {
    size_t tail;
    std::vector<std::string> names;
  };
  // A tail of 0 means no limit, 2 keeps the newest two in file order, and 10 is more than the six
  // there are, so all come back.
  const Case cases[] = {
      {0, {"E0", "E1", "E2", "E3", "E4", "E5"}},
      {2, {"E4", "E5"}},
      {10, {"E0", "E1", "E2", "E3", "E4", "E5"}},
  };
  for (const auto& c : cases) {
    const auto read = EventLog::readFile(file, c.tail);
    EXPECT_TRUE(read.fileFound);
    // The count is the same for each tail, so it covers the whole file and not just the part that
    // was kept.
    EXPECT_EQ(read.badLines, 2u);
    std::vector<std::string> names;
    for (const auto& e : read.events) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << "tail " << c.tail;
  }
  const auto all = EventLog::readFile(file);
  // The number types must survive the file: 3 comes back as int64_t and 0.5 as double, or the
  // variants would compare unequal.
  EXPECT_EQ(all.events[3].parameters, (std::vector<Parameter>{{"n", int64_t{3}}, {"x", 0.5}}));
  EXPECT_FALSE(EventLog::readFile(dir / "missing.jsonl").fileFound);
  EXPECT_TRUE(EventLog::removeFile(file));
  EXPECT_FALSE(EventLog::readFile(file).fileFound);
  // The second removal finds nothing and says so by returning false.
  EXPECT_FALSE(EventLog::removeFile(file));
}

TEST(EventLog, JsonLinesRoundTripAndForeignLinesAreRefused) {
  // The quote and the newline in the name must be escaped, or one event would spread over two
  // lines. The values cover a string, a negative integer and a double that may be printed with an
  // exponent.
  const LoggedEvent event{
      "2026-01-02T03:04:05", "firebase", "we\"ird\nname", {{"a", "x"}, {"b", int64_t{-7}}, {"c", 1e-05}}};
  EXPECT_EQ(EventLog::fromJsonLine(EventLog::toJsonLine(event)), event);

  // The first entries are no event object at all, the middle ones lack a field or hold one of the
  // wrong type, and the last misses its closing outer brace, as a line cut short would.
  const char* refused[] = {
      "",
      "[]",
      "42",
      "{}",
      R"({"time":"t","service":"s","event":"e"})",
      R"({"time":"t","service":"s","event":"e","params":[]})",
      R"({"time":"t","service":"s","event":7,"params":{}})",
      R"({"time":"t","service":"s","event":"e","params":{"a":[1]}})",
      R"({"time":"t","service":"s","event":"e","params":{"a":"x"})",
  };
  // Refusal is an empty optional and not an exception, so a reader can count the line and go on.
  for (const char* line : refused) EXPECT_EQ(EventLog::fromJsonLine(line), std::nullopt) << line;
}

TEST(EventLog, ConcurrentSendersWriteWholeLinesInTheirOwnOrder) {
  platform_test::TempDir dir;
  auto log = std::make_shared<EventLog>(EventLog::pathIn(dir.path()));
  platform::AnalyticsService firebase(log);
  platform::EngineAnalytics engineService(log);
  constexpr int perThread = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value, because the loop changes t while earlier threads are
    // already running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        const std::vector<Parameter> params{{"thread", int64_t{t}}, {"i", int64_t{i}}};
        // Threads 1 and 3 send through firebase, 0 and 2 through the engine service, so the two
        // services compete for the same log.
        if (t % 2)
          firebase.logEvent("T", params);
        else
          engineService.customEvent("T", params);
      }
    });
  }
  // Joining first means that no append is still under way when the file and the memory are read.
  for (auto& th : threads) th.join();

  const auto read = EventLog::readFile(log->path());
  EXPECT_EQ(read.badLines, 0u);
  ASSERT_EQ(read.events.size(), 4u * perThread);
  // File and memory must agree on the order across threads too, so an append has to add to both as
  // one step.
  EXPECT_EQ(read.events, log->events());
  // Threads may interleave freely, but each one's own events must keep their order: next[t] is the
  // i expected next from thread t, running from 0 to 49.
  int64_t next[4] = {0, 0, 0, 0};
  for (const auto& e : read.events) {
    const auto t = std::get<int64_t>(e.parameters[0].value);
    EXPECT_EQ(std::get<int64_t>(e.parameters[1].value), next[t]++);
    EXPECT_EQ(e.service, t % 2 ? "firebase" : "engine");
  }
}

TEST(AnalyticsServices, InjectedFailuresThrowAndRecordNothing) {
  auto log = std::make_shared<EventLog>();
  platform::AnalyticsService firebase(log);
  platform::EngineAnalytics engineService(log);

  firebase.failures().failNext("firebase down");
  // The inner catch checks the message and throws again. Without the rethrow EXPECT_THROW would
  // see no exception and fail.
  EXPECT_THROW(
      {
        try {
          firebase.logEvent("A", {{"k", "v"}});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "firebase down");
          throw;
        }
      },
      std::runtime_error);
  firebase.logEvent("B");  // only the next call failed
  // Unlike failNext, this lasts until clear(), so both C and D throw, with and without parameters.
  engineService.failures().failAlways("engine down");
  EXPECT_THROW(engineService.customEvent("C"), std::runtime_error);
  EXPECT_THROW(engineService.customEvent("D", {{"k", "v"}}), std::runtime_error);
  engineService.failures().clear();
  engineService.customEvent("E");

  // A, C and D are missing from the list, which shows that a failing call throws before anything
  // reaches the log.
  std::vector<std::string> names;
  for (const auto& e : log->events()) names.push_back(e.service + ":" + e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"firebase:B", "engine:E"}));
}

TEST(AnalyticsServices, EngineEntriesActAsADictionaryAndFirebaseKeepsItsList) {
  auto log = std::make_shared<EventLog>();
  platform::AnalyticsService firebase(log);
  platform::EngineAnalytics engineService(log);
  // The second "a" replaces the value of the first, so three entries become two: a=3 and b=2. The
  // firebase call below keeps both of its entries with the same key.
  engineService.customEvent("X", {{"a", "1"}, {"b", "2"}, {"a", "3"}});
  firebase.logEvent("Y", {{"a", "1"}, {"a", "2"}});
  const auto events = log->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].parameters, (std::vector<Parameter>{{"a", "3"}, {"b", "2"}}));
  EXPECT_EQ(events[1].parameters, (std::vector<Parameter>{{"a", "1"}, {"a", "2"}}));
}

TEST(EventLog, AnUnwritableFileIsReportedAndMemoryStillWorks) {
  platform_test::TempDir dir;
  // A regular file in the place of the parent folder makes the path impossible to create, even for
  // root, which permission bits would not stop.
  std::ofstream(dir / "blocker") << "a file where a folder should be";
  // The capture starts before the log exists, so the message is caught whether the constructor or
  // the append reports it.
  engine::ScopedLogCapture capture;
  EventLog log(dir / "blocker" / "events.jsonl");
  log.append("firebase", "A", {});
  EXPECT_TRUE(capture->containsSubstring("Event log: cannot append to"));
  EXPECT_EQ(log.events().size(), 1u);
}

TEST(EventLog, ATornLastLineCostsOnlyItselfNotTheNextEvent) {
  platform_test::TempDir dir;
  const auto file = EventLog::pathIn(dir.path());
  {
    EventLog log(file);
    log.append("firebase", "BEFORE", {});
  }
  // The fragment has no newline. The next append must start a fresh line first, or AFTER would be
  // glued to the fragment and both would be lost.
  std::ofstream(file, std::ios::app) << R"({"time":"2026-01-01T00:00:00","service":"fire)";  // killed mid-write
  {
    EventLog log(file);
    log.append("firebase", "AFTER", {});
  }
  const auto read = EventLog::readFile(file);
  ASSERT_EQ(read.events.size(), 2u);
  EXPECT_EQ(read.events[0].name, "BEFORE");
  EXPECT_EQ(read.events[1].name, "AFTER");
  EXPECT_EQ(read.badLines, 1u);
}

TEST(EventLog, AnAppendTheDiskCannotTakeIsCutBackToTheLastWholeLine) {
  platform_test::TempDir dir;
  const auto file = EventLog::pathIn(dir.path());
  {
    EventLog log(file);
    log.append("firebase", "BEFORE", {});
  }
  // The size with one good line in the file. The limit is set relative to it, and the file must
  // return to exactly this size.
  const auto whole = std::filesystem::file_size(file);
  // A child whose files may not grow past a few bytes more: the next line
  // is half written when the limit (a full disk, as the process sees it) hits.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The limit is set in a child so that it cannot affect the other tests. The child leaves through
  // _exit, which skips the destructors, so it does not delete the temporary folder the parent
  // still needs.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With 40 bytes of room and 200 bytes of padding the line cannot fit. SIGXFSZ is ignored
    // above, so the write comes back short or with an error instead of killing the process.
    struct rlimit limit {
      static_cast<rlim_t>(whole + 40), static_cast<rlim_t>(whole + 40)
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    engine::ScopedLogCapture capture;
    EventLog log(file);
    log.append("firebase", "TOO_LONG_FOR_THE_DISK", {{"padding", std::string(200, 'p')}});
    // A second failure shows that the message is given once and not for each lost line, while
    // memory still takes both events.
    log.append("firebase", "ALSO_TOO_LONG", {{"padding", std::string(200, 'q')}});
    const bool saidOnce = capture->lines().size() == 1 && capture->containsSubstring("cannot append");
    ::_exit(saidOnce && log.events().size() == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "one line on the log, both events in memory: " << status;
  EXPECT_EQ(std::filesystem::file_size(file), whole) << "the half line was cut back";
  {
    // The parent has no limit, so this append works and must follow BEFORE directly, with no bad
    // line in between.
    EventLog log(file);
    log.append("firebase", "AFTER", {});
  }
  const auto read = EventLog::readFile(file);
  EXPECT_EQ(read.badLines, 0u);
  ASSERT_EQ(read.events.size(), 2u);
  EXPECT_EQ(read.events[1].name, "AFTER");
}

TEST(EventLog, ALongLogRotatesKeepingThePreviousFileAndIsReadWhole) {
  platform_test::TempDir dir;
  const auto file = EventLog::pathIn(dir.path());
  // A line here takes about 87 bytes, so some 47 fit into one file and 200 events force several
  // rotations.
  constexpr size_t kMax = 4096;
  int written = 0;
  {
    EventLog log(file, kMax);
    for (; written < 200; ++written) log.append("firebase", "EVENT", {{"n", int64_t{written}}});
  }
  EXPECT_LE(std::filesystem::file_size(file), kMax);
  ASSERT_TRUE(std::filesystem::exists(EventLog::previousOf(file)));
  EXPECT_LE(std::filesystem::file_size(EventLog::previousOf(file)), kMax);
  // Each file holds whole lines; together they hold the newest events in order.
  const auto read = EventLog::readFile(file);
  EXPECT_EQ(read.badLines, 0u);
  ASSERT_GT(read.events.size(), 40u);
  ASSERT_LT(read.events.size(), 200u) << "bounded: the oldest were dropped";
  // With N events read, entry i must be number 200 - N + i. If N were 90, they would run from 110
  // to 199 without a gap across the two files.
  for (size_t i = 0; i < read.events.size(); ++i)
    EXPECT_EQ(read.events[i].parameters[0].value, Parameter::Value(int64_t(200 - read.events.size() + i)));
  EXPECT_EQ(EventLog::readFile(file, 3).events.back().parameters[0].value, Parameter::Value(int64_t{199}));
  // Removing the log takes the rotated file with it, or old events would turn up again in the next
  // read.
  EXPECT_TRUE(EventLog::removeFile(file));
  EXPECT_FALSE(std::filesystem::exists(EventLog::previousOf(file)));
}

TEST(EventLog, ReadingAFolderNamedLikeTheLogIsAnError) {
  platform_test::TempDir dir;
  const auto file = EventLog::pathIn(dir.path());
  std::filesystem::create_directories(file);
  const auto read = EventLog::readFile(file);
  // Something is at the path, so it counts as found and the error text says what is wrong. A
  // missing file is the opposite: not found, with no error.
  EXPECT_TRUE(read.fileFound);
  EXPECT_NE(read.error.find("is a folder"), std::string::npos) << read.error;
  const auto missing = EventLog::readFile(dir / "none.jsonl");
  EXPECT_FALSE(missing.fileFound);
  EXPECT_TRUE(missing.error.empty());
}
