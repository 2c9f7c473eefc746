/*
 * Registers the playtest subcommand and its nested report subcommand, and carries them out. A play
 * run checks its options, forks one process per seed, and has each child write its results as JSON
 * into a scratch folder. The parent reads that file back once the child has exited, since memory
 * is not shared after a fork. Stored runs go through readRun and merge instead. Both paths end in
 * finish, which prints the results and writes the files asked for.
 */
#include "app/playtest/command.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "app/headless.hpp"
#include "app/playtest/options.hpp"
#include "app/playtest/report.hpp"
#include "app/playtest/results.hpp"
#include "app/window_loader.hpp"

namespace app::playtest {
namespace {
namespace fs = std::filesystem;

// Ranges and the window size stay text because runPlaytest parses them and words its own errors,
// while CLI11 checks jobs and tries. Both subcommands fill the same object.
struct Options {
  std::string levels = "1-30", seeds = "1";
  int jobs = 1, tries = 3;
  std::string windowSize = "1280x720";
  bool json = false, trace = false;
  std::string out, csv, report, before, label;
  // `playtest report`: one run, or several merged
  std::vector<std::string> inputs;
};

// The trailing %c catches leftovers: "7" scans one item and becomes 7 to 7, "3-12" scans three,
// and "3-12x" scans four and is refused. A reversed range or one beyond lo to hi gives nullopt
// too.
std::optional<std::pair<int, int>> parseRange(const std::string& text, int lo, int hi) {
  int a = 0, b = 0;
  char dash = 0, rest = 0;
  const int n = std::sscanf(text.c_str(), "%d%c%d%c", &a, &dash, &b, &rest);
  if (n == 1)
    b = a;
  else if (n != 3 || dash != '-')
    return std::nullopt;
  if (a < lo || b > hi || a > b) return std::nullopt;
  return std::make_pair(a, b);
}

// Reports its own failure on err, naming the path, so callers need only test the result.
std::optional<Playtest> readRun(const std::string& path, std::ostream& err) {
  std::ifstream in(path);
  if (!in) {
    err << "playtest: cannot read " << path << "\n";
    return std::nullopt;
  }
  nlohmann::json j;
  try {
    in >> j;
  } catch (const nlohmann::json::exception& e) {
    err << "playtest: " << path << " is not JSON: " << e.what() << "\n";
    return std::nullopt;
  }
  std::string why;
  auto p = fromJson(j, &why);
  if (!p) err << "playtest: " << path << ": " << why << "\n";
  return p;
}

bool writeText(const std::string& path, const std::string& text, std::ostream& err) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  // Closing flushes the buffer before the state is tested, so a full disk is noticed. A failed
  // open leaves the same state set, and one test covers both.
  f.close();
  if (!f) err << "playtest: cannot write " << path << "\n";
  return static_cast<bool>(f);
}

// Plays one seed in this process, through the window module.
int playSeed(const SeedJob& job, Playtest& out, std::ostream& err) {
  // The cast is unchecked by the compiler: the module's function must keep exactly the SeedEntry
  // signature.
  auto entry = reinterpret_cast<SeedEntry>(windowModuleSymbol(kPlaytestEntry, err));
  if (!entry) return 1;
  return entry(&job, &out);
}

// The outputs every run ends with: the table, then the files asked for.
int finish(const Playtest& run, const Options& o, std::ostream& out, std::ostream& err) {
  // The earlier run is read before anything is printed, so an unreadable one ends with 2 and no
  // half-finished output.
  std::optional<Playtest> before;
  if (!o.before.empty()) {
    before = readRun(o.before, err);
    if (!before) return 2;
  }
  if (o.json)
    out << toJson(run).dump(1) << "\n";
  else
    out << formatTable(summarise(run), run.maxTries) << "\n" << formatContrast(run.contrast);
  // The &= does not short-circuit, so a file that cannot be written does not stop the ones after
  // it; the failure still turns the exit code to 1.
  bool ok = true;
  if (!o.out.empty()) ok &= writeText(o.out, toJson(run).dump(1) + "\n", err);
  if (!o.csv.empty()) {
    std::ostringstream csv;
    writeCsv(run, csv);
    ok &= writeText(o.csv, csv.str(), err);
  }
  if (!o.report.empty()) ok &= writeText(o.report, htmlReport(run, before ? &*before : nullptr), err);
  return ok ? 0 : 1;
}

// Validates everything before the first fork, plays the seeds in children, then merges what came
// back. Wrong options return 2.
int runPlaytest(const Options& o, std::ostream& out, std::ostream& err) {
  auto levels = parseRange(o.levels, 1, 30);
  auto seeds = parseRange(o.seeds, 1, 1000000);
  int w = 0, h = 0;
  char rest = 0;
  if (!levels) {
    err << "--levels takes A-B with 1 <= A <= B <= 30, e.g. 1-30\n";
    return 2;
  }
  if (!seeds) {
    err << "--seeds takes A-B with 1 <= A <= B, e.g. 1-10\n";
    return 2;
  }
  if (std::sscanf(o.windowSize.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 320 || h < 240 || w > 4096 || h > 4096) {
    err << "--window-size takes WxH from 320x240 to 4096x4096\n";
    return 2;
  }
  // Looked for now, so that a mistyped name does not surface only after a long run. Its content is
  // read later, in finish.
  if (!o.before.empty() && !fs::exists(o.before)) {
    err << "playtest: --before " << o.before << ": no such file\n";
    return 2;
  }
  // Offscreen GL (Mesa's llvmpipe through EGL): no display needed.
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The last argument 0 keeps a value the caller has already set. The children inherit both
  // variables.
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  // mkdtemp replaces the X's in place, so the path has to be a writable string and holds the real
  // name afterwards.
  std::string scratch = (fs::temp_directory_path() / "skyreach-playtest-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    err << "playtest: cannot make a scratch folder\n";
    return 1;
  }
  Playtest run;
  run.maxTries = o.tries;
  run.width = w;
  run.height = h;
  run.label = o.label;
  std::map<int, Playtest> bySeed;
  std::map<pid_t, int> running;
  bool failed = false;
  const auto started = std::chrono::steady_clock::now();
  // Takes over one exited child. A seed counts only if its process exited with 0 and its file
  // parses; otherwise the run is marked failed and the other seeds go on. The time printed runs
  // from the start of the whole run, not of the seed.
  auto collect = [&](pid_t pid, int status) {
    const int seed = running[pid];
    running.erase(pid);
    const std::string file = scratch + "/seed" + std::to_string(seed) + ".json";
    auto part = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? readRun(file, err) : std::nullopt;
    if (!part) {
      err << "playtest: seed " << seed << " failed (status " << status << ")\n";
      failed = true;
      return;
    }
    bySeed[seed] = *part;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    err << "playtest: seed " << seed << " done (" << static_cast<int>(wall) << " s)\n";
  };
  // Output still buffered at the fork would be copied into each child and printed again when the
  // child flushes.
  std::fflush(nullptr);
  for (int seed = seeds->first; seed <= seeds->second; ++seed) {
    // Blocks until a slot is free. With one job, each seed ends before the next starts.
    while (static_cast<int>(running.size()) >= o.jobs) {
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, 0);
      if (pid > 0 && running.count(pid)) collect(pid, status);
    }
    const pid_t pid = ::fork();
    // No further seeds are started, but those already running are still collected below.
    if (pid < 0) {
      err << "playtest: cannot start a process\n";
      failed = true;
      break;
    }
    if (pid == 0) {
      SeedJob job;
      job.firstLevel = levels->first;
      job.lastLevel = levels->second;
      job.seed = seed;
      job.maxTries = o.tries;
      job.width = w;
      job.height = h;
      job.trace = o.trace;
      job.dataDir = scratch + "/data" + std::to_string(seed);
      fs::create_directories(job.dataDir);
      // The copy carries the tries, window size and label; its levels are still empty, because run
      // is filled only after the last child is collected.
      Playtest part = run;
      const int rc = playSeed(job, part, std::cerr);
      const bool wrote =
          writeText(scratch + "/seed" + std::to_string(seed) + ".json", toJson(part).dump() + "\n", std::cerr);
      // _exit skips the flushing of stdio buffers as well as the parent's exit handlers and
      // destructors copied by the fork, so the flush is done by hand.
      std::fflush(nullptr);
      ::_exit(rc == 0 && wrote ? 0 : 3);
    }
    running[pid] = seed;
  }
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) break;
    if (running.count(pid)) collect(pid, status);
  }
  // The map is ordered by seed, so the result is the same whatever order the children finished in.
  for (auto& [seed, part] : bySeed) {
    run.levels.insert(run.levels.end(), part.levels.begin(), part.levels.end());
    run.addContrast(part.contrast);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  const int rc = finish(run, o, out, err);
  // A failed seed outranks the result of finish, though the outputs were still written from the
  // seeds that succeeded.
  return failed ? 1 : rc;
}

}  // namespace

