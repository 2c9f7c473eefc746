// The pending reminder: kept in notification.json, replaced by each
// schedule, removed by cancelAll, due by the local clock.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/local_clock.hpp"
#include "engine/log.hpp"
#include "platform/file_io.hpp"
#include "platform/local_notifications.hpp"
#include "temp_dir.hpp"

using engine::DateTime;
using platform::LocalNotifications;

namespace {

const platform::Colour blue{0.0f, 0.6f, 1.0f, 1.0f};

// The last argument turns parse exceptions off: malformed text gives a discarded value, and the
// test then fails on its comparisons instead of being thrown out of.
nlohmann::json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

TEST(LocalNotifications, ScheduleWritesTheReminderAndReplacesThePreviousOne) {
  platform_test::TempDir dir;
  // The clock stands still at 10:00, so the times written to the file can be compared exactly.
  engine::ManualLocalClock clock({2026, 3, 1, 10, 0, 0});
  engine::ScopedLocalClock useClock(clock);
  const auto file = LocalNotifications::pathIn(dir.path());
  LocalNotifications notes(file);
  EXPECT_FALSE(notes.pending());

  notes.schedule(3600, "Skyreach", "Play Skyreach now!!!", "app_icon", "icon_bell", blue);
  notes.schedule(86400, "Skyreach", "Second", "app_icon", "icon_bell", blue);

  ASSERT_TRUE(notes.pending());
  EXPECT_EQ(notes.pending()->text, "Second");
  // The delay is in seconds: 86400 is 24 hours, which takes 10:00 on 1 March to 10:00 on 2 March.
  // The earlier reminder, due at 11:00, is gone.
  EXPECT_EQ(notes.pending()->fireAt, (DateTime{2026, 3, 2, 10, 0, 0}));
  const auto j = readJson(file);
  EXPECT_EQ(j["text"], "Second");
  EXPECT_EQ(j["title"], "Skyreach");
  EXPECT_EQ(j["smallIcon"], "icon_bell");
  EXPECT_EQ(j["fireAt"], "2026-03-02T10:00:00");
  EXPECT_EQ(j["scheduledAt"], "2026-03-01T10:00:00");
  EXPECT_FLOAT_EQ(j["smallIconColour"][1].get<float>(), 0.6f);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // A second object on the same path reads the file when constructed, as the next start of the
  // game would. Comparing the whole reminder covers the fields not checked one by one above.
  LocalNotifications afterRestart(file);
  EXPECT_EQ(afterRestart.pending(), notes.pending());
}

TEST(LocalNotifications, CancelAllRemovesTheReminderAndItsFile) {
  platform_test::TempDir dir;
  const auto file = LocalNotifications::pathIn(dir.path());
  LocalNotifications notes(file);
  notes.schedule(60, "t", "x", "l", "s", blue);
  ASSERT_TRUE(std::filesystem::exists(file));
  notes.cancelAll();
  EXPECT_FALSE(notes.pending());
  EXPECT_FALSE(std::filesystem::exists(file));
  // A new object knows only what is on the disk, so this shows that the reminder cannot come back
  // after a restart.
  EXPECT_FALSE(LocalNotifications(file).pending());
  notes.cancelAll();  // nothing pending: still fine
}

TEST(LocalNotifications, DueFromTheFireTimeOnAndDeliveredOnce) {
  engine::ManualLocalClock clock({2026, 3, 1, 23, 59, 0});
  engine::ScopedLocalClock useClock(clock);
  LocalNotifications notes;
  // Crosses midnight: 120 seconds after 23:59:00 is 00:01:00 the next day. So 00:00:59 is still
  // too early, and 00:01:00 itself is already due.
  notes.schedule(120, "t", "x", "l", "s", blue);
  struct Case {
    DateTime now;
    bool due;
  };
  const Case cases[] = {
      {{2026, 3, 1, 23, 59, 0}, false},
      {{2026, 3, 2, 0, 0, 59}, false},
      {{2026, 3, 2, 0, 1, 0}, true},
      {{2026, 3, 5, 0, 0, 0}, true},
  };
  // Asking due() does not use the reminder up; takeDue() below does, and only once the time has
  // come. Its early call at 00:00:00 leaves the reminder pending for the next one.
  for (const auto& c : cases) EXPECT_EQ(notes.due(c.now), c.due) << c.now.toIsoString();

  EXPECT_FALSE(notes.takeDue({2026, 3, 2, 0, 0, 0}));
  EXPECT_TRUE(notes.takeDue({2026, 3, 2, 0, 1, 0}));
  EXPECT_FALSE(notes.pending());
  EXPECT_FALSE(notes.takeDue({2026, 3, 2, 0, 1, 0}));

  notes.schedule(-5, "t", "x", "l", "s", blue);  // a span in the past is due at once
  EXPECT_TRUE(notes.due(engine::LocalClock::now()));
}

TEST(LocalNotifications, AFileItDidNotWriteIsIgnoredWithAMessage) {
  platform_test::TempDir dir;
  const auto file = LocalNotifications::pathIn(dir.path());
  // In order: not JSON at all, an object without the fields, a colour with three components
  // instead of four, and a fire time on 30 February, a day that does not exist.
  const char* contents[] = {"garbage", "{}", R"({"title":"t","text":"x","largeIcon":"l","smallIcon":"s",
      "smallIconColour":[0,0,0],"scheduledAt":"2026-01-01T00:00:00","fireAt":"2026-01-01T00:00:00"})",
                            R"({"title":"t","text":"x","largeIcon":"l","smallIcon":"s",
      "smallIconColour":[0,0,0,1],"scheduledAt":"2026-01-01T00:00:00","fireAt":"2026-02-30T00:00:00"})"};
  for (const char* text : contents) {
    std::ofstream(file) << text;
    // A new capture for each text, so the message must come from this file and not from an earlier
    // round.
    engine::ScopedLogCapture capture;
    LocalNotifications notes(file);
    EXPECT_FALSE(notes.pending()) << text;
    EXPECT_TRUE(capture->containsSubstring("is not a reminder this game wrote")) << text;
  }
}

