#include "engine/prefs.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>  // renameat2

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/log.hpp"
#include "engine/thread.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

// The one schema this code knows. The CREATE text is compared letter for
// letter with the one stored in the file, so any other table shape, however
// close, counts as unknown. Bump kSchemaVersion when it changes.
constexpr int kSchemaVersion = 1;
constexpr int kApplicationId = 0x534b5952;  // "SKYR": marks the file as ours
constexpr const char* kCreateTable =
    "CREATE TABLE prefs ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "value ANY NOT NULL CHECK (typeof(value) = 'text' OR "
    "(typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))"
    ") STRICT, WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr int kBusyTimeoutMs = 2000;  // another instance of the game committing

const char* typeName(const Prefs::Value& v) { return std::holds_alternative<int32_t>(v) ? "an integer" : "a text"; }

std::string quoteKey(std::string_view key) { return "\"" + std::string(key) + "\""; }

// What probing a file found out.
enum class Verdict {
  Good,     // ours (or new and empty): the connection is ready, values loaded
  Bad,      // not ours or damaged: move the file aside
  Unusable  // cannot be used now (busy, read-only): leave the file alone
};

struct Probe {
  Verdict verdict = Verdict::Good;
  std::string reason;  // for Bad and Unusable: what is wrong, after "<path> "
  sqlite3* conn = nullptr;
};

// Runs one statement that yields rows; `row` is called for each. Returns
// the final result code.
template <class Row>
int query(sqlite3* conn, const char* sql, Row row) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(conn, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// Sorts an SQLite failure into the reason a person reads.
Probe failed(sqlite3* conn, int rc) {
  Probe p;
  std::string detail = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
  switch (rc & 0xff) {
    case SQLITE_NOTADB: p = {Verdict::Bad, "is not a SQLite database (" + detail + ")"}; break;
    case SQLITE_CORRUPT: p = {Verdict::Bad, "is corrupt (" + detail + ")"}; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: p = {Verdict::Unusable, "is locked by another process (" + detail + ")"}; break;
    case SQLITE_READONLY: p = {Verdict::Unusable, "is read-only (" + detail + ")"}; break;
    default: p = {Verdict::Bad, "cannot be opened (" + detail + ")"}; break;
  }
  if (conn) sqlite3_close_v2(conn);
  return p;
}

Probe badSchema(sqlite3* conn, std::string why) {
  sqlite3_close_v2(conn);
  return {Verdict::Bad, "has a schema this version does not know (" + why + ")", nullptr};
}

// Opens `path`, checks it is a sound database holding our schema (creating
// the schema in a new, empty file), sets durable commits and loads every
// value into `values`.
Probe probe(const std::string& path, std::map<std::string, Prefs::Value, std::less<>>& values) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec)) && !fs::is_regular_file(path, ec))
    return {Verdict::Bad, "is not a regular file", nullptr};

  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) return failed(conn, rc);
  sqlite3_extended_result_codes(conn, 1);
  sqlite3_busy_timeout(conn, kBusyTimeoutMs);
  sqlite3_db_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);  // no writable_schema tricks
  // Until the file is known good, closing must not checkpoint a leftover
  // WAL into it: a bad file goes aside exactly as found, its WAL beside it.
  sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(conn, "main") == 1) return failed(conn, SQLITE_READONLY);

  // Reading the header is the first real access: NOTADB shows here.
  int userVersion = -1, appId = 0;
  if ((rc = query(conn, "PRAGMA user_version", [&](sqlite3_stmt* st) { userVersion = sqlite3_column_int(st, 0); })))
    return failed(conn, rc);
  if ((rc = query(conn, "PRAGMA application_id", [&](sqlite3_stmt* st) { appId = sqlite3_column_int(st, 0); })))
    return failed(conn, rc);

  std::string integrity;
  rc = query(conn, "PRAGMA integrity_check(1)", [&](sqlite3_stmt* st) { integrity = columnText(st, 0); });
  if (rc) return failed(conn, rc);
  if (integrity != "ok") {
    sqlite3_close_v2(conn);
    // SQLite's report spans lines; the message must stay one line.
    const std::string banner = "*** in database main ***";
    if (integrity.rfind(banner, 0) == 0) integrity.erase(0, banner.size());
    for (char& ch : integrity)
      if (ch == '\n' || ch == '\r') ch = ' ';
    integrity.erase(0, integrity.find_first_not_of(' '));
    return {Verdict::Bad, "fails its integrity check (" + integrity + ")", nullptr};
  }

  std::vector<std::pair<std::string, std::string>> objects;  // name, CREATE text
  rc = query(conn, "SELECT name, sql FROM sqlite_schema ORDER BY name",
             [&](sqlite3_stmt* st) { objects.emplace_back(columnText(st, 0), columnText(st, 1)); });
  if (rc) return failed(conn, rc);

  const bool fresh = userVersion == 0 && appId == 0 && objects.empty();
  const bool ours = userVersion == kSchemaVersion && appId == kApplicationId && objects.size() == 1 &&
                    objects[0].first == "prefs" && objects[0].second == kCreateTable;
  if (!fresh && !ours) {
    std::string names;
    for (auto& [name, sql] : objects) names += (names.empty() ? "" : ", ") + name;
    return badSchema(conn, "user_version " + std::to_string(userVersion) +
                               (appId == kApplicationId ? "" : ", not marked as a Skyreach store") +
                               ", tables: " + (names.empty() ? std::string("none") : names));
  }

  // WAL with synchronous=FULL: every commit is fsynced before it returns,
  // and a process killed mid-commit leaves the previous commit intact.
  if ((rc = query(conn, "PRAGMA journal_mode=WAL", [](sqlite3_stmt*) {}))) return failed(conn, rc);
  if ((rc = sqlite3_exec(conn, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr))) return failed(conn, rc);

  if (fresh) {
    std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; PRAGMA user_version=" +
                         std::to_string(kSchemaVersion) + "; PRAGMA application_id=" +
                         std::to_string(kApplicationId) + "; COMMIT;";
    if ((rc = sqlite3_exec(conn, create.c_str(), nullptr, nullptr, nullptr))) return failed(conn, rc);
  }

  std::string badRow;
  rc = query(conn, "SELECT key, value FROM prefs", [&](sqlite3_stmt* st) {
    std::string key = columnText(st, 0);
    if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(st, 1);
      if (v >= INT32_MIN && v <= INT32_MAX) {
        values.emplace(std::move(key), static_cast<int32_t>(v));
        return;
      }
    } else if (sqlite3_column_type(st, 1) == SQLITE_TEXT) {
      values.emplace(std::move(key), columnText(st, 1));
      return;
    }
    if (badRow.empty()) badRow = "key " + quoteKey(key) + " holds a value of another type";
  });
  if (rc) {
    values.clear();
    return failed(conn, rc);
  }
  if (!badRow.empty()) {
    values.clear();
    return badSchema(conn, badRow);
  }
  sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {Verdict::Good, {}, conn};
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames `from` to `to` unless `to` exists; never replaces a file.
bool renameNoReplace(const std::string& from, const std::string& to, int& err) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  err = errno;
  if (err != EINVAL && err != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: check, then rename.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
    err = EEXIST;
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  err = errno;
  return false;
}

