#pragma once
// The engine log: lines with a level, written to every installed sink.
//
// Thread-safe: any thread may write (the ad network and analytics stand-ins
// log from their own threads). Sinks are called under the log's lock, in the
// order they were added, so a line reaches every sink whole and in order.
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };
const char* logLevelName(LogLevel level);  // "info", "warning", "error"

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogLine& line) = 0;  // called under the log's lock
};

// Writes "[level] text" to stderr, lines at `least` and above (warnings and errors
// unless verbose).
class StderrSink : public LogSink {
 public:
  explicit StderrSink(bool verbose = false) : least_(verbose ? LogLevel::Info : LogLevel::Warning) {}
  explicit StderrSink(LogLevel least) : least_(least) {}
  void write(const LogLine& line) override;

 private:
  LogLevel least_;
};

// Appends every line to a file ("-": standard output); the file is opened once,
// flushed per line.
class FileSink : public LogSink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  void write(const LogLine& line) override;
  bool ok() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = true;
};

// Keeps every line in memory; tests assert on it.
class CaptureSink : public LogSink {
 public:
  void write(const LogLine& line) override { lines_.push_back(line); }
  std::vector<LogLine> lines() const;          // a copy, safe from any thread
  bool contains(std::string_view text) const;  // some line equals text exactly
  bool containsSubstring(std::string_view text) const;
  size_t count(std::string_view text) const;  // lines equal to text
  std::vector<std::string> texts() const;     // just the texts, in order
  void clear();

 private:
  friend class Log;
  std::vector<LogLine> lines_;
  mutable std::mutex* lock_ = nullptr;  // the owning log's lock, set on add
};

class Log {
 public:
  static Log& instance();  // the process-wide log

  void write(LogLevel level, std::string_view text);
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

  void addSink(std::shared_ptr<LogSink> sink);
  void removeSink(const std::shared_ptr<LogSink>& sink);
  void clearSinks();

 private:
  Log();
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<LogSink>> sinks_;
};

inline Log& log() { return Log::instance(); }

// Installs a capture sink for the lifetime of the object (tests).
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  CaptureSink& sink() { return *sink_; }
  CaptureSink* operator->() { return sink_.get(); }

 private:
  std::shared_ptr<CaptureSink> sink_;
};

}  // namespace engine
