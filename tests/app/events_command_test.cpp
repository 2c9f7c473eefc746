// `skyreach events`: the log as a table or its JSON lines, and an error (not
// an empty table and status 0) when the log cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_commands.hpp"
#include "app_fixture.hpp"
#include "platform/event_log.hpp"

TEST_F(AppRun, EventsPrintsTheLogAndFailsOnALogItCannotRead) {
  std::ostringstream out, err;
  EXPECT_EQ(app::eventsPrint(dir, 0, false, out, err), 0);
  EXPECT_NE(err.str().find("no event log"), std::string::npos) << err.str();

  {
    platform::EventLog log(platform::EventLog::pathIn(dir));
    log.append("firebase", "LEVEL", {{"LEVEL_START", std::string("1")}});
  }
  out.str("");
  err.str("");
  EXPECT_EQ(app::eventsPrint(dir, 0, true, out, err), 0);
  EXPECT_NE(out.str().find("\"event\":\"LEVEL\""), std::string::npos) << out.str();

  std::filesystem::remove(platform::EventLog::pathIn(dir));
  std::filesystem::create_directories(platform::EventLog::pathIn(dir));  // printed nothing and exited 0
  out.str("");
  err.str("");
  EXPECT_EQ(app::eventsPrint(dir, 0, false, out, err), 1);
  EXPECT_NE(err.str().find("is a folder, not an event log"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}
