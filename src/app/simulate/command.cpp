// The simulate-ads command: running sessions on jobs, then the command line.
//
//   FewErrorsSink, runHere, pipes   one slice of seeds in this process; a job's result over a pipe
//   runSessions                     the slices on threads or forked processes, merged in seed order
//   CommandOptions, addRunOptions   what the command line holds; merge's own options
//   runMerge                        `simulate-ads merge FILE...`
//   loadConfig, applyPolicy,        the config with the line's overrides, the session options,
//   sessionOptions, shardRange      the --shard range (each says why it refuses)
//   Run                             a run's settings, its sessions and its cost line
//   runOneSession, runAb,           the modes: --session, --ab, --report with --fill-sweep,
//   runFillReport, runComparison,   --compare, and the plain run with its files
//   runPlain
//   runCommand, addSimulateAdsCommand  the options checked, the console set up, the mode chosen
#include "app/simulate/command.hpp"

#include "app/simulate/ab.hpp"

#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/console.hpp"
#include "engine/log.hpp"

namespace app::sim {

namespace {

// During a run the engine log shows errors only, and only the first few:
// thousands of sessions would otherwise bury the report.
class FewErrorsSink final : public engine::LogSink {
 public:
  void write(const engine::LogLine& line) override {
    if (line.level != engine::LogLevel::Error) return;
    const int n = ++count_;  // sessions on several threads log here at once
    if (n <= 5)
      std::fprintf(stderr, "[error] %s\n", line.text.c_str());
    else if (n == 6)
      std::fprintf(stderr, "[error] (further errors not shown)\n");
  }

