/*
 * Delivers each log line synchronously, on the writing thread, to the installed sinks. A single
 * mutex in Log covers both the sink list and the sinks' writes, so sinks need no locking of their
 * own. CaptureSink is also read from outside the log, so it borrows that mutex once it is added.
 * Code running inside a sink's write must not log or read an added capture, since the mutex is
 * already held and not recursive.
 */
#include "engine/log.hpp"

#include <algorithm>
#include <cstdio>

namespace engine {

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void StderrSink::write(const LogLine& line) {
  // Relies on LogLevel being declared from least to most severe; reordering the enum would change
  // what is filtered.
  if (static_cast<int>(line.level) < static_cast<int>(least_)) return;
  std::fprintf(stderr, "[%s] %s\n", logLevelName(line.level), line.text.c_str());
}

FileSink::FileSink(const std::string& path) {
  if (path == "-") {
    // Standard output belongs to the process, so owned_ is cleared to keep the destructor from
    // closing it.
    file_ = stdout;
    owned_ = false;
  } else {
    // If the open fails, file_ stays null: ok() reports false and write() drops its lines.
    file_ = std::fopen(path.c_str(), "a");
  }
}
FileSink::~FileSink() {
  if (file_ && owned_) std::fclose(file_);
}
void FileSink::write(const LogLine& line) {
  if (!file_) return;
  std::fprintf(file_, "[%s] %s\n", logLevelName(line.level), line.text.c_str());
  // Hands each line to the system at once, so a later crash does not lose it in the stdio buffer.
  std::fflush(file_);
}

std::vector<LogLine> CaptureSink::lines() const {
  // Until the sink is added to a log there is no lock to take, and the caller must keep access to
  // one thread.
  if (lock_) {
    std::lock_guard g(*lock_);
    return lines_;
  }
  return lines_;
}
std::vector<std::string> CaptureSink::texts() const {
  std::vector<std::string> out;
  for (auto& l : lines()) out.push_back(l.text);
  return out;
}
bool CaptureSink::contains(std::string_view text) const { return count(text) > 0; }
size_t CaptureSink::count(std::string_view text) const {
  // Counts on a copy, so the log is not blocked during the comparison.
  auto ls = lines();
  return static_cast<size_t>(std::count_if(ls.begin(), ls.end(), [&](const LogLine& l) { return l.text == text; }));
}
bool CaptureSink::containsSubstring(std::string_view text) const {
  for (auto& l : lines())
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}
void CaptureSink::clear() {
  if (lock_) {
    std::lock_guard g(*lock_);
    lines_.clear();
  } else {
    lines_.clear();
  }
}

Log::Log() = default;

Log& Log::instance() {
  static Log* log = [] {
    auto* l = new Log();  // never destroyed: threads may log during exit
    l->addSink(std::make_shared<StderrSink>());
    return l;
  }();
  return *log;
}

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{level, std::string(text)};
  std::lock_guard g(lock_);
  for (auto& s : sinks_) s->write(line);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard g(lock_);
  // Set before the sink joins the list and under the same lock, so no line can arrive while
  // readers still go unlocked.
  if (auto* cap = dynamic_cast<CaptureSink*>(sink.get())) cap->lock_ = &lock_;
  sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard g(lock_);
  // Removes every entry for this sink, including duplicates; an unknown sink changes nothing.
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void Log::clearSinks() {
  std::lock_guard g(lock_);
  sinks_.clear();
}

// The capture is added beside the existing sinks, which go on receiving every line.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) { Log::instance().addSink(sink_); }
ScopedLogCapture::~ScopedLogCapture() { Log::instance().removeSink(sink_); }

}  // namespace engine
