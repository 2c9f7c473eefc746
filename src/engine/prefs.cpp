// The saved preferences: an SQLite store of typed keys (prefs.hpp has the contract).
//
// Index:
//   schema and probing     the one known schema, result codes sorted into reasons,
//                          loading rows, reading a file's header, checks and schema
//   connections            file URIs, read-only and game connections, WAL switch
//   moving files           timestamps, rename without replace, moving a bad store
//                          aside, the last good copy (backup and restore)
//   open                   Prefs::open (probe, repair, move aside, restore),
//                          openReadOnly, readOne
//   control characters     the checks and escapes for keys and texts shown to people
//   values                 get, set, delete, clear, the dirty keys
//   saving                 flush in one transaction, saveLastGood
#include "engine/prefs.hpp"

#include "engine/data_dir_file.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>
#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
  Good,      // ours (or new and empty): the connection is ready, values loaded
  Bad,       // proven not ours or damaged: move the file aside
  Unusable,  // cannot be used now (I/O, space, permission, read-only, busy): leave the file alone
  Newer      // ours, from a newer version of the game: values read if they can be, never written
};

enum class Access { ReadWrite, ReadOnly };

struct Probe {
  Verdict verdict = Verdict::Good;
  std::string reason;  // for Bad and Unusable: what is wrong, after "<path> "
  sqlite3* conn = nullptr;
  bool fresh = false;      // the file held no store yet (read-only: nothing to read)
  bool transient = false;  // an input/output error: trying again may succeed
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
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "the file system is read-only";
    case ENOENT:
      return "its folder does not exist";
    default:
      return std::strerror(err);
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
    case SQLITE_NOTADB:
      p = {Verdict::Bad, "is not a SQLite database (" + detail + ")"};
      break;
    case SQLITE_CORRUPT:
      p = {Verdict::Bad, "is corrupt (" + detail + ")"};
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      p = {Verdict::Unusable, "is locked by another process (" + detail + ")"};
      break;
    case SQLITE_FULL:
      p = {Verdict::Unusable, "cannot be written: the disk is full (" + detail + ")"};
      break;
    case SQLITE_READONLY:
      p = {Verdict::Unusable, "cannot be written: " + because("it is read-only") + " (" + detail + ")"};
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      p = {Verdict::Unusable, "cannot be opened: permission denied (" + detail + ")"};
      break;
    case SQLITE_CANTOPEN:
      p = {Verdict::Unusable, "cannot be opened: " + because("unknown cause") + " (" + detail + ")"};
      break;
    case SQLITE_IOERR:
      p = {Verdict::Unusable, "cannot be used: " + because("an input/output error") + " (" + detail + ")"};
      p.transient = true;
      break;
    default:
      p = {Verdict::Unusable, "cannot be used (" + detail + ")"};
      break;
  }
  if (conn) sqlite3_close_v2(conn);
  return p;
}

Probe badSchema(sqlite3* conn, const std::string& why) {
  sqlite3_close_v2(conn);
  return {Verdict::Bad, "has a schema this version does not know (" + why + ")", nullptr};
}

