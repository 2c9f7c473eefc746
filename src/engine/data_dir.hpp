#pragma once
// The data folder: where the saved preferences (and other per-user files)
// live. Resolved once at start-up; a folder that cannot be created or
// written is reported there, with a message a person can act on.
#include <optional>
#include <string>

namespace engine {

struct DataDirResult {
  std::string path;   // the folder, when ok()
  std::string error;  // one line naming the folder and the cause, when !ok()
  bool ok() const { return error.empty(); }
};

// The folder, first found of: `override` (the executable's --data-dir),
// $SKYREACH_DATA_DIR, $XDG_DATA_HOME/skyreach (absolute values only, as XDG
// asks), $HOME/.local/share/skyreach. Creates it with its parents and checks
// that a file can be created in it. Any thread; touches the file system.
DataDirResult resolveDataDir(std::optional<std::string> override);

// The saved preferences' file inside `dataDir`: "<dataDir>/prefs.sqlite3".
std::string prefsFilePath(const std::string& dataDir);

}  // namespace engine
