#pragma once
// `skyreach playtest`: the person model plays levels by the picture alone.
//
//   skyreach playtest [--levels A-B] [--seeds A-B] [--jobs N] [--tries N]
//                     [--window-size WxH] [--json] [--out FILE] [--csv FILE]
//                     [--report FILE.html [--before OLD.json]] [--label TEXT] [--trace]
//   skyreach playtest report NEW.json [MORE.json ...] [--before OLD.json] [--report FILE.html]
//                            [--out MERGED.json]   (several runs: merged into one)
//
// Each seed is played in its own process (the GL context and the game's singletons
// are one per process), `--jobs` at a time, and the results merged in seed order, so
// they do not depend on the number of jobs. Prints the per-level table; exit 0 when
// every level of every seed was played, 1 when a worker failed, 2 on wrong options.
#include <functional>
#include <optional>

namespace CLI {
class App;
}

namespace app::playtest {

std::function<std::optional<int>()> addPlaytestCommand(CLI::App& cli);

}  // namespace app::playtest