// Loads every row of the prefs table: a row of another type is skipped
// with a warning naming its key, a text of invalid UTF-8 is mended.
int loadRows(sqlite3* conn, std::map<std::string, Prefs::Value, std::less<>>& values,
             std::vector<std::string>& warnings) {
  // In key order (the table's own order: one walk), each row placed at the end.
  return query(conn, "SELECT key, value FROM prefs ORDER BY key", [&](sqlite3_stmt* st) {
    std::string key = columnText(st, 0);
    const char* what = "a value of another type";
    switch (sqlite3_column_type(st, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        if (v >= INT32_MIN && v <= INT32_MAX) {
          values.emplace_hint(values.end(), std::move(key), static_cast<int32_t>(v));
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
        values.emplace_hint(values.end(), std::move(key), std::move(text));
        return;
      }
      case SQLITE_FLOAT:
        what = "a real number";
        break;
      case SQLITE_BLOB:
        what = "a blob";
        break;
      case SQLITE_NULL:
        what = "nothing (NULL)";
        break;
    }
    warnings.push_back("prefs: key " + quoteKey(key) + " holds " + what +
                       ", neither an integer nor a text; skipped (the row stays in the file)");
  });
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
    // A page the check could not read for a reason other than damage (an
    // I/O error, no memory) says nothing about the file: leave it alone.
    if (const auto at = integrity.find("error code="); at != std::string::npos) {
      const int code = std::atoi(integrity.c_str() + at + 11);
      if ((code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB) {
        sqlite3_close_v2(conn);
        return {Verdict::Unusable,
                "cannot be used: a page could not be read (" + std::string(sqlite3_errstr(code)) + ")", nullptr, false,
                (code & 0xff) == SQLITE_IOERR};
      }
    }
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

  const bool fresh = userVersion == 0 && (appId == 0 || appId == kApplicationId) && objects.empty();
  const bool ourTable = std::any_of(objects.begin(), objects.end(),
                                    [](auto& o) { return o.first == "prefs" && o.second == kCreateTable; });
  const bool ours = userVersion == kSchemaVersion && appId == kApplicationId && objects.size() == 1 && ourTable;
  auto tables = [&] {
    std::string names;
    for (auto& [name, sql] : objects) names += (names.empty() ? "" : ", ") + validUtf8(name);
    return names.empty() ? std::string("none") : names;
  };
  if (fresh) return {Verdict::Good, {}, conn, true};
  // Marked as ours, and either of a later version or with tables added
  // beside ours: a newer build made it. Its keys are read where the table
  // still reads as ours; the file is never written, moved or reset.
  const bool newer = appId == kApplicationId && (userVersion > kSchemaVersion ||
                                                 (userVersion == kSchemaVersion && ourTable && objects.size() > 1));
  if (newer) {
    Probe p{Verdict::Newer,
            "was made by a newer version of Skyreach (user_version " + std::to_string(userVersion) +
                ", tables: " + tables() + ")",
            conn};
    values.clear();
    warnings.clear();
    if (loadRows(conn, values, warnings) != SQLITE_OK) {
      values.clear();
      warnings.clear();
    }
    sqlite3_close_v2(conn);  // ends the read; nothing was written
    p.conn = nullptr;
    return p;
  }
  if (!ours)
    return badSchema(conn, "user_version " + std::to_string(userVersion) +
                               (appId == kApplicationId ? "" : ", not marked as a Skyreach store") +
                               ", tables: " + tables());

  values.clear();
  warnings.clear();
  if ((rc = loadRows(conn, values, warnings))) {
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
    rc =
        sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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
      const std::string create = std::string(kCreateTable) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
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
    if (fs::file_size(path + suffix, ec) == 0)
      fs::remove(path + suffix, ec);
    else
      renameNoReplace(path + suffix, aside + suffix, err);
  }
  std::error_code ec;
  fs::remove(path + "-shm", ec);  // only an index of the WAL, rebuilt on open
  return aside;
}

// Copies the database behind `src` to `to` with SQLite's backup API (a
// consistent snapshot even while the game holds the store): into a new file
// with a unique name beside `to`, synced, renamed over `to`, the folder
// synced. A crash leaves the old copy or the new one, never half of one.
bool copyDatabase(sqlite3* src, const std::string& to, std::string& why) {
  std::string tmp = to + std::string(kReplacementTempInfix) + "XXXXXX";  // swept at start if left
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot create a file beside " + to + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);  // as the store itself (mkostemp makes it 0600)
  ::close(fd);
  sqlite3* dest = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_OK) rc = exec(dest, "PRAGMA journal_mode=OFF");  // a new file: nothing to roll back to
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
      rc = sqlite3_errcode(dest);
    else {
      rc = sqlite3_backup_step(b, -1);
      const int done = sqlite3_backup_finish(b);
      rc = rc == SQLITE_DONE ? done : rc;
    }
  }
  if (rc != SQLITE_OK)
    why = std::string("cannot copy the store: ") + (dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
  sqlite3_close_v2(dest);
  const auto abandon = [&](const std::string& reason) {
    if (why.empty()) why = reason;
    ::unlink(tmp.c_str());
    ::unlink((tmp + "-journal").c_str());
    return false;
  };
  if (rc != SQLITE_OK) return abandon({});
  const int out = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = out >= 0 && ::fsync(out) == 0;
  const int err = errno;
  if (out >= 0) ::close(out);
  if (!synced) return abandon("cannot sync " + tmp + ": " + std::strerror(err));
  if (::rename(tmp.c_str(), to.c_str()) != 0) return abandon("cannot rename " + tmp + ": " + std::strerror(errno));
  const std::string folder = fs::path(to).parent_path().string();
  if (const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Puts the last good copy in place of a store just moved aside. Returns an
// empty string when it did, else why not.
std::string restoreLastGood(const std::string& path, const std::string& lastGood) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(lastGood, ec))) return "none";
  std::map<std::string, Prefs::Value, std::less<>> values;
  std::vector<std::string> warnings;
  Probe p = probeReadOnly(lastGood, values, warnings);
  if (p.verdict != Verdict::Good || p.fresh) {
    if (p.conn) sqlite3_close_v2(p.conn);
    return p.verdict == Verdict::Good ? "it is empty" : "it " + p.reason;
  }
  std::string why;
  const bool copied = copyDatabase(p.conn, path, why);
  sqlite3_close_v2(p.conn);
  return copied ? std::string() : why;
}

