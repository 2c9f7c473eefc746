#include "app/window_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <ostream>
#include <system_error>

#include "app/assets_dir.hpp"

namespace app {
namespace fs = std::filesystem;

std::vector<std::string> windowModuleCandidates(const std::string& exePath) {
  const fs::path dir = fs::path(exePath).parent_path();
  return {(dir / kWindowModuleName).lexically_normal().string(),
          (dir / ".." / "lib" / "games" / "skyreach" / kWindowModuleName).lexically_normal().string()};
}

int runWindowModule(const WindowOptions& options, std::ostream& err) {
  using Entry = int (*)(const WindowOptions*);
  const std::string exe = executablePath();
  std::string failures;
  for (const auto& path : windowModuleCandidates(exe)) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      failures += "\n  " + path + ": not there";
      continue;
    }
    // RTLD_NOW: a module built against another executable fails here, not mid-game.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      failures += "\n  " + path + ": " + (why ? why : "cannot load");
      continue;
    }
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "skyreach_run_window"));
    if (!entry) {
      failures += "\n  " + path + ": no skyreach_run_window in it";
      ::dlclose(handle);
      continue;
    }
    // The module stays loaded: its objects may be referenced until the process ends.
    return entry(&options);
  }
  err << "skyreach: cannot open the window: the window module " << kWindowModuleName
      << " did not load; tried:" << failures << "\nrun with --headless to play without a window\n";
  return 1;
}

}  // namespace app
