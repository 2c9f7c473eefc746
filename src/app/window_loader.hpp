#pragma once
// Opens the desktop window through its module (skyreach-window.so), loaded on demand.
//
//   windowModuleCandidates(exe)  where the module is looked for, in order: beside the
//                                executable (the build tree), then
//                                <exe dir>/../lib/games/skyreach/ (the installed layout:
//                                /usr/games/skyreach, /usr/lib/games/skyreach/)
//   runWindowModule(options)     loads the module and runs the window; the window's exit
//                                code, or 1 with a message on `err` when no module loads
//   windowModuleSymbol(name, err) the module's entry point `name` (loaded once and kept),
//                                or null with a message on `err`
//
// The module resolves the game's symbols from the executable (exported with
// ENABLE_EXPORTS), so both share one copy of the engine, its singletons and its types.
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

struct WindowOptions;

inline constexpr const char* kWindowModuleName = "skyreach-window.so";

std::vector<std::string> windowModuleCandidates(const std::string& exePath);
int runWindowModule(const WindowOptions& options, std::ostream& err);
void* windowModuleSymbol(const char* symbol, std::ostream& err);

}  // namespace app
