#pragma once
// `skyreach simulate-ads`: the mediation simulator on the command line.
//
//   skyreach simulate-ads [--config FILE] [--sessions N] [--minutes M] [--seed S] [--jobs N]
//                         [--json] [--csv FILE] [--out FILE] [--shard K/N] [--policy P]
//                         [--compare] [--report FILE.html --fill-sweep A:B:STEP]
//                         [--session SEED [--trace]] [--frame-by-frame]
//   skyreach simulate-ads merge FILE... [--json] [--csv FILE]
//
// Exit status: 0 when every invariant held in every session, 1 when some
// session broke one (each named by its seed), 2 on wrong options or a bad
// configuration file.
#include <functional>
#include <optional>
#include <vector>

#include "app/simulate/report.hpp"

namespace CLI {
class App;
}

namespace app::sim {

// Registers the subcommand on `cli`; the returned runner gives the exit
// status after parsing when the subcommand was given, none otherwise.
std::function<std::optional<int>()> addSimulateAdsCommand(CLI::App& cli);

// Runs the sessions seed, seed+1, ... of `config` (the slice [first, last)
// of them) on `jobs` processes; the result does not depend on `jobs`.
// How --jobs run: threads in this process (each session on its own engine), or
// forked processes whose results come back as JSON. The figures are the same.
enum class JobMode { Threads, Processes };
Result runSessions(const SimConfig& config, int first, int last, int jobs, const SessionOptions& options,
                   std::string* error = nullptr, JobMode mode = JobMode::Threads);

}  // namespace app::sim