std::string fileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "?";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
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
                  (flushFailed_ ? " (the last flush failed)" : " (flush() was not called)"));
}

std::unique_ptr<Prefs> Prefs::open(const std::string& path) {
  auto prefs = std::make_unique<Prefs>();
  prefs->path_ = path;
  prefs->db_ = std::make_unique<Db>();
  auto& values = prefs->values_;
  auto& warnings = prefs->warnings_;
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(path, ec));
  const bool hadWal = fs::exists(fs::symlink_status(path + "-wal", ec));
  const bool hadShm = fs::exists(fs::symlink_status(path + "-shm", ec));

  Probe p;
  if (existed && !fs::is_regular_file(path, ec))
    p = {Verdict::Bad, "is not a regular file", nullptr};
  else
    p = probeReadWrite(path, values, warnings);
  // One failed read must not cost a whole session its saving: one more try.
  if (p.verdict == Verdict::Unusable && p.transient) {
    values.clear();
    warnings.clear();
    p = probeReadWrite(path, values, warnings);
  }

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
    const std::string lastGood = lastGoodPath(path);
    const std::string saved = fileTime(lastGood);
    const std::string unrestored = restoreLastGood(path, lastGood);
    if (unrestored.empty())
      prefs->openMessage_ = "prefs: " + path + " " + p.reason + "; moved aside to " + aside +
                            ", starting from the last good copy " + lastGood + " (saved " + saved + ")";
    else if (unrestored == "none")
      prefs->openMessage_ =
          "prefs: " + path + " " + p.reason + "; moved aside to " + aside + ", starting from defaults";
    else
      prefs->openMessage_ = "prefs: " + path + " " + p.reason + "; moved aside to " + aside + "; the last good copy " +
                            lastGood + " cannot be used (" + unrestored + "), starting from defaults";
    p = probeReadWrite(path, values, warnings);
    if (p.verdict != Verdict::Good) {
      values.clear();
      prefs->openMessage_ += "; the new file failed too: " + p.reason + "; changes will not be saved";
    }
  } else if (p.verdict == Verdict::Newer) {
    // The write connection's look made the WAL's index (and an empty WAL)
    // beside the file: take back what was not there before.
    if (!hadWal && fs::file_size(path + "-wal", ec) == 0 && !ec) fs::remove(path + "-wal", ec);
    if (!hadShm) fs::remove(path + "-shm", ec);
    // Read again without a write connection (nothing for SQLite to tidy up).
    Probe r = probeReadOnly(path, values, warnings);
    if (r.conn) sqlite3_close_v2(r.conn);
    if (r.verdict != Verdict::Newer && r.verdict != Verdict::Good) {
      values.clear();
      warnings.clear();
    }
    prefs->openMessage_ = "prefs: " + path + " " + p.reason +
                          (values.empty() ? "; left as it is, starting from defaults, nothing will be saved to it"
                                          : "; its saved values are used, left as it is, nothing will be saved to it");
  } else if (p.verdict == Verdict::Unusable) {
    // The file stays exactly as it is; the run uses what can be read of it.
    Probe r;
    if (existed)
      r = probeReadOnly(path, values, warnings);
    else
      r.verdict = Verdict::Unusable;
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
    prefs->openMessage_ =
        "prefs: " + path + " cannot be used (" + sqlite3_errmsg(db.conn) + "); changes will not be saved";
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
  if (!fs::is_regular_file(path, ec))
    p = {Verdict::Bad, "is not a regular file", nullptr};
  else
    p = probeReadOnly(path, prefs->values_, prefs->warnings_);
  if (p.verdict == Verdict::Good || p.verdict == Verdict::Newer) {
    if (p.conn) sqlite3_close_v2(p.conn);
    if (p.verdict == Verdict::Newer) prefs->openMessage_ = "prefs: " + path + " " + p.reason;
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

Prefs::OneKey Prefs::readOne(const std::string& path, std::string_view key) {
  OneKey out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return out;  // nothing saved yet
  const auto fail = [&](sqlite3* conn, const std::string& reason, bool bad) {
    if (conn) sqlite3_close_v2(conn);
    out.readFailed = true;
    out.message = "prefs: " + path + " " + reason + (bad ? "; the game will move it aside when it next starts" : "");
    return out;
  };
  if (!fs::is_regular_file(path, ec)) return fail(nullptr, "is not a regular file", true);
  const auto walSize = fs::file_size(path + "-wal", ec);
  int rc = SQLITE_OK;
  sqlite3* conn = openConnection(path, Access::ReadOnly, ec || walSize == 0, rc);
  const auto sqlFailed = [&](int code) {
    Probe p = failed(conn, code);  // closes the connection
    return fail(nullptr, p.reason, p.verdict == Verdict::Bad);
  };
  if (rc != SQLITE_OK) return sqlFailed(rc);
  if ((rc = exec(conn, "BEGIN"))) return sqlFailed(rc);
  // The marks and the schema, not the integrity check: a damaged page on the
  // way to the key shows as SQLITE_CORRUPT all the same.
  int userVersion = -1, appId = 0, tables = 0;
  bool ourTable = false;
  if ((rc = query(conn, "PRAGMA user_version", [&](sqlite3_stmt* st) { userVersion = sqlite3_column_int(st, 0); })) ||
      (rc = query(conn, "PRAGMA application_id", [&](sqlite3_stmt* st) { appId = sqlite3_column_int(st, 0); })) ||
      (rc = query(conn, "SELECT name, sql FROM sqlite_schema", [&](sqlite3_stmt* st) {
         ++tables;
         ourTable |= columnText(st, 0) == "prefs" && columnText(st, 1) == kCreateTable;
       })))
    return sqlFailed(rc);
  if (userVersion == 0 && tables == 0) {  // an empty file: nothing saved yet
    sqlite3_close_v2(conn);
    return out;
  }
  const bool ours = appId == kApplicationId && userVersion == kSchemaVersion && ourTable && tables == 1;
  const bool newer = appId == kApplicationId &&
                     (userVersion > kSchemaVersion || (userVersion == kSchemaVersion && ourTable && tables > 1));
  if (!ours && !newer)
    return fail(conn, "has a schema this version does not know (user_version " + std::to_string(userVersion) + ")",
                true);
  if (newer)
    out.message = "prefs: " + path + " was made by a newer version of Skyreach (user_version " +
                  std::to_string(userVersion) + ")";
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(conn, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
  if (rc != SQLITE_OK) return sqlFailed(rc);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(st, 0);
      if (v >= INT32_MIN && v <= INT32_MAX) out.value = static_cast<int32_t>(v);
    } else if (sqlite3_column_type(st, 0) == SQLITE_TEXT) {
      out.value = validUtf8(columnText(st, 0));
    }
    if (!out.value) out.message = "prefs: key " + quoteKey(key) + " holds neither an integer nor a text";
    rc = SQLITE_DONE;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return sqlFailed(rc);
  sqlite3_close_v2(conn);
  return out;
}

bool hasControlCharacter(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7f) return true;
    // C1: U+0080..U+009F, encoded as C2 80..C2 9F.
    if (c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(utf8[i + 1]) >= 0x80)
      return true;
  }
  return false;
}

std::string withoutControlCharacters(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7f) continue;
    if (c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0x9f) {
      ++i;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

std::string escapeControlCharacters(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char buf[8];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7f)
      code = c;
    else if (c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(utf8[i + 1]) <= 0x9f)
      code = static_cast<unsigned char>(utf8[++i]);
    if (code == 0x100) {
      out += utf8[i];
      continue;
    }
    std::snprintf(buf, sizeof buf, "\\u%04x", code);
    out += buf;
  }
  return out;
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
    flushFailed_ = true;
    sessionClean_ = false;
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
  flushFailed_ = false;
  if (afterCommit_) afterCommit_();
  return true;
}

std::string Prefs::lastGoodPath(const std::string& path) { return path + ".last-good"; }

bool Prefs::saveLastGood() {
  ENGINE_ASSERT_MAIN_THREAD();
  if (!saving() || !sessionClean_ || !dirty_.empty()) return false;
  std::string why;
  if (copyDatabase(db_->conn, lastGoodPath(path_), why)) return true;
  log().warning("prefs: no last good copy of " + path_ + " was kept (" + why + ")");
  return false;
}

}  // namespace engine
