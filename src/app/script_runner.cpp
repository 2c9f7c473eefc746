#include <fstream>
#include <ostream>
#include <sstream>

#include "app/headless.hpp"
#include "app/input_script.hpp"

namespace app {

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
  std::ifstream f(options.file);
  if (!f) {
    err << "cannot read " << options.file << "\n";
    return 1;
  }
  std::stringstream buf;
  buf << f.rdbuf();
  auto script = parseScript(buf.str());
  if (!script.ok()) {
    err << options.file << ": " << script.error << "\n";
    return 1;
  }
  uint64_t last = script.actions.empty() ? 0 : script.actions.back().frame;
  auto framesPerSecond = static_cast<uint64_t>(1.0 / rt.options().step + 0.5);
  uint64_t end = options.untilFrame ? *options.untilFrame : last + framesPerSecond;
  rt.start();
  size_t next = 0;
  auto& e = rt.engine();
  while (e.frame() < end && !e.quitRequested()) {
    // Actions of frame N are fed before frame N runs, so frame N sees them.
    while (next < script.actions.size() && script.actions[next].frame <= e.frame() + 1) {
      auto& a = script.actions[next++];
      if (auto error = performAction(e, a)) {
        err << options.file << ": line " << a.line << ": " << *error << "\n";
        return 1;
      }
    }
    rt.step();
  }
  out << "script done at frame " << e.frame() << " in scene '" << e.activeScene() << "'\n";
  return 0;
}

}  // namespace app
