#pragma once
// Headless play: the bot (`--autoplay`) and the input-script replayer (`--script`).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/runtime.hpp"

namespace app {

struct AutoplayOptions {
  int firstLevel = 1, lastLevel = 30;  // --levels A-B
};

// Plays the range as a player would; prints one row per level and a summary.
// Returns 0 when every level of the range was played.
int runAutoplay(Runtime& runtime, const AutoplayOptions& options, std::ostream& out, std::ostream& err);

struct ScriptOptions {
  std::string file;
  std::optional<uint64_t> untilFrame;
};
// Replays an input script; returns 0, or 1 with the failing line on `err`.
int runScript(Runtime& runtime, const ScriptOptions& options, std::ostream& out, std::ostream& err);

// "A-B" or "A" → range within 1..30; none when malformed.
std::optional<AutoplayOptions> parseLevelRange(const std::string& text);

}  // namespace app
