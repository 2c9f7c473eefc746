#pragma once
// `skyreach simulate-ads`: the mediation simulator on the command line.
//
//   skyreach simulate-ads [--config FILE] [--sessions N] [--minutes M] [--seed S] [--jobs N]
//                         [--json] [--csv FILE] [--out FILE] [--shard K/N] [--policy P]
//                         [--compare] [--report FILE.html --fill-sweep A:B:STEP]
//                         [--session SEED [--trace]] [--frame-by-frame]
//                         [-v | -q] [--log-file FILE]
//   skyreach simulate-ads merge FILE... [--json] [--csv FILE]
//
// Exit status: 0 when every invariant held in every session, 1 when some
// session broke one (each named by its seed), 2 on wrong options, a bad
// configuration file or a log file that cannot be opened.
//
// The log on stderr: by default and with -q only its first few errors (thousands of
// sessions would bury the report); -v every line from info up. -q also drops the
// line of what the run cost. --log-file FILE takes every line, as for the game.
#include <functional>
#include <optional>
#include <vector>

#include "app/simulate/report.hpp"

namespace CLI {
class App;
}
namespace app {
struct ConsoleOptions;
}

namespace app::sim {

// Registers the subcommand on `cli`; the returned runner gives the exit
// status after parsing when the subcommand was given, none otherwise, and sets
// up the console itself. Its -v, -q and --log-file fill `console` when given
// (the main command's, so that they may stand on either side of the command's
// name), else options of its own.
std::function<std::optional<int>()> addSimulateAdsCommand(CLI::App& cli, ConsoleOptions* console = nullptr);

// Runs the sessions seed, seed+1, ... of `config` (the slice [first, last)
// of them) on `jobs` processes; the result does not depend on `jobs`.
// How --jobs run: threads in this process (each session on its own engine), or
// forked processes whose results come back as JSON. The figures are the same.
enum class JobMode { Threads, Processes };
Result runSessions(const SimConfig& config, int first, int last, int jobs, const SessionOptions& options,
                   std::string* error = nullptr, JobMode mode = JobMode::Threads);

}  // namespace app::sim
