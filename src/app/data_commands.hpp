#pragma once
// The saved data on the command line: `skyreach prefs ...` and `skyreach events`.
// Each returns the process exit status and writes to the given streams.
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

int prefsDump(const std::string& dataDir, std::ostream& out);
int prefsGet(const std::string& dataDir, const std::string& key, std::ostream& out, std::ostream& err);
// kind: "" (an integer if VALUE parses as a 32-bit integer, else a text), "int" or "text"
int prefsSet(const std::string& dataDir, const std::string& key, const std::string& value, const std::string& kind,
             std::ostream& err);
int prefsReset(const std::string& dataDir, bool yes, std::ostream& out, std::ostream& err);
int eventsPrint(const std::string& dataDir, size_t tail, bool json, std::ostream& out, std::ostream& err);

}  // namespace app
