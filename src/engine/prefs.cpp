#include "engine/prefs.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>  // renameat2
#include <unistd.h>
#include <utf8cpp/utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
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

// Keys are shown as they are stored; invalid bytes must not break the line.
std::string quoteKey(std::string_view key) {
  std::string shown;
  utf8::replace_invalid(key.begin(), key.end(), std::back_inserter(shown));
  return "\"" + shown + "\"";
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

bool isValidUtf8(std::string_view text) { return utf8::is_valid(text.begin(), text.end()); }

// What probing a file found out.
enum class Verdict {
  Good,     // ours (or new and empty): the connection is ready, values loaded
  Bad,      // proven not ours or damaged: move the file aside
  Unusable  // cannot be used now (I/O, space, permission, read-only, busy): leave the file alone
};

enum class Access { ReadWrite, ReadOnly };

struct Probe {
  Verdict verdict = Verdict::Good;
  std::string reason;  // for Bad and Unusable: what is wrong, after "<path> "
  sqlite3* conn = nullptr;
  bool fresh = false;  // the file held no store yet (read-only: nothing to read)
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

int exec(sqlite3* conn, const char* sql) { return sqlite3_exec(conn, sql, nullptr, nullptr, nullptr); }

std::string columnText(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// The operating system's side of a failure, in words.
std::string causeOf(int err) {
  switch (err) {
    case 0: return {};
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the file system is read-only";
    case ENOENT: return "its folder does not exist";
    default: return std::strerror(err);
  }
}

// The operating system's side of an SQLite failure, when SQLite kept one.
std::string osCause(sqlite3* conn) { return causeOf(conn ? sqlite3_system_errno(conn) : 0); }

// Sorts an SQLite failure into the reason a person reads. Only a file that
// SQLite itself calls not a database or corrupt counts as bad; everything
// else is a condition of the machine, and the file is left alone.
Probe failed(sqlite3* conn, int rc) {
  const std::string detail = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
  std::string cause = osCause(conn);
  auto because = [&](const std::string& fallback) { return cause.empty() ? fallback : cause; };
  Probe p;
  switch (rc & 0xff) {
    case SQLITE_NOTADB: p = {Verdict::Bad, "is not a SQLite database (" + detail + ")"}; break;
    case SQLITE_CORRUPT: p = {Verdict::Bad, "is corrupt (" + detail + ")"}; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: p = {Verdict::Unusable, "is locked by another process (" + detail + ")"}; break;
    case SQLITE_FULL: p = {Verdict::Unusable, "cannot be written: the disk is full (" + detail + ")"}; break;
    case SQLITE_READONLY:
      p = {Verdict::Unusable, "cannot be written: " + because("it is read-only") + " (" + detail + ")"};
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH: p = {Verdict::Unusable, "cannot be opened: permission denied (" + detail + ")"}; break;
    case SQLITE_CANTOPEN: p = {Verdict::Unusable, "cannot be opened: " + because("unknown cause") + " (" + detail + ")"}; break;
    case SQLITE_IOERR:
      p = {Verdict::Unusable, "cannot be used: " + because("an input/output error") + " (" + detail + ")"};
      break;
    default: p = {Verdict::Unusable, "cannot be used (" + detail + ")"}; break;
  }
  if (conn) sqlite3_close_v2(conn);
  return p;
}

Probe badSchema(sqlite3* conn, std::string why) {
  sqlite3_close_v2(conn);
  return {Verdict::Bad, "has a schema this version does not know (" + why + ")", nullptr};
}

// Reads what the store holds, inside the transaction the caller opened (so
// that a peer's schema creation is seen whole or not at all): the header's
// marks, the integrity check, the schema and, when the file is ours, every
// row. Returns Good with `fresh` set for a file without any schema yet.
// On anything but Good the connection is closed.
Probe inspect(sqlite3* conn, std::map<std::string, Prefs::Value, std::less<>>& values,
              std::vector<std::string>& warnings) {
  // Reading the header is the first real access: NOTADB shows here.
  int userVersion = -1, appId = 0, rc;
  if ((rc = query(conn, "PRAGMA user_version", [&](sqlite3_stmt* st) { userVersion = sqlite3_column_int(st, 0); })))
    return failed(conn, rc);
  if ((rc = query(conn, "PRAGMA application_id", [&](sqlite3_stmt* st) { appId = sqlite3_column_int(st, 0); })))
    return failed(conn, rc);

  // A row that breaks the table's CHECK (another tool wrote it, deaf to the
  // checks) is no damage to the file: the rows are sorted out one by one
  // below. The check's own switch keeps integrity_check off the constraints.
  std::string integrity;
  if ((rc = exec(conn, "PRAGMA ignore_check_constraints=1"))) return failed(conn, rc);
  rc = query(conn, "PRAGMA integrity_check(1)", [&](sqlite3_stmt* st) { integrity = columnText(st, 0); });
  if (rc) return failed(conn, rc);
  if ((rc = exec(conn, "PRAGMA ignore_check_constraints=0"))) return failed(conn, rc);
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
  if (fresh) return {Verdict::Good, {}, conn, true};
  if (!ours) {
    std::string names;
    for (auto& [name, sql] : objects) names += (names.empty() ? "" : ", ") + validUtf8(name);
    return badSchema(conn, "user_version " + std::to_string(userVersion) +
                               (appId == kApplicationId ? "" : ", not marked as a Skyreach store") +
                               ", tables: " + (names.empty() ? std::string("none") : names));
  }

  values.clear();
  warnings.clear();
  rc = query(conn, "SELECT key, value FROM prefs", [&](sqlite3_stmt* st) {
    std::string key = columnText(st, 0);
    const char* what = "a value of another type";
    switch (sqlite3_column_type(st, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        if (v >= INT32_MIN && v <= INT32_MAX) {
          values.emplace(std::move(key), static_cast<int32_t>(v));
          return;
        }
        what = "an integer outside the 32-bit range";
        break;
      }
      case SQLITE_TEXT: {
        std::string text = columnText(st, 1);
        if (!isValidUtf8(text)) {
          warnings.push_back("prefs: key " + quoteKey(key) +
                             " holds a text that is not valid UTF-8; its invalid bytes read as U+FFFD");
          text = validUtf8(text);
        }
        values.emplace(std::move(key), std::move(text));
        return;
      }
      case SQLITE_FLOAT: what = "a real number"; break;
      case SQLITE_BLOB: what = "a blob"; break;
      case SQLITE_NULL: what = "nothing (NULL)"; break;
    }
    warnings.push_back("prefs: key " + quoteKey(key) + " holds " + what +
                       ", neither an integer nor a text; skipped (the row stays in the file)");
  });
  if (rc) {
    values.clear();
    warnings.clear();
    return failed(conn, rc);
  }
  return {Verdict::Good, {}, conn, false};
}

// A file name as an SQLite URI (for the read-only flags), with the
// characters that URIs give a meaning escaped.
std::string fileUri(const std::string& path, bool immutable) {
  std::string uri = "file:";
  for (char ch : path) {
    if (ch == '%' || ch == '?' || ch == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
      uri += buf;
    } else {
      uri += ch;
    }
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return uri;
}

sqlite3* openConnection(const std::string& path, Access access, bool immutable, int& rc) {
  sqlite3* conn = nullptr;
  if (access == Access::ReadWrite)
    rc = sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                         nullptr);
  else
    rc = sqlite3_open_v2(fileUri(path, immutable).c_str(), &conn,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (conn) {
    sqlite3_extended_result_codes(conn, 1);
    sqlite3_busy_timeout(conn, kBusyTimeoutMs);
    sqlite3_db_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);  // no writable_schema tricks
    // Until the file is known good, closing must not checkpoint a leftover
    // WAL into it: a bad file goes aside exactly as found, its WAL beside it.
    sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  return conn;
}

// Changing the journal mode takes an exclusive lock without SQLite's busy
// handler: another process reading the new file at that moment makes it
// fail at once. Retry for as long as a busy handler would wait.
int switchToWal(sqlite3* conn) {
  for (int waitedMs = 0;; waitedMs += 5) {
    int rc = query(conn, "PRAGMA journal_mode=WAL", [](sqlite3_stmt*) {});
    if ((rc & 0xff) != SQLITE_BUSY || waitedMs >= kBusyTimeoutMs) return rc;
    sqlite3_sleep(5);
  }
}

// Opens `path` read-only and loads every value. A WAL store whose "-wal" is
// missing or empty holds everything in the main file and is read as
// immutable: a read-only connection would otherwise leave "-wal" and "-shm"
// behind, or fail where it cannot create them (a read-only folder, a full
// disk).
Probe probeReadOnly(const std::string& path, std::map<std::string, Prefs::Value, std::less<>>& values,
                    std::vector<std::string>& warnings) {
  std::error_code ec;
  const auto walSize = fs::file_size(path + "-wal", ec);
  const bool walHoldsCommits = !ec && walSize > 0;
  int rc = SQLITE_OK;
  sqlite3* conn = openConnection(path, Access::ReadOnly, !walHoldsCommits, rc);
  if (rc != SQLITE_OK) return failed(conn, rc);
  if ((rc = exec(conn, "BEGIN"))) return failed(conn, rc);
  Probe p = inspect(conn, values, warnings);
  if (p.verdict != Verdict::Good) return p;
  exec(conn, "COMMIT");
  return p;
}

// Opens `path` for the game: checks it is a sound database holding our
// schema (creating the schema in a new, empty file), sets durable commits
// and loads every value into `values`.
Probe probeReadWrite(const std::string& path, std::map<std::string, Prefs::Value, std::less<>>& values,
                     std::vector<std::string>& warnings) {
  int rc = SQLITE_OK;
  sqlite3* conn = openConnection(path, Access::ReadWrite, false, rc);
  if (rc != SQLITE_OK) return failed(conn, rc);
  if (sqlite3_db_readonly(conn, "main") == 1) {
    // SQLite fell back to read-only: say why, as the system sees it.
    std::string cause = ::access(path.c_str(), W_OK) != 0 ? causeOf(errno) : std::string("it is read-only");
    sqlite3_close_v2(conn);
    return {Verdict::Unusable, "cannot be written: " + cause, nullptr};
  }

  if ((rc = exec(conn, "BEGIN"))) return failed(conn, rc);
  Probe p = inspect(conn, values, warnings);
  if (p.verdict != Verdict::Good) return p;
  exec(conn, "COMMIT");

  // WAL with synchronous=FULL: every commit is fsynced before it returns,
  // and a process killed mid-commit leaves the previous commit intact.
  if ((rc = switchToWal(conn))) return failed(conn, rc);
  if ((rc = exec(conn, "PRAGMA synchronous=FULL"))) return failed(conn, rc);

  if (p.fresh) {
    // Another process may be creating the store right now: take the write
    // lock, look again, and create only what is still missing.
    if ((rc = exec(conn, "BEGIN IMMEDIATE"))) return failed(conn, rc);
    p = inspect(conn, values, warnings);
    if (p.verdict != Verdict::Good) return p;
    if (p.fresh) {
      const std::string create = std::string(kCreateTable) + "; PRAGMA user_version=" +
                                 std::to_string(kSchemaVersion) +
                                 "; PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
      if ((rc = exec(conn, create.c_str()))) {
        exec(conn, "ROLLBACK");
        return failed(conn, rc);
      }
    }
    if ((rc = exec(conn, "COMMIT"))) {
      exec(conn, "ROLLBACK");
      return failed(conn, rc);
    }
    p.fresh = false;
  }
  sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return p;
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

// One line on the engine log (whose stderr sink shows it to a person).
void reportOpenProblem(const std::string& line) { log().error(line); }

}  // namespace

struct Prefs::Db {
  sqlite3* conn = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;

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
  auto& values = prefs->values_;
  auto& warnings = prefs->warnings_;
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(path, ec));

  Probe p;
  if (existed && !fs::is_regular_file(path, ec)) p = {Verdict::Bad, "is not a regular file", nullptr};
  else p = probeReadWrite(path, values, warnings);

  if (p.verdict == Verdict::Bad && !fs::exists(fs::symlink_status(path, ec)))
    p.verdict = Verdict::Unusable;  // nothing to move aside
  if (p.verdict == Verdict::Bad) {
    values.clear();
    warnings.clear();
    std::string error;
    std::string aside = moveAside(path, error);
    if (aside.empty()) {
      prefs->readFailed_ = true;
      prefs->openMessage_ = "prefs: " + path + " " + p.reason + " and could not be moved aside (" + error +
                            "); starting from defaults, changes will not be saved";
      reportOpenProblem(prefs->openMessage_);
      return prefs;
    }
    prefs->openMessage_ =
        "prefs: " + path + " " + p.reason + "; moved aside to " + aside + ", starting from defaults";
    p = probeReadWrite(path, values, warnings);
    if (p.verdict != Verdict::Good) {
      values.clear();
      prefs->openMessage_ += "; the new file failed too: " + p.reason + "; changes will not be saved";
    }
  } else if (p.verdict == Verdict::Unusable) {
    // The file stays exactly as it is; the run uses what can be read of it.
    Probe r;
    if (existed) r = probeReadOnly(path, values, warnings);
    else r.verdict = Verdict::Unusable;
    std::string what;
    if (r.verdict == Verdict::Good && !r.fresh) {
      sqlite3_close_v2(r.conn);
      what = "; left untouched: its saved values are used, but changes will not be saved";
    } else {
      if (r.verdict == Verdict::Good) sqlite3_close_v2(r.conn);  // an empty file: nothing saved yet
      values.clear();
      warnings.clear();
      prefs->readFailed_ = existed && r.verdict != Verdict::Good;
      what = existed ? "; left untouched, starting from defaults, changes will not be saved"
                     : "; starting from defaults, changes will not be saved";
    }
    prefs->openMessage_ = "prefs: " + path + " " + p.reason + what;
  }
  for (auto& w : warnings) log().warning(w);
  if (p.verdict != Verdict::Good) {
    reportOpenProblem(prefs->openMessage_);
    return prefs;
  }

  Db& db = *prefs->db_;
  db.conn = p.conn;
  if (sqlite3_prepare_v3(db.conn, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &db.upsert, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db.conn, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &db.remove, nullptr) != SQLITE_OK) {
    prefs->openMessage_ = "prefs: " + path + " cannot be used (" + sqlite3_errmsg(db.conn) +
                          "); changes will not be saved";
    sqlite3_finalize(db.upsert);
    sqlite3_finalize(db.remove);
    db.upsert = db.remove = nullptr;
    sqlite3_close_v2(db.conn);
    db.conn = nullptr;
  }
  if (!prefs->openMessage_.empty()) reportOpenProblem(prefs->openMessage_);
  return prefs;
}

std::unique_ptr<Prefs> Prefs::openReadOnly(const std::string& path) {
  auto prefs = std::make_unique<Prefs>();
  prefs->path_ = path;
  prefs->db_ = std::make_unique<Db>();  // without a connection: nothing is ever written
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return prefs;  // nothing saved yet
  Probe p;
  if (!fs::is_regular_file(path, ec)) p = {Verdict::Bad, "is not a regular file", nullptr};
  else p = probeReadOnly(path, prefs->values_, prefs->warnings_);
  if (p.verdict == Verdict::Good) {
    sqlite3_close_v2(p.conn);
    for (auto& w : prefs->warnings_) log().warning(w);
    return prefs;
  }
  prefs->values_.clear();
  prefs->warnings_.clear();
  prefs->readFailed_ = true;
  prefs->openMessage_ = "prefs: " + path + " " + p.reason +
                        (p.verdict == Verdict::Bad ? "; the game will move it aside when it next starts" : "");
  return prefs;
}

bool Prefs::saving() const { return db_ && db_->conn; }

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

void Prefs::setString(std::string_view key, std::string_view text) {
  ENGINE_ASSERT_MAIN_THREAD();
  std::string mended;
  std::string_view value = text;
  if (!isValidUtf8(text)) {
    mended = validUtf8(text);
    value = mended;
    log().warning("prefs: the text for key " + quoteKey(key) +
                  " is not valid UTF-8; its invalid bytes are stored as U+FFFD");
  }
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
  if (!db.conn) return false;  // open() said once that changes will not be saved

  auto fail = [&](const char* what) {
    std::string msg = "prefs: could not save " + std::to_string(dirty_.size()) + " change(s) to " + path_ + " (" +
                      what + ": " + sqlite3_errmsg(db.conn) + "); they stay pending";
    sqlite3_reset(db.upsert);
    sqlite3_reset(db.remove);
    if (!sqlite3_get_autocommit(db.conn)) sqlite3_exec(db.conn, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!flushFailureReported_) log().error(msg);
    flushFailureReported_ = true;  // a full disk must not fill the log at every scene load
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
  if (flushFailureReported_) log().info("prefs: saved again to " + path_);
  flushFailureReported_ = false;
  return true;
}

}  // namespace engine
