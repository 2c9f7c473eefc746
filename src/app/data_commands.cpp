#include "app/data_commands.hpp"

#include <charconv>
#include <cstdint>
#include <iomanip>
#include <ostream>

#include <nlohmann/json.hpp>
#include <utf8cpp/utf8.h>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"
#include "platform/event_log.hpp"

namespace app {
namespace {

std::optional<int32_t> parseInt32(const std::string& s) {
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool validUtf8(const std::string& s) { return utf8::is_valid(s.begin(), s.end()); }

// The type the game reads a key with, for the keys of the key table (the
// fixed keys, the revenue keys and the desktop settings); none for any other key.
std::optional<prefs_keys::KeyType> tableType(std::string_view key) {
  for (auto& fixed : prefs_keys::kFixedKeys)
    if (fixed.key == key) return fixed.type;
  for (auto ad : prefs_keys::kAdStrings)
    if (key == prefs_keys::revenueKey(ad)) return prefs_keys::KeyType::Text;
  for (auto desktop : prefs_keys::kDesktopKeys)  // the window's settings: integers
    if (key == desktop) return prefs_keys::KeyType::Integer;
  for (auto binding : prefs_keys::kKeyBindingKeys)  // and the keys of its actions: texts
    if (key == binding) return prefs_keys::KeyType::Text;
  return std::nullopt;
}

const char* typeWord(prefs_keys::KeyType t) { return t == prefs_keys::KeyType::Integer ? "an integer" : "a text"; }

// What the store said at opening, warnings included, for the person at the terminal.
void reportOpen(const engine::Prefs& prefs, std::ostream& err) {
  for (auto& w : prefs.warnings()) err << w << "\n";
}

// A store that cannot be written is not written to: the command fails with
// the store's own reason (it has already been logged).
bool writable(const engine::Prefs& prefs, std::ostream& err) {
  if (prefs.saving()) return true;
  err << "nothing was changed\n";
  return false;
}

// A game on this folder keeps its values in memory and writes the keys it
// changes when it saves.
void warnIfGameRunning(const std::string& dataDir, const std::string& what, std::ostream& err) {
  if (auto pid = engine::DataDirLock::holder(dataDir))
    err << "a game is running on " << dataDir << " (process " << (*pid ? std::to_string(*pid) : std::string("?"))
        << "): it may overwrite " << what << " when it next saves\n";
}

}  // namespace

int prefsDump(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dataDir));
  if (prefs->readFailed()) {
    err << prefs->openMessage() << "\n";
    return 1;
  }
  reportOpen(*prefs, err);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : prefs->all()) {
    if (auto* i = std::get_if<int32_t>(&v))
      j[k] = *i;
    else
      j[k] = std::get<std::string>(v);
  }
  // Keys come as they were stored, perhaps by another tool: never abort on their bytes.
  out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return 0;
}

int prefsGet(const std::string& dataDir, const std::string& key, std::ostream& out, std::ostream& err) {
  if (key.empty()) {
    err << "the key is empty\n";
    return 2;
  }
  auto prefs = engine::Prefs::openReadOnly(engine::prefsFilePath(dataDir));
  if (prefs->readFailed()) {
    err << prefs->openMessage() << "\n";
    return 1;
  }
  reportOpen(*prefs, err);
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
  using prefs_keys::KeyType;
  if (key.empty()) {
    err << "the key is empty\n";
    return 2;
  }
  if (!validUtf8(key)) {
    err << "the key is not valid UTF-8 text\n";
    return 2;
  }
  std::optional<KeyType> asked;
  if (kind == "int") asked = KeyType::Integer;
  else if (kind == "text") asked = KeyType::Text;
  const auto known = tableType(key);
  if (known && asked && *known != *asked) {
    err << "'" << key << "' is " << typeWord(*known) << " key of the game; it cannot be stored as "
        << typeWord(*asked) << "\n";
    return 2;
  }
  if (!known && !asked) {
    err << "'" << key << "' is not a key the game uses; say --int or --text to store it anyway\n";
    return 2;
  }
  const KeyType type = known ? *known : *asked;
  const auto asInt = parseInt32(value);
  if (type == KeyType::Integer && !asInt) {
    err << "'" << value << "' is not a 32-bit integer (" << INT32_MIN << " to " << INT32_MAX << "); '" << key
        << "' holds an integer\n";
    return 2;
  }
  if (type == KeyType::Text && !validUtf8(value)) {
    err << "the value is not valid UTF-8 text\n";
    return 2;
  }

  warnIfGameRunning(dataDir, "'" + key + "'", err);
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  reportOpen(*prefs, err);
  if (!writable(*prefs, err)) return 1;
  if (type == KeyType::Integer)
    prefs->setInt(key, *asInt);
  else
    prefs->setString(key, value);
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
  warnIfGameRunning(dataDir, "the keys it changes", err);
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  reportOpen(*prefs, err);
  if (!writable(*prefs, err)) return 1;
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
