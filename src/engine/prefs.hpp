#pragma once
// Saved preferences: the persistent key-value store of 32-bit integers and
// texts that everything outliving a scene or a run lives in.
//
// Contract
// - All operations are synchronous and main-thread only (debug builds
//   assert; a write from another thread is a programming error).
// - Reads and writes work on memory. flush() commits every key changed since
//   the last flush (written or deleted) in one durable SQLite transaction;
//   scene loads and a normal quit flush too (the engine calls flush()). A
//   flush that fails keeps its changes pending for the next one and says so
//   on the log once, until a flush succeeds again.
// - A key is used with one type. Reading it with the other type returns the
//   default and writes a warning to the engine log; writing it with the
//   other type replaces the value and warns too. Writing the value a key
//   already holds is not a change (nothing pending, nothing written).
// - The file: WAL journal, synchronous=FULL, schema marked by user_version
//   and application_id, created in one immediate transaction that checks
//   again under the write lock (two processes may open a new file at once).
//   Keys and values are always bound, never SQL text.
// - Texts are stored as valid UTF-8: a written text with invalid bytes is
//   stored with U+FFFD in their place (and a warning); a text read from the
//   file is mended the same way. Keys are kept as they are.
// - open() never throws and never loses a store:
//   * only a file proven not to be ours (not SQLite, failed integrity check,
//     unknown schema, not a regular file) is renamed aside
//     ("<file>.corrupt-<timestamp>"), and a new store starts from the last
//     good copy (saveLastGood()) when there is a sound one, else from defaults;
//   * a store of ours made by a newer version (a higher user_version, or
//     tables beside ours) is never moved, reset or written: its keys are
//     read where they can be and the run goes on without saving;
//   * the schema is created (or, from an older version, migrated) in one
//     immediate transaction;
//   * any other failure (I/O, disk full, permission, read-only, locked)
//     leaves the file untouched: the values are read if they can be, and the
//     run goes on without saving (saving() false, flush() returns false);
//   * a row of another type (a real number, a blob, an integer out of the
//     32-bit range, written by another tool) is skipped with a warning that
//     names its key; the rest is kept, and so is the row in the file.
//   What happened goes to the engine log once, in one line (openMessage()).
// - openReadOnly() is for tools: it reads without writing anything, creates
//   nothing and moves nothing; readFailed() tells a file that could not be
//   read from one that is missing (nothing saved yet).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Prefs {
 public:
  using Value = std::variant<int32_t, std::string>;

  // A store backed by nothing: lives in memory only (tests, tools).
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens (creating) the SQLite file at `path` for the game. Returns a store
  // that is always usable; `openMessage()` says what went wrong, if anything.
  static std::unique_ptr<Prefs> open(const std::string& path);
  // Reads the file at `path` and writes nothing, ever (prefs dump).
  static std::unique_ptr<Prefs> openReadOnly(const std::string& path);
  // One key of the file at `path`, read with a keyed query (prefs get):
  // the cost does not grow with the store. Writes nothing, ever.
  struct OneKey {
    std::optional<Value> value;  // none when the key is missing (or the file)
    bool readFailed = false;     // a file is there but could not be read as ours
    std::string message;         // why it failed, or a note (a newer version made it)
  };
  static OneKey readOne(const std::string& path, std::string_view key);

  bool hasKey(std::string_view key) const;
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  void setInt(std::string_view key, int32_t value);
  std::string getString(std::string_view key, std::string_view def = "") const;
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  bool flush();  // false (and an error on the log) if the commit failed
  // Runs after each commit that flush() made durable (the run syncs its event log there).
  void setAfterCommit(std::function<void()> afterCommit) { afterCommit_ = std::move(afterCommit); }

  // After a session that saved cleanly (every flush succeeded, nothing
  // pending): copies the store to lastGoodPath() with SQLite's backup API,
  // atomically. open() starts from that copy when the store proves bad.
  // False when the session did not save cleanly or the copy failed (logged).
  bool saveLastGood();
  static std::string lastGoodPath(const std::string& path);  // "<path>.last-good"

  // Whole-store views, for the command line's dump and for tests.
  const std::map<std::string, Value, std::less<>>& all() const { return values_; }
  void clearAll();  // deletes every key (prefs reset); durable at the next flush

  const std::string& path() const { return path_; }
  const std::string& openMessage() const { return openMessage_; }  // empty when the file opened cleanly
  bool saving() const;  // flush() reaches the file (false for memory-only and read-only stores)
  bool readFailed() const { return readFailed_; }  // a file is there but its values could not be read
  const std::vector<std::string>& warnings() const { return warnings_; }  // rows skipped or mended at open
  size_t pendingChanges() const { return dirty_.size(); }

 private:
  struct Db;
  void markDirty(std::string_view key);
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
  std::unique_ptr<Db> db_;
  std::string path_;
  std::string openMessage_;
  std::vector<std::string> warnings_;
  bool readFailed_ = false;
  bool flushFailureReported_ = false;  // a failing flush says so once, until one succeeds
  bool flushFailed_ = false;           // the last flush failed
  std::function<void()> afterCommit_;
  bool sessionClean_ = true;  // no flush of this session failed
};

// a + b held at the 32-bit range: a counter at its top stays there instead
// of wrapping to a large negative number.
inline int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// Control characters (C0, DEL, C1) in UTF-8 text: refused in the player's
// name, escaped where a value reaches a terminal.
bool hasControlCharacter(std::string_view utf8);
std::string escapeControlCharacters(std::string_view utf8);  // each one as \uXXXX; the rest as it is
std::string withoutControlCharacters(std::string_view utf8);

}  // namespace engine
