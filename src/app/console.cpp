/*
 * Keeps one process-wide verbosity and one optional log-file sink, which the set-up replaces on
 * each call and the notices then read. Options parsed from the command line pass through the
 * set-up before notices follow them; until then verbosity is Normal and no file receives notices.
 * Output files take a separate path that uses neither.
 */
#include "app/console.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "engine/log.hpp"

namespace app {

namespace {
Verbosity current = Verbosity::Normal;
std::shared_ptr<engine::FileSink> logFileSink;  // --log-file, if any
}  // namespace

bool setupConsole(Verbosity v, const std::optional<std::string>& logFile, std::string* why,
                  std::shared_ptr<engine::LogSink> terminal) {
  current = v;
  auto& log = engine::log();
  log.clearSinks();
  // Dropped before the new file is tried, so after a failed open notice() no longer writes to the
  // earlier file.
  logFileSink.reset();
  const engine::LogLevel least = v == Verbosity::Quiet     ? engine::LogLevel::Error
                                 : v == Verbosity::Verbose ? engine::LogLevel::Info
                                                           : engine::LogLevel::Warning;
  // The level applies only to the default stderr sink; a given terminal sink does its own
  // filtering.
  log.addSink(terminal ? std::move(terminal) : std::make_shared<engine::StderrSink>(least));
  if (!logFile) return true;
  auto sink = std::make_shared<engine::FileSink>(*logFile);
  if (!sink->ok()) {
    if (why) *why = "cannot open the log file " + *logFile + ": " + std::strerror(errno);
    return false;
  }
  // Kept apart from the log so notice() can write to the file alone; through the log, the terminal
  // would show the notice twice.
  logFileSink = sink;
  log.addSink(sink);
  return true;
}

Verbosity verbosity() { return current; }

void addConsoleOptions(CLI::App& command, ConsoleOptions& o) {
  auto* verboseFlag = command.add_flag("-v,--verbose", o.verbose, "say more: the engine log's info lines on stderr");
  command.add_flag("-q,--quiet", o.quiet, "errors only: no notices and no warnings")->excludes(verboseFlag);
  command.add_option("--log-file", o.logFile, "append every line of the engine log to FILE (- for standard output)");
}

bool setUpConsoleOrSay(const ConsoleOptions& o, std::shared_ptr<engine::LogSink> terminal) {
  std::string why;
  const auto file = o.logFile.empty() ? std::nullopt : std::optional<std::string>(o.logFile);
  if (setupConsole(o.verbosity(), file, &why, std::move(terminal))) return true;
  std::cerr << "skyreach: " << why << "\n";
  return false;
}

void notice(std::string_view text) {
  // Quiet silences only the terminal; the log file still gets the notice.
  if (current != Verbosity::Quiet) std::cerr << "skyreach: " << text << "\n" << std::flush;
  // The file sink writes whole lines through stdio, which locks the stream per call.
  if (logFileSink) logFileSink->write({engine::LogLevel::Info, "notice: " + std::string(text)});
}

bool writeOutputFile(const std::string& path, std::string_view text, std::string* why) {
  if (isStandardOutput(path)) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (std::cout) return true;
    if (why) *why = "cannot write to standard output";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed before the test, so a failure to write buffered text, such as on a full disk, is
  // reported.
  out.flush();
  if (out) return true;
  if (why) *why = "cannot write " + path;
  return false;
}

}  // namespace app