 private:
  std::atomic<int> count_{0};
};

Result runHere(const SimConfig& config, const std::vector<std::uint64_t>& seeds, const SessionOptions& options) {
  Result r;
  r.policy = policyName(config.policy);
  r.provenance = provenanceOf(config, plantName(options.plant));
  if (config.days.on) {  // each seed is a player, who plays sessions over days
    for (std::uint64_t seed : seeds) {
      std::vector<SessionFigures> sessions;
      r.players.add(runPlayer(config, seed, options, sessions));
      for (const SessionFigures& s : sessions) r.add(s);
    }
    return r;
  }
  for (std::uint64_t seed : seeds) r.add(runSession(config, seed, options));
  return r;
}

// One write may take fewer bytes than asked, so the loop carries on from the part already written.
// False makes the child exit with 3, which the parent counts as a failed job.
bool writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until end of file, which a pipe reports only once all copies of its write end are closed.
// A read error ends the loop too, so the caller has to check that the text is whole; runSessions
// does so by parsing it.
std::string readAll(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// None means that the file could not be opened; an empty file gives an empty string.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "-" is standard output.
bool writeFile(const std::string& path, const std::string& text, std::ostream& err) {
  std::string why;
  if (app::writeOutputFile(path, text, &why)) return true;
  err << "simulate-ads: " << why << "\n";
  return false;
}

// Looks at the summed total, so one broken session among thousands is enough for 1.
int statusOf(const Result& r) { return r.total.violations.empty() ? 0 : 1; }

}  // namespace

Result runSessions(const SimConfig& config, int first, int last, int jobs, const SessionOptions& options,
                   std::string* error, JobMode mode) {
  std::vector<std::vector<std::uint64_t>> slices(static_cast<size_t>(std::max(1, jobs)));
  for (int i = first; i < last; ++i)
    slices[static_cast<size_t>(i - first) % slices.size()].push_back(config.seed + static_cast<std::uint64_t>(i));
  if (slices.size() == 1 || last - first <= 1) {
    std::vector<std::uint64_t> all;
    for (auto& s : slices) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    return runHere(config, all, options);
  }
  sessionAssets();  // read once, before the jobs start
  if (mode == JobMode::Threads) {
    // One thread per job, each session on its own engine (the engine's slots hold
    // what the plugin reaches by static names); parts merge in slice order.
    std::vector<Result> parts(slices.size());
    std::vector<std::thread> threads;
    threads.reserve(slices.size());
    for (size_t i = 0; i < slices.size(); ++i)
      threads.emplace_back([&, i] { parts[i] = runHere(config, slices[i], options); });
    for (auto& t : threads) t.join();
    Result merged;
    merged.policy = policyName(config.policy);
    merged.provenance = provenanceOf(config, plantName(options.plant));
    for (auto& part : parts) merged.merge(part);
    return merged;
  }
  // One process per job (--job-processes): the same figures, for comparison.
  std::fflush(nullptr);
  std::vector<std::pair<pid_t, int>> children;
  for (auto& slice : slices) {
    int fds[2];
    if (::pipe(fds) != 0) {
      if (error) *error = "cannot create a pipe for a job";
      break;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      const Result r = runHere(config, slice, options);
      const bool ok = writeAll(fds[1], toJson(r));
      ::close(fds[1]);
      std::fflush(nullptr);
      ::_exit(ok ? 0 : 3);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      if (error) *error = "cannot start a job process";
      break;
    }
    children.emplace_back(pid, fds[0]);
  }
  Result merged;
  merged.policy = policyName(config.policy);
  merged.provenance = provenanceOf(config, plantName(options.plant));
  bool failed = children.size() != slices.size();
  for (auto& [pid, fd] : children) {
    const std::string text = readAll(fd);
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string why;
    auto part = resultFromJson(text, &why);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !part) {
      failed = true;
      if (error) *error = "a job process failed (" + (part ? std::string("exit status") : why) + ")";
      continue;
    }
    merged.merge(*part);
  }
  if (failed && error && error->empty()) *error = "a job process could not be started";
  return merged;
}

namespace {

// What the command line of simulate-ads holds, as CLI11 fills it.
struct CommandOptions {
  std::string config, csv, out, shard, policy, report, fillSweep = "0.1:1:0.1", plant;
  std::optional<int> sessions;
  std::optional<double> minutes;
  std::optional<std::uint64_t> seed, session;
  int jobs = 1;
  bool jobProcesses = false;
  bool json = false, trace = false, frameByFrame = false, compare = false, networkThread = false;
  std::vector<std::string> mergeFiles, ab;
  bool mergeJson = false;
  std::string mergeCsv;
};

void addRunOptions(CLI::App& sim, CommandOptions& o) {
  sim.add_option("--config", o.config, "parameters (JSON); default assets/sim/defaults.json");
  sim.add_option("--sessions", o.sessions, "number of sessions")->check(CLI::Range(1, 100000000));
  sim.add_option("--minutes", o.minutes, "length of each session")->check(CLI::Range(0.1, 1440.0));
  sim.add_option("--seed", o.seed, "seed of the first session (then seed+1, ...)");
  sim.add_option("--jobs", o.jobs, "threads to run sessions on")->check(CLI::Range(1, 256))->capture_default_str();
  sim.add_flag("--job-processes", o.jobProcesses, "run the --jobs in processes instead of threads (same figures)");
  sim.add_option("--policy", o.policy, "plugin, baseline or backoff");
  sim.add_flag("--json", o.json, "print the result as JSON instead of the table");
  sim.add_option("--csv", o.csv, "write one line per session to FILE (- for standard output)");
  sim.add_option("--out", o.out, "write the result (JSON) to FILE (- for standard output), for simulate-ads merge");
  sim.add_option("--shard", o.shard, "K/N: run only the K-th of N equal parts of the sessions");
  sim.add_flag("--compare", o.compare, "run the plugin, the baseline and the back-off policy side by side");
  sim.add_option("--report", o.report,
                 "write an HTML page of figures against fill rate to FILE (- for standard output)");
  sim.add_option("--fill-sweep", o.fillSweep, "fill rates for --report, FROM:TO:STEP")->capture_default_str();
  sim.add_option("--ab", o.ab,
                 "A.json B.json: two configs over the same seeds, every figure with B - A and its 95 % interval (with "
                 "--report FILE: the HTML view)")
      ->expected(2);
  sim.add_option("--session", o.session, "run the one session with this seed");
  sim.add_flag("--trace", o.trace, "with --session: print what happened, step by step");
  sim.add_flag("--frame-by-frame", o.frameByFrame, "run every frame instead of jumping to the next due moment");
  sim.add_flag("--network-thread", o.networkThread,
               "run the simulated network on its own thread (else inline on the session's; same figures)");
  sim.add_option("--plant", o.plant,
                 "double-pay, lost-reward or paid-unearned: a deliberate fault in the skip's reward action");
}

CLI::App* addMergeCommand(CLI::App& sim, CommandOptions& o) {
  auto* merge = sim.add_subcommand("merge", "add up partial results written with --out");
  merge->add_option("FILES", o.mergeFiles, "results to add")->required();
  merge->add_flag("--json", o.mergeJson, "print the sum as JSON");
  merge->add_option("--csv", o.mergeCsv, "write one line per session to FILE (- for standard output)");
  return merge;
}

// `simulate-ads merge`: the parts added up, refused unless they come from one run.
int runMerge(const CommandOptions& o, std::ostream& out, std::ostream& err) {
  std::optional<Result> sum;
  for (const auto& file : o.mergeFiles) {
    auto text = readFile(file);
    if (!text) {
      err << "simulate-ads merge: cannot read " << file << "\n";
      return 2;
    }
    std::string why;
    auto part = resultFromJson(*text, &why);
    if (!part) {
      err << "simulate-ads merge: " << file << ": " << why << "\n";
      return 2;
    }
    if (sum && sum->policy != part->policy) {
      err << "simulate-ads merge: " << file << " holds policy " << part->policy << ", the others " << sum->policy
          << "\n";
      return 2;
    }
    if (sum) {
      const std::string field = provenanceMismatch(sum->provenance, part->provenance);
      if (!field.empty()) {
        err << "simulate-ads merge: " << file << " does not belong with " << o.mergeFiles.front() << ": their \""
            << field << "\" differs (" << provenanceField(part->provenance, field) << " against "
            << provenanceField(sum->provenance, field) << ")\n";
        return 2;
      }
    }
    if (!sum)
      sum = std::move(*part);
    else
      sum->merge(*part);
  }
  for (size_t i = 1; i < sum->rows.size(); ++i)
    if (sum->rows[i].seed == sum->rows[i - 1].seed) {
      err << "simulate-ads merge: session " << sum->rows[i].seed << " is in more than one file\n";
      return 2;
    }
  if (!o.mergeCsv.empty()) {
    std::ostringstream csv;
    printCsv(*sum, csv);
    if (!writeFile(o.mergeCsv, csv.str(), err)) return 2;
  }
  // A file written to standard output is the output: no table after it.
  if (o.mergeJson)
    out << toJson(*sum) << "\n";
  else if (!app::isStandardOutput(o.mergeCsv))
    printTable(*sum, out);
  return statusOf(*sum);
}

// A config file with the command line's --sessions, --minutes and --seed over it.
std::optional<SimConfig> loadConfig(const CommandOptions& o, const std::string& path, std::string* why) {
  auto c = loadSimConfig(path, why);
  if (!c) return c;
  if (o.sessions) c->sessions = *o.sessions;
  if (o.minutes) c->sessionMinutes = *o.minutes;
  if (o.seed) c->seed = *o.seed;
  return c;
}

// --policy over the config's; false after saying why.
bool applyPolicy(const CommandOptions& o, SimConfig& config, std::ostream& err) {
  if (o.policy.empty()) return true;
  auto p = policyFromName(o.policy);
  if (!p) {
    err << "simulate-ads: --policy takes plugin, baseline or backoff\n";
    return false;
  }
  config.policy = *p;
  return true;
}

// How each session runs; none after saying why.
std::optional<SessionOptions> sessionOptions(const CommandOptions& o, std::ostream& err) {
  SessionOptions options;
  options.frameByFrame = o.frameByFrame;
  options.networkThread = o.networkThread;
  if (o.plant == "double-pay")
    options.plant = Plant::DoublePay;
  else if (o.plant == "lost-reward")
    options.plant = Plant::LostReward;
  else if (o.plant == "paid-unearned")
    options.plant = Plant::PaidUnearned;
  else if (!o.plant.empty()) {
    err << "simulate-ads: --plant takes double-pay, lost-reward or paid-unearned\n";
    return std::nullopt;
  }
  if (o.trace && !o.session) {
    err << "simulate-ads: --trace goes with --session SEED\n";
    return std::nullopt;
  }
  return options;
}

// The sessions [first, last) that --shard K/N picks (all without it); false after saying why.
bool shardRange(const std::string& shard, int sessions, int& first, int& last, std::ostream& err) {
  first = 0;
  last = sessions;
  if (shard.empty()) return true;
  int k = 0, n = 0;
  char slash = 0;
  std::istringstream in(shard);
  if (!(in >> k >> slash >> n) || slash != '/' || n < 1 || k < 1 || k > n || !in.eof()) {
    err << "simulate-ads: --shard takes K/N with 1 <= K <= N, e.g. 2/8\n";
    return false;
  }
  first = static_cast<int>(static_cast<std::int64_t>(sessions) * (k - 1) / n);
  last = static_cast<int>(static_cast<std::int64_t>(sessions) * k / n);
  return true;
}

// A run of the command, once its options have been read: what every mode needs.
struct Run {
  const CommandOptions& o;
  SimConfig config;
  SessionOptions options;
  int first = 0, last = 0;
  JobMode jobMode = JobMode::Threads;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::ostream& out;
  std::ostream& err;

