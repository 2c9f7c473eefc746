#pragma once
// Saved preferences: the persistent key-value store of 32-bit integers and
// texts that everything outliving a scene or a run lives in.
//
// Contract
// - All operations are synchronous and main-thread only (debug builds
//   assert; a write from another thread is a programming error).
// - Reads and writes work on memory. flush() commits every key changed since
//   the last flush (written or deleted) in one durable SQLite transaction;
//   scene loads and a normal quit flush too (the engine calls flush()).
// - A key is used with one type. Reading it with the other type returns the
//   default and writes a warning to the engine log; writing it with the
//   other type replaces the value and warns too. Writing the value a key
//   already holds is not a change (nothing pending, nothing written).
// - The file: WAL journal, synchronous=FULL, schema marked by user_version
//   and application_id. Keys and values are always bound, never SQL text.
//   A store whose file could not be used keeps working in memory; its
//   flush() returns false.
// - open() never throws: a store file that cannot be opened, is not SQLite,
//   fails its integrity check or has an unknown schema is renamed aside
//   ("<file>.corrupt-<timestamp>"), the reason goes to the engine log and to
//   stderr in one line, and the store starts empty.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Prefs {
 public:
  using Value = std::variant<int32_t, std::string>;

  // A store backed by nothing: lives in memory only (tests, tools).
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Opens (creating) the SQLite file at `path`. Returns a store that is
  // always usable; `openMessage()` says what happened to a bad file.
  static std::unique_ptr<Prefs> open(const std::string& path);

  bool hasKey(std::string_view key) const;
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  void setInt(std::string_view key, int32_t value);
  std::string getString(std::string_view key, std::string_view def = "") const;
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  bool flush();  // false (and an error on the log) if the commit failed

  // Whole-store views, for the command line's dump and for tests.
  const std::map<std::string, Value, std::less<>>& all() const { return values_; }
  void clearAll();  // deletes every key (prefs reset); durable at the next flush

  const std::string& path() const { return path_; }
  const std::string& openMessage() const { return openMessage_; }  // empty when the file opened cleanly
  size_t pendingChanges() const { return dirty_.size(); }

 private:
  struct Db;
  void markDirty(std::string_view key);
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> dirty_;
  std::unique_ptr<Db> db_;
  std::string path_;
  std::string openMessage_;
};

}  // namespace engine