// Moves the store file (and the journals that belong to it) aside as
// "<path>.corrupt-<YYYYMMDD-HHMMSS>[-N]". Returns the new name, or an empty
// string and the cause in `error`.
std::string moveAside(const std::string& path, std::string& error) {
  const std::string base = path + ".corrupt-" + timestamp();
  std::string aside;
  int err = 0;
  for (int n = 1; n < 1000; ++n) {
    aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (renameNoReplace(path, aside, err)) break;
    if (err != EEXIST) {
      error = std::strerror(err);
      return {};
    }
    aside.clear();
  }
  if (aside.empty()) {
    error = "no free name beside it";
    return {};
  }
  // A write-ahead log or rollback journal left beside the old file must go
  // with it: SQLite would otherwise replay it into the new file.
  // An empty one holds nothing and is removed.
  for (const char* suffix : {"-wal", "-journal"}) {
    std::error_code ec;
    if (!fs::exists(path + suffix, ec)) continue;
    if (fs::file_size(path + suffix, ec) == 0) fs::remove(path + suffix, ec);
    else renameNoReplace(path + suffix, aside + suffix, err);
  }
  std::error_code ec;
  fs::remove(path + "-shm", ec);  // only an index of the WAL, rebuilt on open
  return aside;
}

void reportOpenProblem(const std::string& line) {
  log().error(line);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

struct Prefs::Db {
  sqlite3* conn = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  bool unsavedReported = false;  // a store without a file says so once

  ~Db() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    if (conn) sqlite3_close_v2(conn);  // checkpoints and removes the WAL
  }
};

Prefs::Prefs() = default;

Prefs::~Prefs() {
  if (!dirty_.empty() && db_ && db_->conn)
    log().warning("prefs: " + std::to_string(dirty_.size()) + " unsaved change(s) dropped at close of " + path_ +
                  " (flush() was not called)");
}

