// Input scripts: any text parses to actions or to an error naming a line,
// and what parsed writes back to lines that parse to the same actions.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/input_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const app::ParsedScript parsed = app::parseScript(text);
  if (!parsed.ok()) {
    if (parsed.error.rfind("line ", 0) != 0 || !parsed.actions.empty()) std::abort();
    return 0;
  }
  std::string again;
  uint64_t last = 0;
  for (const auto& a : parsed.actions) {
    if (a.frame > app::kMaxScriptFrame || a.frame < last) std::abort();
    last = a.frame;
    again += app::toScriptLine(a) + "\n";
  }
  const app::ParsedScript reparsed = app::parseScript(again);
  if (!reparsed.ok() || reparsed.actions.size() != parsed.actions.size()) std::abort();
  for (size_t i = 0; i < parsed.actions.size(); ++i) {
    const auto &a = parsed.actions[i], &b = reparsed.actions[i];
    if (a.frame != b.frame || a.kind != b.kind || a.name != b.name || a.text != b.text) std::abort();
  }
  return 0;
}
