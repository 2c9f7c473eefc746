/*
 * Keeps events in memory and, when given a path, also appends each one to a file as a line of
 * JSON. append() stamps and serialises an event, then writes and stores it under one lock;
 * readFile() goes the other way, passing each line to fromJsonLine(). The two JSON functions must
 * therefore agree on the keys and value types.
 */
#include "platform/event_log.hpp"

#include <cerrno>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/local_clock.hpp"
#include "engine/log.hpp"

namespace platform {

using Json = nlohmann::ordered_json;  // keeps the parameters in the order they were given

namespace {

// A run killed mid-write leaves a last line without its newline; the next
// event appended to it would be read back as part of that bad line and lost.
void endTornLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return;
  // The stream was opened at its end, so the position is the file size; an empty file or a failed
  // query needs no repair.
  const std::streamoff size = in.tellg();
  if (size <= 0) return;
  char last = '\n';
  in.seekg(size - 1);
  if (!in.get(last) || last == '\n') return;
  in.close();
  // After this the torn text stands on a line of its own, so readFile() counts one bad line and
  // the next event stays readable.
  std::ofstream(file, std::ios::app | std::ios::binary) << '\n';
}

}  // namespace

EventLog::EventLog(std::filesystem::path file) : path_(std::move(file)) {
  if (path_.empty()) return;
  std::error_code ec;
  // A failure here is not checked, because the open below then fails too and reports it.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  endTornLine(path_);
  out_.open(path_, std::ios::app | std::ios::binary);
  if (!out_)
    engine::log().error("Event log: cannot append to '" + path_.string() +
                        "'; events are kept in memory only. Check that the data folder is writable.");
}

void EventLog::append(std::string_view service, std::string_view name, std::vector<Parameter> parameters) {
  LoggedEvent event{engine::LocalClock::now().toIsoString(), std::string(service), std::string(name),
                    std::move(parameters)};
  const std::string line = toJsonLine(event);
  // File and memory get events in the same order because both are updated under this lock. The
  // time is taken before it, so with several threads neighbouring events may carry slightly
  // reversed times.
  std::lock_guard g(lock_);
  if (out_) {
    out_ << line << '\n';
    // Flushed per event, so lines already logged survive if the process dies later.
    out_.flush();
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

// The compact dump escapes line breaks inside strings, so an event always fills exactly one line,
// as readFile() needs. A repeated parameter name keeps its first place and last value: a=1, b=2,
// a=3 is written as a=3, b=2.
std::string EventLog::toJsonLine(const LoggedEvent& event) {
  Json params = Json::object();
  for (const auto& p : event.parameters)
    std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  Json j;
  j["time"] = event.time;
  j["service"] = event.service;
  j["event"] = event.name;
  j["params"] = std::move(params);
  // Replace rather than throw on invalid UTF-8: an event name from the game must never stop the log.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<LoggedEvent> EventLog::fromJsonLine(std::string_view line) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so is
  // refused below.
  const Json j = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!j.is_object()) return std::nullopt;
  // The pointers returned here point into j and are valid only while it lives.
  const auto text = [&](const char* key) -> const std::string* {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string *time = text("time"), *service = text("service"), *name = text("event");
  const auto params = j.find("params");
  if (!time || !service || !name || params == j.end() || !params->is_object()) return std::nullopt;

  LoggedEvent event{*time, *service, *name, {}};
  // The JSON type picks the parameter type: 2 comes back as an integer, 2.0 as a double. A
  // boolean, null or nested value rejects the whole line.
  for (const auto& [key, value] : params->items()) {
    if (value.is_string()) event.parameters.push_back({key, value.get<std::string>()});
    else if (value.is_number_integer()) event.parameters.push_back({key, value.get<int64_t>()});
    else if (value.is_number_float()) event.parameters.push_back({key, value.get<double>()});
    else return std::nullopt;
  }
  return event;
}

EventLog::ReadResult EventLog::readFile(const std::filesystem::path& file, size_t tail) {
  ReadResult result;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // A missing file is not an error: fileFound stays false and error stays empty.
  if (!std::filesystem::exists(status)) return result;
  result.fileFound = true;
  if (!std::filesystem::is_regular_file(status)) {
    result.error = file.string() + (std::filesystem::is_directory(status) ? " is a folder, not an event log"
                                                                          : " is not a regular file");
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    result.error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return result;
  }
  std::deque<LoggedEvent> kept;  // a window of the last `tail` events: the file may be long
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto event = fromJsonLine(line);
    if (!event) {
      ++result.badLines;
      continue;
    }
    kept.push_back(std::move(*event));
    // A tail of 0 keeps everything. With tail 2 and events a, b, c, d, reading c drops a and
    // reading d drops b, leaving c, d. Bad lines are counted over the whole file, not just this
    // window.
    if (tail > 0 && kept.size() > tail) kept.pop_front();
  }
  // The loop ends on end of file and on a read error alike; bad() tells them apart, and the events
  // read so far are still returned.
  if (in.bad()) result.error = "cannot read " + file.string() + " to its end";
  result.events.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return result;
}

bool EventLog::removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  // False means either that there was no file or that removing it failed; neither throws.
  return std::filesystem::remove(file, ec);
}

}  // namespace platform