std::unique_ptr<Prefs> Prefs::open(const std::string& path) {
  auto prefs = std::make_unique<Prefs>();
  prefs->path_ = path;
  prefs->db_ = std::make_unique<Db>();

  Probe p = probe(path, prefs->values_);
  std::error_code ec;
  if (p.verdict == Verdict::Bad && !fs::exists(fs::symlink_status(path, ec)))
    p.verdict = Verdict::Unusable;  // nothing to move aside (e.g. its folder is missing)
  if (p.verdict == Verdict::Bad) {
    std::string error;
    std::string aside = moveAside(path, error);
    if (aside.empty()) {
      prefs->openMessage_ = "prefs: " + path + " " + p.reason + " and could not be moved aside (" + error +
                            "); starting from defaults, changes will not be saved";
      reportOpenProblem(prefs->openMessage_);
      return prefs;
    }
    prefs->openMessage_ =
        "prefs: " + path + " " + p.reason + "; moved aside to " + aside + ", starting from defaults";
    p = probe(path, prefs->values_);
    if (p.verdict != Verdict::Good) prefs->openMessage_ += "; the new file failed too: " + p.reason;
  } else if (p.verdict == Verdict::Unusable) {
    prefs->openMessage_ = "prefs: " + path + " " + p.reason + "; starting from defaults, changes will not be saved";
  }
  if (p.verdict != Verdict::Good) {
    prefs->values_.clear();
    reportOpenProblem(prefs->openMessage_);
    return prefs;
  }

  Db& db = *prefs->db_;
  db.conn = p.conn;
  if (sqlite3_prepare_v3(db.conn, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &db.upsert, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db.conn, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &db.remove, nullptr) != SQLITE_OK) {
    prefs->openMessage_ = "prefs: " + path + " cannot be used (" + sqlite3_errmsg(db.conn) +
                          "); changes will not be saved";
    sqlite3_close_v2(db.conn);
    db.conn = nullptr;
  }
  if (!prefs->openMessage_.empty()) reportOpenProblem(prefs->openMessage_);
  return prefs;
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int32_t Prefs::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  log().warning("prefs: key " + quoteKey(key) + " holds a text, read as an integer; returning the default " +
                std::to_string(def));
  return def;
}

std::string Prefs::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  log().warning("prefs: key " + quoteKey(key) + " holds an integer, read as a text; returning the default \"" +
                std::string(def) + "\"");
  return std::string(def);
}

void Prefs::setInt(std::string_view key, int32_t value) {
  ENGINE_ASSERT_MAIN_THREAD();
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else if (auto* v = std::get_if<int32_t>(&it->second)) {
    if (*v == value) return;  // unchanged: nothing to write
    *v = value;
  } else {
    log().warning("prefs: key " + quoteKey(key) + " held " + typeName(it->second) + ", now an integer");
    it->second = value;
  }
  markDirty(key);
}

void Prefs::setString(std::string_view key, std::string_view value) {
  ENGINE_ASSERT_MAIN_THREAD();
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else if (auto* v = std::get_if<std::string>(&it->second)) {
    if (*v == value) return;
    v->assign(value);
  } else {
    log().warning("prefs: key " + quoteKey(key) + " held " + typeName(it->second) + ", now a text");
    it->second = std::string(value);
  }
  markDirty(key);
}

void Prefs::deleteKey(std::string_view key) {
  ENGINE_ASSERT_MAIN_THREAD();
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  markDirty(key);
}

void Prefs::clearAll() {
  ENGINE_ASSERT_MAIN_THREAD();
  for (auto& [key, value] : values_) markDirty(key);
  values_.clear();
}

void Prefs::markDirty(std::string_view key) {
  auto at = dirty_.lower_bound(key);
  if (at == dirty_.end() || *at != key) dirty_.emplace_hint(at, key);
}

bool Prefs::flush() {
  ENGINE_ASSERT_MAIN_THREAD();
  if (dirty_.empty()) return true;
  if (!db_) {  // a memory-only store: nothing to make durable
    dirty_.clear();
    return true;
  }
  Db& db = *db_;
  if (!db.conn) {
    if (!db.unsavedReported) log().error("prefs: changes are not saved: " + openMessage_);
    db.unsavedReported = true;
    return false;
  }

  auto fail = [&](const char* what) {
    std::string msg = "prefs: could not save " + std::to_string(dirty_.size()) + " change(s) to " + path_ + " (" +
                      what + ": " + sqlite3_errmsg(db.conn) + "); they stay pending";
    sqlite3_reset(db.upsert);
    sqlite3_reset(db.remove);
    if (!sqlite3_get_autocommit(db.conn)) sqlite3_exec(db.conn, "ROLLBACK", nullptr, nullptr, nullptr);
    log().error(msg);
    return false;
  };

  if (sqlite3_exec(db.conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  // Both containers are sorted alike: when many keys changed, one walk
  // through the values beats a lookup per key.
  const bool walk = dirty_.size() * 8 >= values_.size();
  auto next = values_.begin();
  for (const std::string& key : dirty_) {
    auto it = values_.end();
    if (walk) {
      while (next != values_.end() && next->first < key) ++next;
      if (next != values_.end() && next->first == key) it = next;
    } else {
      it = values_.find(key);
    }
    sqlite3_stmt* st = it == values_.end() ? db.remove : db.upsert;
    // Keys and values are bound, never spliced into SQL; the strings outlive the step.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (it != values_.end()) {
      if (auto* i = std::get_if<int32_t>(&it->second))
        sqlite3_bind_int(st, 2, *i);
      else {
        const std::string& s = std::get<std::string>(it->second);
        sqlite3_bind_text(st, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    if (sqlite3_step(st) != SQLITE_DONE) return fail(it == values_.end() ? "delete" : "write");
    sqlite3_reset(st);
  }
  if (sqlite3_exec(db.conn, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  dirty_.clear();
  return true;
}

}  // namespace engine