// CLI11 keeps references to the fields of the options, and the returned callback shares their
// ownership, so the caller must hold on to the callback until parsing is over. Calling it gives
// nullopt when playtest was not chosen, else the exit code.
std::function<std::optional<int>()> addPlaytestCommand(CLI::App& cli) {
  auto o = std::make_shared<Options>();
  auto* cmd = cli.add_subcommand("playtest", "a person model plays the levels by the picture alone (offscreen OpenGL)");
  cmd->add_option("--levels", o->levels, "level range, e.g. 1-30 or 7")->capture_default_str();
  cmd->add_option("--seeds", o->seeds, "seed range, e.g. 1-10")->capture_default_str();
  cmd->add_option("--jobs", o->jobs, "processes playing seeds at once")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  cmd->add_option("--tries", o->tries, "tries a level before skipping it")
      ->check(CLI::Range(1, 10))
      ->capture_default_str();
  cmd->add_option("--window-size", o->windowSize, "the window's size in pixels, WxH")->capture_default_str();
  cmd->add_flag("--json", o->json, "print the results as JSON instead of the table");
  cmd->add_option("--out", o->out, "also write the results as JSON to FILE");
  cmd->add_option("--csv", o->csv, "write one line per level and seed to FILE");
  cmd->add_option("--report", o->report, "write the HTML page with the difficulty curve to FILE");
  cmd->add_option("--before", o->before, "an earlier run's JSON: before/after columns in the table and the page");
  cmd->add_option("--label", o->label, "a name for this run (e.g. the commit), kept in the JSON");
  cmd->add_flag("--trace", o->trace, "the person's percepts and moves on stderr");
  auto* rep = cmd->add_subcommand("report", "the table and page of a stored run, without playing");
  rep->add_option("RUN", o->inputs, "a run's JSON (from --out or --json); several are merged into one run")
      ->required();
  rep->add_option("--before", o->before, "an earlier run's JSON");
  rep->add_option("--out", o->out, "write the run (the merged run) as JSON to FILE");
  rep->add_option("--report", o->report, "the HTML page to write");
  rep->add_option("--csv", o->csv, "one line per level and seed");
  return [cmd, rep, o]() -> std::optional<int> {
    if (!*cmd) return std::nullopt;
    // Choosing report also marks its parent command as chosen, so the nested one has to be tested
    // before falling through to a play run.
    if (*rep) {
      std::vector<Playtest> runs;
      for (const std::string& path : o->inputs) {
        auto run = readRun(path, std::cerr);
        if (!run) return 2;
        runs.push_back(std::move(*run));
      }
      std::string why;
      // A single file goes through merge as well, and so gets the same duplicate check and
      // ordering.
      auto run = merge(runs, &why);
      if (!run) {
        std::cerr << "playtest: cannot merge: " << why << "\n";
        return 2;
      }
      return finish(*run, *o, std::cout, std::cerr);
    }
    return runPlaytest(*o, std::cout, std::cerr);
  };
}

}  // namespace app::playtest
