#include "platform/event_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/local_clock.hpp"
#include "engine/log.hpp"
#include "platform/file_io_calls.hpp"

namespace platform {

using Json = nlohmann::ordered_json;  // keeps the parameters in the order they were given

namespace {

constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;  // ours: no link followed

// A run killed mid-write leaves a last line without its newline; the next
// event appended to it would be read back as part of that bad line and lost.
void endTornLine(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return;
  char last = '\n';
  if (::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n') return;
  if (FileCalls::current().write(fd, "\n", 1) != 1) {
    // Nothing to undo: the torn line stays torn and is skipped when read.
  }
}

int openLog(const std::filesystem::path& file) {
  // Read and write: the torn-line check reads the last byte.
  return FileCalls::current().open(file.c_str(), (kOpenFlags & ~O_WRONLY) | O_RDWR, 0644);
}

bool syncFolderOf(const std::filesystem::path& file) {
  FileCalls& sys = FileCalls::current();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = sys.fsync(fd) == 0;
  sys.close(fd);
  return ok;
}

}  // namespace

EventLog::EventLog(std::filesystem::path file, size_t maxBytes) : path_(std::move(file)), maxBytes_(maxBytes) {
  if (path_.empty()) return;
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  folderDirty_ = !std::filesystem::exists(path_, ec);  // a new name is durable once its folder is synced
  fd_ = openLog(path_);
  if (fd_ < 0) {
    engine::log().error("Event log: cannot append to '" + path_.string() + "' (" + std::strerror(errno) +
                        "); events are kept in memory only. Check that the data folder is writable.");
    return;
  }
  endTornLine(fd_);
}

EventLog::~EventLog() {
  if (fd_ >= 0) FileCalls::current().close(fd_);
}

std::filesystem::path EventLog::previousOf(const std::filesystem::path& file) {
  return std::filesystem::path(file.string() + ".1");
}

void EventLog::rotateLocked() {
  // The current file becomes the previous one; a crash between the rename
  // and the open loses nothing (the next run creates the file).
  // The lines since the last sync are synced first: a sync after the
  // rotation reaches only the new file.
  FileCalls& sys = FileCalls::current();
  if (sys.fdatasync(fd_) != 0) return;  // keep appending: better long than lost
  if (sys.rename(path_.c_str(), previousOf(path_).c_str()) != 0) return;
  folderDirty_ = true;
  const int fresh = openLog(path_);
  if (fresh < 0) return;
  sys.close(fd_);
  fd_ = fresh;
}

bool EventLog::sync() {
  std::lock_guard g(lock_);
  if (fd_ < 0) return path_.empty();
  FileCalls& sys = FileCalls::current();
  bool ok = sys.fdatasync(fd_) == 0;
  const int err = errno;
  if (ok && folderDirty_) {
    ok = syncFolderOf(path_);
    folderDirty_ = !ok;
  }
  if (!ok && !syncFailureReported_)
    engine::log().error("Event log: cannot sync '" + path_.string() + "' (" + std::strerror(err) +
                        "); the events since the last save may not survive a power cut");
  syncFailureReported_ = !ok;
  return ok;
}

void EventLog::append(std::string_view service, std::string_view name, std::vector<Parameter> parameters) {
  LoggedEvent event{engine::LocalClock::now().toIsoString(), std::string(service), std::string(name),
                    std::move(parameters)};
  std::string line = toJsonLine(event);
  line += '\n';
  std::lock_guard g(lock_);
  if (fd_ >= 0) {
    struct stat st {};
    off_t end = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    if (end > 0 && static_cast<size_t>(end) + line.size() > maxBytes_) {
      rotateLocked();
      end = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    }
    size_t done = 0;
    int err = 0;
    while (done < line.size()) {
      const ssize_t n = FileCalls::current().write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : ENOSPC;
        break;
      }
      done += static_cast<size_t>(n);
    }
    if (done < line.size()) {
      // A part of a line is no record: cut the file back to its last whole line.
      if (done > 0 && end >= 0 && FileCalls::current().ftruncate(fd_, end) != 0) {
        // The torn part stays; it is skipped when read and ended before the next run appends.
      }
      if (!writeFailureReported_)
        engine::log().error("Event log: cannot append to '" + path_.string() + "' (" + std::strerror(err) +
                            "); this event is kept in memory only");
      writeFailureReported_ = true;
    } else {
      writeFailureReported_ = false;
    }
  }
  events_.push_back(std::move(event));
}

std::vector<LoggedEvent> EventLog::events() const {
  std::lock_guard g(lock_);
  return events_;
}

// Empties the memory copy only; lines already in the file stay.
void EventLog::clear() {
  std::lock_guard g(lock_);
  events_.clear();
}

std::string EventLog::toJsonLine(const LoggedEvent& event) {
  Json params = Json::object();
  for (const auto& p : event.parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  Json j;
  j["time"] = event.time;
  j["service"] = event.service;
  j["event"] = event.name;
  j["params"] = std::move(params);
  // Replace rather than throw on invalid UTF-8: an event name from the game must never stop the log.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<LoggedEvent> EventLog::fromJsonLine(std::string_view line) {
  const Json j = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const std::string* {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string *time = text("time"), *service = text("service"), *name = text("event");
  const auto params = j.find("params");
  if (!time || !service || !name || params == j.end() || !params->is_object()) return std::nullopt;

  LoggedEvent event{*time, *service, *name, {}};
  for (const auto& [key, value] : params->items()) {
    if (value.is_string())
      event.parameters.push_back({key, value.get<std::string>()});
    else if (value.is_number_integer())
      event.parameters.push_back({key, value.get<int64_t>()});
    else if (value.is_number_float())
      event.parameters.push_back({key, value.get<double>()});
    else
      return std::nullopt;
  }
  return event;
}

namespace {
void readOne(const std::filesystem::path& file, size_t tail, EventLog::ReadResult& result,
             std::deque<LoggedEvent>& kept);
}  // namespace

EventLog::ReadResult EventLog::readFile(const std::filesystem::path& file, size_t tail) {
  ReadResult result;
  std::deque<LoggedEvent> kept;  // a window of the last `tail` events: the files may be long
  ReadResult previous;
  readOne(previousOf(file), tail, previous, kept);
  readOne(file, tail, result, kept);
  result.badLines += previous.badLines;
  result.fileFound |= previous.fileFound;
  if (result.error.empty()) result.error = previous.error;
  result.events.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return result;
}

namespace {
void readOne(const std::filesystem::path& file, size_t tail, EventLog::ReadResult& result,
             std::deque<LoggedEvent>& kept) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) return;
  result.fileFound = true;
  if (!std::filesystem::is_regular_file(status)) {
    result.error = file.string() + (std::filesystem::is_directory(status) ? " is a folder, not an event log"
                                                                          : " is not a regular file");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    result.error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    // A power cut can leave a run of zero bytes where a write never reached
    // the disk; what follows it is still a whole line.
    line.erase(0, line.find_first_not_of('\0'));
    if (line.empty()) continue;
    auto event = EventLog::fromJsonLine(line);
    if (!event) {
      ++result.badLines;
      continue;
    }
    kept.push_back(std::move(*event));
    if (tail > 0 && kept.size() > tail) kept.pop_front();
  }
  if (in.bad()) result.error = "cannot read " + file.string() + " to its end";
}
}  // namespace

bool EventLog::removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  const bool previous = std::filesystem::remove(previousOf(file), ec);
  return std::filesystem::remove(file, ec) || previous;
}

}  // namespace platform
