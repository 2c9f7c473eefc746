/*
 * Reads the level range of an autoplay run, and plays an input script on a Runtime from its start
 * scene. The script is parsed whole before the run starts, so a malformed line ends it before any
 * frame is stepped.
 */
#include <cmath>
#include <ostream>
#include <sstream>

#include "app/headless.hpp"
#include "app/input_script.hpp"
#include "platform/file_io.hpp"

namespace app {

// "7" gives 7 to 7 and "3-12" gives 3 to 12; "5-", "12-3", "0-4" and "3-12x" are refused.
std::optional<AutoplayOptions> parseLevelRange(const std::string& text) {
  int a = 0, b = 0;
  char dash = 0;
  std::istringstream in(text);
  if (!(in >> a)) return std::nullopt;
  if (in >> dash) {
    if (dash != '-' || !(in >> b)) return std::nullopt;
  } else {
    b = a;
  }
  std::string rest;
  if (in >> rest) return std::nullopt;
  if (a < 1 || b > 30 || a > b) return std::nullopt;
  return AutoplayOptions{a, b};
}

int runScript(Runtime& rt, const ScriptOptions& options, std::ostream& out, std::ostream& err) {
  if (options.untilFrame && *options.untilFrame > kMaxScriptFrame) {
    err << "--until-frame " << *options.untilFrame << " is past the last frame a replay may run to (" << kMaxScriptFrame
        << ")\n";
    return 2;
  }
  std::string why;
  const auto text = platform::readTextFile(options.file, &why);
  if (!text) {
    err << why << "\n";
    return 1;
  }
  auto script = parseScript(*text);
  if (!script.ok()) {  // the script itself is wrong input, as a wrong option is
    err << options.file << ": " << script.error << "\n";
    return 2;
  }
  uint64_t last = script.actions.empty() ? 0 : script.actions.back().frame;
  // Rounded because 1.0 / step may fall just beside a whole number; a step of 1/60 gives 60.
  auto framesPerSecond = static_cast<uint64_t>(std::llround(1.0 / rt.options().step));
  // By default the run goes on for one second of frames after the last action: 300 becomes 360 at
  // 60 per second. Actions later than an explicit end are not played.
  uint64_t end = options.untilFrame ? *options.untilFrame : last + framesPerSecond;
  rt.start();
  size_t next = 0;
  auto& e = rt.engine();
  while (e.frame() < end && !e.quitRequested()) {
    // Actions of frame N are fed before frame N runs, so frame N sees them.
    while (next < script.actions.size() && script.actions[next].frame <= e.frame() + 1) {
      auto& a = script.actions[next++];
      if (auto error = performAction(e, a, {nullptr, rt.simulatedNetwork()})) {
        err << options.file << ": line " << a.line << ": " << *error << "\n";
        return 1;
      }
    }
    rt.step();
  }
  if (rt.quitSignal()) return 0;  // stopped, not done: the caller says by what
  out << "script done at frame " << e.frame() << " in scene '" << e.activeScene() << "'\n";
  return 0;
}

}  // namespace app
