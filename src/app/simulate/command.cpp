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

bool writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string readAll(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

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

std::function<std::optional<int>()> addSimulateAdsCommand(CLI::App& cli) {
  struct Options {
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
  auto o = std::make_shared<Options>();
  auto* sim =
      cli.add_subcommand("simulate-ads", "run the ad plugin against a simulated ad network over many player sessions");
  sim->add_option("--config", o->config, "parameters (JSON); default assets/sim/defaults.json");
  sim->add_option("--sessions", o->sessions, "number of sessions")->check(CLI::Range(1, 100000000));
  sim->add_option("--minutes", o->minutes, "length of each session")->check(CLI::Range(0.1, 1440.0));
  sim->add_option("--seed", o->seed, "seed of the first session (then seed+1, ...)");
  sim->add_option("--jobs", o->jobs, "threads to run sessions on")->check(CLI::Range(1, 256))->capture_default_str();
  sim->add_flag("--job-processes", o->jobProcesses, "run the --jobs in processes instead of threads (same figures)");
  sim->add_option("--policy", o->policy, "plugin, baseline or backoff");
  sim->add_flag("--json", o->json, "print the result as JSON instead of the table");
  sim->add_option("--csv", o->csv, "write one line per session to FILE (- for standard output)");
  sim->add_option("--out", o->out, "write the result (JSON) to FILE (- for standard output), for simulate-ads merge");
  sim->add_option("--shard", o->shard, "K/N: run only the K-th of N equal parts of the sessions");
  sim->add_flag("--compare", o->compare, "run the plugin, the baseline and the back-off policy side by side");
  sim->add_option("--report", o->report,
                  "write an HTML page of figures against fill rate to FILE (- for standard output)");
  sim->add_option("--fill-sweep", o->fillSweep, "fill rates for --report, FROM:TO:STEP")->capture_default_str();
  sim->add_option("--ab", o->ab,
                  "A.json B.json: two configs over the same seeds, every figure with B - A and its 95 % interval (with "
                  "--report FILE: the HTML view)")
      ->expected(2);
  sim->add_option("--session", o->session, "run the one session with this seed");
  sim->add_flag("--trace", o->trace, "with --session: print what happened, step by step");
  sim->add_flag("--frame-by-frame", o->frameByFrame, "run every frame instead of jumping to the next due moment");
  sim->add_flag("--network-thread", o->networkThread,
                "run the simulated network on its own thread (else inline on the session's; same figures)");
  sim->add_option("--plant", o->plant,
                  "double-pay, lost-reward or paid-unearned: a deliberate fault in the skip's reward action");
  auto* merge = sim->add_subcommand("merge", "add up partial results written with --out");
  merge->add_option("FILES", o->mergeFiles, "results to add")->required();
  merge->add_flag("--json", o->mergeJson, "print the sum as JSON");
  merge->add_option("--csv", o->mergeCsv, "write one line per session to FILE (- for standard output)");

  return [o, sim, merge]() -> std::optional<int> {
    if (!sim->parsed()) return std::nullopt;
    std::ostream& out = std::cout;
    std::ostream& err = std::cerr;
    if (merge->parsed()) {
      std::optional<Result> sum;
      for (auto& file : o->mergeFiles) {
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
            err << "simulate-ads merge: " << file << " does not belong with " << o->mergeFiles.front() << ": their \""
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
      if (!o->mergeCsv.empty()) {
        std::ostringstream csv;
        printCsv(*sum, csv);
        if (!writeFile(o->mergeCsv, csv.str(), err)) return 2;
      }
      // A file written to standard output is the output: no table after it.
      if (o->mergeJson)
        out << toJson(*sum) << "\n";
      else if (!app::isStandardOutput(o->mergeCsv))
        printTable(*sum, out);
      return statusOf(*sum);
    }

    std::string why;
    auto load = [&](const std::string& path) -> std::optional<SimConfig> {
      auto c = loadSimConfig(path, &why);
      if (!c) return c;
      if (o->sessions) c->sessions = *o->sessions;
      if (o->minutes) c->sessionMinutes = *o->minutes;
      if (o->seed) c->seed = *o->seed;
      return c;
    };
    const std::string configPath = o->config.empty() ? defaultSimConfigPath().string() : o->config;
    auto config = load(o->ab.empty() ? configPath : o->ab[0]);
    if (!config) {
      err << "simulate-ads: " << why << "\n";
      return 2;
    }
    if (!o->policy.empty()) {
      auto p = policyFromName(o->policy);
      if (!p) {
        err << "simulate-ads: --policy takes plugin, baseline or backoff\n";
        return 2;
      }
      config->policy = *p;
    }
    SessionOptions options;
    options.frameByFrame = o->frameByFrame;
    options.networkThread = o->networkThread;
    if (o->plant == "double-pay")
      options.plant = Plant::DoublePay;
    else if (o->plant == "lost-reward")
      options.plant = Plant::LostReward;
    else if (o->plant == "paid-unearned")
      options.plant = Plant::PaidUnearned;
    else if (!o->plant.empty()) {
      err << "simulate-ads: --plant takes double-pay, lost-reward or paid-unearned\n";
      return 2;
    }
    if (o->trace && !o->session) {
      err << "simulate-ads: --trace goes with --session SEED\n";
      return 2;
    }

    auto quiet = std::make_shared<FewErrorsSink>();
    engine::log().clearSinks();
    engine::log().addSink(quiet);

    if (o->session) {
      if (o->trace) options.trace = &out;
      Result r;
      r.policy = policyName(config->policy);
      r.provenance = provenanceOf(*config, plantName(options.plant));
      r.add(runSession(*config, *o->session, options));
      if (o->json)
        out << toJson(r) << "\n";
      else
        printTable(r, out);
      return statusOf(r);
    }

    int first = 0, last = config->sessions;
    if (!o->shard.empty()) {
      int k = 0, n = 0;
      char slash = 0;
      std::istringstream in(o->shard);
      if (!(in >> k >> slash >> n) || slash != '/' || n < 1 || k < 1 || k > n || !in.eof()) {
        err << "simulate-ads: --shard takes K/N with 1 <= K <= N, e.g. 2/8\n";
        return 2;
      }
      first = static_cast<int>(static_cast<std::int64_t>(config->sessions) * (k - 1) / n);
      last = static_cast<int>(static_cast<std::int64_t>(config->sessions) * k / n);
    }

    const JobMode jobMode = o->jobProcesses ? JobMode::Processes : JobMode::Threads;
    const auto started = std::chrono::steady_clock::now();
    auto costLine = [&](std::int64_t sessions) {
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      const double perSession = sessions ? wall * o->jobs / static_cast<double>(sessions) : 0;
      err << "simulate-ads: " << sessions << " sessions in " << wall << " s on " << o->jobs << " jobs; one session "
          << perSession * 1000 << " ms of one core; " << (perSession > 0 ? 60.0 / perSession : 0)
          << " sessions a minute per core\n";
    };

    if (!o->ab.empty()) {
      auto b = load(o->ab[1]);
      if (!b) {
        err << "simulate-ads: " << why << "\n";
        return 2;
      }
      if (!o->policy.empty()) b->policy = config->policy;
      b->seed = config->seed;  // the same sessions, so that each of A has its twin in B
      b->sessions = config->sessions;
      std::string error;
      const Result ra = runSessions(*config, first, last, o->jobs, options, &error, jobMode);
      const Result rb = error.empty() ? runSessions(*b, first, last, o->jobs, options, &error, jobMode) : Result{};
      if (!error.empty()) {
        err << "simulate-ads: " << error << "\n";
        return 2;
      }
      printAb(ra, rb, o->ab[0], o->ab[1], out);
      if (!o->report.empty()) {
        if (!writeFile(o->report, htmlAbReport(ra, rb, o->ab[0], o->ab[1]), err)) return 2;
        out << "simulate-ads: wrote " << o->report << "\n";
      }
      costLine(std::int64_t{2} * (last - first));
      return std::max(statusOf(ra), statusOf(rb));
    }

    if (!o->report.empty()) {
      double from = 0, to = 0, step = 0;
      char c1 = 0, c2 = 0;
      std::istringstream in(o->fillSweep);
      if (!(in >> from >> c1 >> to >> c2 >> step) || c1 != ':' || c2 != ':' || step <= 0 || from < 0 || to > 1 ||
          from > to) {
        err << "simulate-ads: --fill-sweep takes FROM:TO:STEP within 0..1, e.g. 0.1:1:0.1\n";
        return 2;
      }
      std::vector<std::pair<double, Result>> byFill;
      std::int64_t total = 0;
      int status = 0;
      for (int i = 0;; ++i) {
        const double fill = from + step * i;
        if (fill > to + 1e-9) break;
        SimConfig swept = *config;
        for (auto& f : swept.network) f.fillRate = std::min(1.0, fill);
        std::string error;
        Result r = runSessions(swept, first, last, o->jobs, options, &error, jobMode);
        if (!error.empty()) {
          err << "simulate-ads: " << error << "\n";
          return 2;
        }
        total += r.sessions();
        status = std::max(status, statusOf(r));
        byFill.emplace_back(std::round(fill * 1000) / 1000, std::move(r));
      }
      if (!writeFile(o->report, htmlReport(byFill), err)) return 2;
      (app::isStandardOutput(o->report) ? err : out)
          << "simulate-ads: wrote " << o->report << " (" << byFill.size() << " fill rates)\n";
      costLine(total);
      return status;
    }

    if (o->compare) {
      std::vector<Result> results;
      for (Policy p : {Policy::Plugin, Policy::Baseline, Policy::Backoff}) {
        SimConfig c = *config;
        c.policy = p;
        std::string error;
        results.push_back(runSessions(c, first, last, o->jobs, options, &error, jobMode));
        if (!error.empty()) {
          err << "simulate-ads: " << error << "\n";
          return 2;
        }
      }
      printComparison(results, out);
      costLine(std::int64_t{3} * (last - first));
      return statusOf(results.front());
    }

    std::string error;
    Result r = runSessions(*config, first, last, o->jobs, options, &error, jobMode);
    if (!error.empty()) {
      err << "simulate-ads: " << error << "\n";
      return 2;
    }
    if (!o->out.empty() && !writeFile(o->out, toJson(r), err)) return 2;
    if (!o->csv.empty()) {
      std::ostringstream csv;
      printCsv(r, csv);
      if (!writeFile(o->csv, csv.str(), err)) return 2;
    }
    const bool fileOnStdout = app::isStandardOutput(o->out) || app::isStandardOutput(o->csv);
    if (o->json) {
      if (!fileOnStdout) out << toJson(r) << "\n";
    } else if ((o->out.empty() || o->shard.empty()) && !fileOnStdout) {
      printTable(r, out);
    }
    costLine(r.sessions());
    return statusOf(r);
  };
}

}  // namespace app::sim
