#pragma once
// The saved data on the command line: `skyreach prefs ...` and `skyreach events`.
// Each returns the process exit status and writes to the given streams.
//
// - dump and get only read: the store is opened read-only, nothing is
//   created, moved or changed, and a store that could not be read is an
//   error (status 1), not an empty answer. They work beside a running game.
// - set and reset write beside a running game too, and say that the game
//   may write its own values over theirs when it next saves.
// - Status 2: the command itself is wrong (an empty key, a value of the
//   wrong type or out of range).
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

int prefsDump(const std::string& dataDir, std::ostream& out, std::ostream& err);
int prefsGet(const std::string& dataDir, const std::string& key, std::ostream& out, std::ostream& err);
// kind: "" (the key table's type; keys outside the table need one of the others), "int" or "text"
int prefsSet(const std::string& dataDir, const std::string& key, const std::string& value, const std::string& kind,
             std::ostream& err);
int prefsReset(const std::string& dataDir, bool yes, std::ostream& out, std::ostream& err);
int eventsPrint(const std::string& dataDir, size_t tail, bool json, std::ostream& out, std::ostream& err);

}  // namespace app
