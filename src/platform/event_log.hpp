#pragma once
// The local analytics event log: what the analytics stand-ins received, one
// JSON object per line in "<data folder>/events.jsonl", so that a person can
// read it (`skyreach events`) and a test can assert on it.
//
//   {"time":"2026-12-22T23:55:43","service":"firebase","event":"LEVEL","params":{"LEVEL_START":"1"}}
//
// - "time" is the local clock's time (engine::LocalClock) when the event
//   arrived; "params" keeps the order the sender gave. Text values are JSON
//   strings, integer and double values JSON numbers. A parameter name given
//   twice keeps its last value in the file (the in-memory list keeps both).
// - Thread-safe: the services may be called from any thread. Each line is
//   written whole, with one write, before append() returns.
// - Whole records or none: an append that cannot be completed (a full disk)
//   is cut back to the last whole line and said once on the engine log.
// - A file that cannot be opened is reported once on the engine log; the
//   in-memory list still works. A last line left without its newline (a run
//   killed mid-write) is ended before the first append, so it costs only
//   itself.
// - Durable at sync(): the events appended before sync() returned survive a
//   power cut (fdatasync, and the folder synced once the file was created or
//   rotated). The game syncs the log after each save of the preferences, so
//   after a cut it holds at least what it held at the last save. Between
//   syncs a cut may drop lines, or leave zero bytes where a lost write was;
//   readFile skips those and keeps the lines after them.
// - Bounded: once the file would pass `maxBytes` it becomes "<file>.1"
//   (replacing the one before) and a new file starts; readFile reads both.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One event parameter: a name and a text, integer or double value.
struct Parameter {
  using Value = std::variant<std::string, int64_t, double>;
  std::string name;
  Value value;

  friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct LoggedEvent {
  std::string time;     // ISO local time, "2026-12-22T23:55:43"
  std::string service;  // "firebase" or "engine"
  std::string name;
  std::vector<Parameter> parameters;

  friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
};

class EventLog {
 public:
  static constexpr const char* fileName = "events.jsonl";
  static std::filesystem::path pathIn(const std::filesystem::path& dataDir) { return dataDir / fileName; }

  // Appends to `file` (created with its folder if missing); an empty path keeps memory only.
  static constexpr size_t kDefaultMaxBytes = 8u << 20;
  explicit EventLog(std::filesystem::path file = {}, size_t maxBytes = kDefaultMaxBytes);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void append(std::string_view service, std::string_view name, std::vector<Parameter> parameters);  // any thread
  std::vector<LoggedEvent> events() const;  // received since construction (or clear), oldest first
  void clear();                             // the in-memory list only; the file is kept
  bool sync();  // any thread; false (said once on the engine log) when the file could not be synced
  const std::filesystem::path& path() const { return path_; }

  // The JSON line of one event (no newline), and back. fromJsonLine returns
  // none for a line that is not such an object.
  static std::string toJsonLine(const LoggedEvent& event);
  static std::optional<LoggedEvent> fromJsonLine(std::string_view line);

  // The file the log rotates to: "<file>.1".
  static std::filesystem::path previousOf(const std::filesystem::path& file);
  // Reads a log file back, the rotated one before it first. `tail` > 0 keeps only the last `tail` events.
  // Unreadable lines (a crash mid-write, hand edits) are counted, not fatal.
  struct ReadResult {
    std::vector<LoggedEvent> events;
    size_t badLines = 0;
    bool fileFound = false;
    std::string error;  // set when the file exists but cannot be read (a folder, an I/O error)
  };
  static ReadResult readFile(const std::filesystem::path& file, size_t tail = 0);
  // Deletes a log file and the rotated one (the command line's reset); true if one was removed.
  // Meant for when the game is not running: an open log keeps its old file.
  static bool removeFile(const std::filesystem::path& file);

 private:
  mutable std::mutex lock_;
  std::filesystem::path path_;
  size_t maxBytes_;
  int fd_ = -1;                        // guarded by lock_
  bool writeFailureReported_ = false;  // guarded by lock_
  bool syncFailureReported_ = false;   // guarded by lock_
  bool folderDirty_ = false;           // guarded by lock_: the file's name awaits a folder sync
  void rotateLocked();
  std::vector<LoggedEvent> events_;  // guarded by lock_
};

}  // namespace platform
