/*
 * Gives each test its own folder under /tmp, points the run options at it and drives autoplay or a
 * script through a new Runtime, handing back the exit status and the captured text. The Runtime is
 * local to its helper and is destroyed before the helper returns, so a test reads what the
 * finished run left in the folder.
 */
#pragma once
// A fresh data folder per test, removed afterwards; runs of the real game in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "platform/event_log.hpp"

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skyreach-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  app::RunOptions options(uint64_t seed = 1) {
    app::RunOptions o;
    o.dataDir = dir;
    o.seed = seed;
    return o;
  }

  // Plays the range; returns the exit status, the printed rows in `out`.
  int autoplay(int first, int last, std::string& out, uint64_t seed = 1) {
    app::Runtime rt(options(seed));
    std::ostringstream o, err;
    int rc = app::runAutoplay(rt, {first, last}, o, err);
    out = o.str();
    errors = err.str();
    return rc;
  }

  int script(const std::string& lines, std::string& err) {
    auto file = std::filesystem::path(dir) / "script.jsonl";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the run reads it.
    std::ofstream(file) << lines;
    app::Runtime rt(options());
    std::ostringstream o, e;
    int rc = app::runScript(rt, {file.string(), std::nullopt}, o, e);
    err = e.str();
    return rc;
  }

  std::vector<platform::LoggedEvent> events() {
    return platform::EventLog::readFile(platform::EventLog::pathIn(dir)).events;
  }

  static std::vector<std::string> rowsOf(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream in(out);
    std::string line;
    // Keeps the lines that begin with a digit, which drops headings and the summary line.
    while (std::getline(in, line))
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) rows.push_back(line);
    return rows;
  }

  std::string dir;
  std::string errors;
};