  // The sessions of `c` over this run's range; none after saying why.
  std::optional<Result> sessions(const SimConfig& c) const {
    std::string error;
    Result r = runSessions(c, first, last, o.jobs, options, &error, jobMode);
    if (!error.empty()) {
      err << "simulate-ads: " << error << "\n";
      return std::nullopt;
    }
    return r;
  }

  // What the run cost, on stderr (not under -q).
  void costLine(std::int64_t count) const {
    if (app::verbosity() == Verbosity::Quiet) return;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double perSession = count ? wall * o.jobs / static_cast<double>(count) : 0;
    err << "simulate-ads: " << count << " sessions in " << wall << " s on " << o.jobs << " jobs; one session "
        << perSession * 1000 << " ms of one core; " << (perSession > 0 ? 60.0 / perSession : 0)
        << " sessions a minute per core\n";
  }
};

// --session SEED [--trace]: the one session.
int runOneSession(Run& run) {
  if (run.o.trace) run.options.trace = &run.out;
  Result r;
  r.policy = policyName(run.config.policy);
  r.provenance = provenanceOf(run.config, plantName(run.options.plant));
  r.add(runSession(run.config, *run.o.session, run.options));
  if (run.o.json)
    run.out << toJson(r) << "\n";
  else
    printTable(r, run.out);
  return statusOf(r);
}

// --ab A.json B.json: both configs over the same seeds, with the differences.
int runAb(const Run& run) {
  const CommandOptions& o = run.o;
  std::string why;
  auto b = loadConfig(o, o.ab[1], &why);
  if (!b) {
    run.err << "simulate-ads: " << why << "\n";
    return 2;
  }
  if (!o.policy.empty()) b->policy = run.config.policy;
  b->seed = run.config.seed;  // the same sessions, so that each of A has its twin in B
  b->sessions = run.config.sessions;
  const auto ra = run.sessions(run.config);
  const auto rb = ra ? run.sessions(*b) : std::nullopt;
  if (!rb) return 2;
  printAb(*ra, *rb, o.ab[0], o.ab[1], run.out);
  if (!o.report.empty()) {
    if (!writeFile(o.report, htmlAbReport(*ra, *rb, o.ab[0], o.ab[1]), run.err)) return 2;
    run.out << "simulate-ads: wrote " << o.report << "\n";
  }
  run.costLine(std::int64_t{2} * (run.last - run.first));
  return std::max(statusOf(*ra), statusOf(*rb));
}

// --report FILE: the sessions again at each fill rate of --fill-sweep, as an HTML page.
int runFillReport(const Run& run) {
  const CommandOptions& o = run.o;
  double from = 0, to = 0, step = 0;
  char c1 = 0, c2 = 0;
  std::istringstream in(o.fillSweep);
  if (!(in >> from >> c1 >> to >> c2 >> step) || c1 != ':' || c2 != ':' || step <= 0 || from < 0 || to > 1 ||
      from > to) {
    run.err << "simulate-ads: --fill-sweep takes FROM:TO:STEP within 0..1, e.g. 0.1:1:0.1\n";
    return 2;
  }
  std::vector<std::pair<double, Result>> byFill;
  std::int64_t total = 0;
  int status = 0;
  for (int i = 0;; ++i) {
    const double fill = from + step * i;
    if (fill > to + 1e-9) break;
    SimConfig swept = run.config;
    for (auto& f : swept.network) f.fillRate = std::min(1.0, fill);
    auto r = run.sessions(swept);
    if (!r) return 2;
    total += r->sessions();
    status = std::max(status, statusOf(*r));
    byFill.emplace_back(std::round(fill * 1000) / 1000, std::move(*r));
  }
  if (!writeFile(o.report, htmlReport(byFill), run.err)) return 2;
  (app::isStandardOutput(o.report) ? run.err : run.out)
      << "simulate-ads: wrote " << o.report << " (" << byFill.size() << " fill rates)\n";
  run.costLine(total);
  return status;
}

// --compare: the plugin, the baseline and the back-off policy over the same sessions.
int runComparison(const Run& run) {
  std::vector<Result> results;
  for (Policy p : {Policy::Plugin, Policy::Baseline, Policy::Backoff}) {
    SimConfig c = run.config;
    c.policy = p;
    auto r = run.sessions(c);
    if (!r) return 2;
    results.push_back(std::move(*r));
  }
  printComparison(results, run.out);
  run.costLine(std::int64_t{3} * (run.last - run.first));
  return statusOf(results.front());
}

// The sessions of the config: the table or JSON, and the files asked for.
int runPlain(const Run& run) {
  const CommandOptions& o = run.o;
  auto r = run.sessions(run.config);
  if (!r) return 2;
  if (!o.out.empty() && !writeFile(o.out, toJson(*r), run.err)) return 2;
  if (!o.csv.empty()) {
    std::ostringstream csv;
    printCsv(*r, csv);
    if (!writeFile(o.csv, csv.str(), run.err)) return 2;
  }
  const bool fileOnStdout = app::isStandardOutput(o.out) || app::isStandardOutput(o.csv);
  if (o.json) {
    if (!fileOnStdout) run.out << toJson(*r) << "\n";
  } else if ((o.out.empty() || o.shard.empty()) && !fileOnStdout) {
    printTable(*r, run.out);
  }
  run.costLine(r->sessions());
  return statusOf(*r);
}

// `simulate-ads` without merge: the options read and checked, then the mode they ask for.
int runCommand(const CommandOptions& o, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::string configPath = o.config.empty() ? defaultSimConfigPath().string() : o.config;
  auto config = loadConfig(o, o.ab.empty() ? configPath : o.ab[0], &why);
  if (!config) {
    err << "simulate-ads: " << why << "\n";
    return 2;
  }
  if (!applyPolicy(o, *config, err)) return 2;
  auto options = sessionOptions(o, err);
  if (!options) return 2;

  Run run{o, std::move(*config), *options, 0, 0, JobMode::Threads, {}, out, err};
  if (o.session) return runOneSession(run);
  if (!shardRange(o.shard, run.config.sessions, run.first, run.last, err)) return 2;
  run.jobMode = o.jobProcesses ? JobMode::Processes : JobMode::Threads;
  run.started = std::chrono::steady_clock::now();
  if (!o.ab.empty()) return runAb(run);
  if (!o.report.empty()) return runFillReport(run);
  if (o.compare) return runComparison(run);
  return runPlain(run);
}

}  // namespace

std::function<std::optional<int>()> addSimulateAdsCommand(CLI::App& cli, ConsoleOptions* console) {
  auto o = std::make_shared<CommandOptions>();
  auto* sim =
      cli.add_subcommand("simulate-ads", "run the ad plugin against a simulated ad network over many player sessions");
  addRunOptions(*sim, *o);
  auto own = std::make_shared<ConsoleOptions>();
  if (!console) console = own.get();
  addConsoleOptions(*sim, *console);
  auto* merge = addMergeCommand(*sim, *o);
  return [o, sim, merge, own, console]() -> std::optional<int> {
    if (!sim->parsed()) return std::nullopt;
    // -v shows the whole log as the game does; else only its first few errors.
    const bool verbose = console->verbosity() == Verbosity::Verbose;
    if (!setUpConsoleOrSay(*console, verbose ? nullptr : std::make_shared<FewErrorsSink>())) return 2;
    if (merge->parsed()) return runMerge(*o, std::cout, std::cerr);
    return runCommand(*o, std::cout, std::cerr);
  };
}

}  // namespace app::sim