TEST(LocalNotifications, AFolderWhereTheFileShouldBeIsReportedNotThrownOn) {
  platform_test::TempDir dir;
  const auto file = LocalNotifications::pathIn(dir.path());
  // The folder inside makes this one non-empty, so a plain remove cannot clear it out of the way
  // either.
  std::filesystem::create_directories(file / "inside");
  engine::ScopedLogCapture capture;
  LocalNotifications notes(file);  // threw std::ios_base::failure out of the JSON reader
  EXPECT_FALSE(notes.pending());
  EXPECT_TRUE(capture->containsSubstring("is a folder, not a file"));
  notes.schedule(60, "t", "x", "l", "s", blue);  // cannot replace a folder: said so, kept in memory
  EXPECT_TRUE(notes.pending());
  EXPECT_TRUE(capture->containsSubstring("kept in memory only"));
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
}

TEST(LocalNotifications, TwoProcessesSavingAtOnceEachWriteAWholeReminder) {
  // Each LocalNotifications stands for one process: they share only the file.
  platform_test::TempDir dir;
  const auto file = LocalNotifications::pathIn(dir.path());
  // A temporary file left by another process (or still being written by it)
  // must not stand in the way: it was a fixed name before.
  std::filesystem::create_directories(file.string() + ".tmp");
  engine::ScopedLogCapture capture;
  // Each thread builds its own object, so no memory is shared between the two writers, and their
  // 200 replacements meet only at the file name.
  auto saveMany = [&](const char* title) {
    LocalNotifications notes(file);
    for (int i = 0; i < 100; ++i) notes.schedule(60 + i, title, "x", "l", "s", blue);
  };
  std::thread a(saveMany, "a"), b(saveMany, "b");
  a.join();
  b.join();
  // Read after both joins, when neither thread can log any more.
  EXPECT_FALSE(capture->containsSubstring("Notifications:")) << "a save failed";
  LocalNotifications reread(file);
  ASSERT_TRUE(reread.pending());
  // Whichever replacement came last wins, so either title is right; what matters is that the file
  // still reads as a complete reminder.
  EXPECT_TRUE(reread.pending()->title == "a" || reread.pending()->title == "b");
  size_t leftovers = 0;
  // rfind with position 0 matches only at the start of the name, so this counts the temporary
  // files of replacements and not the .tmp folder made above.
  for (auto& entry : std::filesystem::directory_iterator(dir.path()))
    leftovers += entry.path().filename().string().rfind(
                     "notification.json" + std::string(platform::kReplacementTempInfix), 0) == 0;
  EXPECT_EQ(leftovers, 0u) << "every temporary file is renamed or removed";
}
