/*
 * Tries the candidate paths in order and stops at the first module that both loads and has the
 * wanted symbol. Each miss adds its reason to one list, printed only when no candidate is left, so
 * a run that succeeds says nothing of earlier misses. The winning handle is never closed, because
 * the returned address points into that module.
 */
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

void* windowModuleSymbol(const char* symbol, std::ostream& err) {
  const std::string exe = executablePath();
  std::string failures;
  for (const auto& path : windowModuleCandidates(exe)) {
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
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
    if (void* entry = ::dlsym(handle, symbol)) return entry;  // the module stays loaded
    failures += "\n  " + path + ": no " + symbol + " in it";
    ::dlclose(handle);
  }
  err << "skyreach: cannot open the window: the window module " << kWindowModuleName
      << " did not load; tried:" << failures << "\nrun with --headless to play without a window\n";
  return nullptr;
}

int runWindowModule(const WindowOptions& options, std::ostream& err) {
  using Entry = int (*)(const WindowOptions*);
  // Nothing checks this cast: the module must export exactly this unmangled name with the Entry
  // signature.
  auto entry = reinterpret_cast<Entry>(windowModuleSymbol("skyreach_run_window", err));
  // The module's objects may be referenced until the process ends: it stays loaded.
  return entry ? entry(&options) : 1;
}

}  // namespace app
