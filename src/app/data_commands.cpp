#include "app/data_commands.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iterator>
#include <ostream>

#include <utf8cpp/utf8.h>
#include <nlohmann/json.hpp>

#include "engine/data_dir.hpp"
#include "engine/prefs.hpp"
#include "platform/event_log.hpp"
#include "shared/PrefsKeys.hpp"

namespace app {
namespace {

std::optional<int32_t> parseInt32(const std::string& s) {
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: "12x" stops at the x and is refused, "2147483648" sets ec
  // as out of range, and " 5" or "+5" fail because from_chars takes neither a leading space nor a
  // plus.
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
    if (key == prefs_keys::revenueKey(ad) || key == prefs_keys::revenueKey(ad) + "Culture")
      return prefs_keys::KeyType::Text;
  for (auto desktop : prefs_keys::kDesktopKeys)  // the window's settings: integers
    if (key == desktop) return prefs_keys::KeyType::Integer;
  for (auto binding : prefs_keys::kKeyBindingKeys)  // and the keys of its actions: texts
    if (key == binding) return prefs_keys::KeyType::Text;
  return std::nullopt;
}

// A JSON string: quotes, backslashes and every control character escaped
// (C0 as JSON writes it, DEL and C1 too, so none reaches a terminal raw);
// bytes that are not UTF-8 (a key another tool wrote) as U+FFFD.
void appendJsonString(std::string& out, std::string_view raw) {
  std::string text;
  utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(text));
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
    }
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7f)
      code = c;
    else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      code = static_cast<unsigned char>(text[++i]);
    if (code == 0x100) {
      out += text[i];
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", code);
    out += buf;
  }
  out += '"';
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
  // This only warns, and the caller carries on. A holder whose process number is zero is shown as
  // "?".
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
  if (!prefs->openMessage().empty()) err << prefs->openMessage() << "\n";
  reportOpen(*prefs, err);
  // Written as it goes, in key order: one pass, whatever the store's size.
  std::string text;
  bool first = true;
  out << "{";
  for (auto& [k, v] : prefs->all()) {
    text.clear();
    text += first ? "\n  " : ",\n  ";
    first = false;
    appendJsonString(text, k);
    text += ": ";
    if (auto* i = std::get_if<int32_t>(&v))
      text += std::to_string(*i);
    else
      appendJsonString(text, std::get<std::string>(v));
    out << text;
  }
  out << (first ? "}\n" : "\n}\n");
  return 0;
}

int prefsGet(const std::string& dataDir, const std::string& key, std::ostream& out, std::ostream& err) {
  if (key.empty()) {
    err << "the key is empty\n";
    return 2;
  }
  auto one = engine::Prefs::readOne(engine::prefsFilePath(dataDir), key);
  if (one.readFailed) {
    err << one.message << "\n";
    return 1;
  }
  if (!one.message.empty()) err << one.message << "\n";
  if (!one.value) {
    err << "no saved preference named '" << engine::escapeControlCharacters(key) << "'\n";
    return 1;
  }
  // A text may hold anything another tool wrote: no control character reaches the terminal raw.
  if (auto* i = std::get_if<int32_t>(&*one.value))
    out << *i << "\n";
  else
    out << engine::escapeControlCharacters(std::get<std::string>(*one.value)) << "\n";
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
  if (kind == "int")
    asked = KeyType::Integer;
  else if (kind == "text")
    asked = KeyType::Text;
  const auto known = tableType(key);
  if (known && asked && *known != *asked) {
    err << "'" << key << "' is " << typeWord(*known) << " key of the game; it cannot be stored as " << typeWord(*asked)
        << "\n";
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
  if (key == prefs_keys::player_name && engine::hasControlCharacter(value)) {
    err << "the player name may not hold control characters\n";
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
  // Refused before the store is opened, so nothing on disk is touched without the confirmation.
  if (!yes) {
    err << "this deletes every saved preference (progress, coins, settings); run again with --yes\n";
    return 2;
  }
  warnIfGameRunning(dataDir, "the keys it changes", err);
  auto prefs = engine::Prefs::open(engine::prefsFilePath(dataDir));
  reportOpen(*prefs, err);
  if (!writable(*prefs, err)) return 1;
  // Counted before clearing, since the message below needs the number of entries that were there.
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
  // Having no log yet is not a failure: the note goes to err, out stays empty and the status is 0.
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
    // The widths pad but do not cut, so a name longer than 22 characters pushes its parameters to
    // the right. setw applies to the next item only, hence one for each column.
    out << std::left << std::setw(20) << e.time << " " << std::setw(9) << e.service << " " << std::setw(22) << e.name;
    for (auto& p : e.parameters) {
      out << " " << p.name << "=";
      std::visit([&](auto& v) { out << v; }, p.value);
    }
    out << "\n";
  }
  // Unreadable lines do not change the status; their count goes to err, so JSON output stays one
  // event per line.
  if (read.badLines) err << read.badLines << " unreadable line(s) skipped\n";
  return 0;
}

}  // namespace app
