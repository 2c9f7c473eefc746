#include "app/data_commands.hpp"

#include <charconv>
#include <iomanip>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "platform/event_log.hpp"

namespace app {
namespace {

std::optional<int32_t> parseInt32(const std::string& s) {
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

int prefsDump(const std::string& dataDir, std::ostream& out) {
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : prefs->all()) {
    if (auto* i = std::get_if<int32_t>(&v))
      j[k] = *i;
    else
      j[k] = std::get<std::string>(v);
  }
  out << j.dump(2) << "\n";
  return 0;
}

int prefsGet(const std::string& dataDir, const std::string& key, std::ostream& out, std::ostream& err) {
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  auto it = prefs->all().find(key);
  if (it == prefs->all().end()) {
    err << "no saved preference named '" << key << "'\n";
    return 1;
  }
  if (auto* i = std::get_if<int32_t>(&it->second))
    out << *i << "\n";
  else
    out << std::get<std::string>(it->second) << "\n";
  return 0;
}

int prefsSet(const std::string& dataDir, const std::string& key, const std::string& value, const std::string& kind,
             std::ostream& err) {
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  auto asInt = parseInt32(value);
  if (kind == "int" && !asInt) {
    err << "'" << value << "' is not a 32-bit integer; use --text to store it as a text\n";
    return 2;
  }
  if (kind == "text" || (kind.empty() && !asInt))
    prefs->setString(key, value);
  else
    prefs->setInt(key, *asInt);
  if (!prefs->flush()) {
    err << "could not write " << prefs->path() << "\n";
    return 1;
  }
  return 0;
}

int prefsReset(const std::string& dataDir, bool yes, std::ostream& out, std::ostream& err) {
  if (!yes) {
    err << "this deletes every saved preference (progress, coins, settings); run again with --yes\n";
    return 2;
  }
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  size_t n = prefs->all().size();
  prefs->clearAll();
  if (!prefs->flush()) {
    err << "could not write " << prefs->path() << "\n";
    return 1;
  }
  out << "deleted " << n << " saved preferences\n";
  return 0;
}

int eventsPrint(const std::string& dataDir, size_t tail, bool json, std::ostream& out, std::ostream& err) {
  auto read = platform::EventLog::readFile(platform::EventLog::pathIn(dataDir), tail);
  if (!read.fileFound) {
    err << "no event log in " << dataDir << " yet\n";
    return 0;
  }
  if (!read.error.empty()) {
    err << read.error << "\n";
    return 1;
  }
  for (auto& e : read.events) {
    if (json) {
      out << platform::EventLog::toJsonLine(e) << "\n";
      continue;
    }
    out << std::left << std::setw(20) << e.time << " " << std::setw(9) << e.service << " " << std::setw(22) << e.name;
    for (auto& p : e.parameters) {
      out << " " << p.name << "=";
      std::visit([&](auto& v) { out << v; }, p.value);
    }
    out << "\n";
  }
  if (read.badLines) err << read.badLines << " unreadable line(s) skipped\n";
  return 0;
}

}  // namespace app
