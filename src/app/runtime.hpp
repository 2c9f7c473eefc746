#pragma once
// One run of the game: the engine with its clock, the saved preferences in
// the data folder, the platform stand-ins (event log, analytics, links,
// notifications, review, the simulated ad network) and the scenes.
//
// Headless runs step a manual clock (fixed step) and drive the simulated ad
// network from the same clock, so a seed and a step give the same run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/data_dir.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "platform/adnet/presenter.hpp"
#include "platform/adnet/simulated_network.hpp"

namespace app {

struct RunOptions {
  std::optional<std::string> dataDir;  // --data-dir; else env / XDG default
  bool headless = true;
  double step = 1.0 / 60.0;  // seconds per frame (headless)
  uint64_t seed = 1;
  std::optional<double> adFill;  // 0..1: fill rate of every simulated format
  // Window only: step the manual clock (and the simulated network) by `step` per frame,
  // as headless runs do, so scripted sessions and screenshots land on the same frames.
  bool fixedStepInWindow = false;
  std::shared_ptr<platform::ads::Backend> adBackend;  // tests: e.g. a scripted network instead of the simulated one
};

// The data folder made ready for a run: found (made if need be), locked, its old cache
// files swept, the preferences opened. It needs no engine, so the window has it made on
// another thread while it starts, before any engine exists (the store then belongs to
// the thread that runs the engine); a Runtime made without one makes its own.
struct OpenedData {
  std::string error;      // set: the run cannot start, for this reason
  int failureStatus = 0;  // then the exit status (2: the folder is in use)
  std::string dir;
  bool writable = true;  // false: a read-only folder, played without saving
  engine::DataDirLock lock;
  std::unique_ptr<engine::Prefs> prefs;
};
OpenedData openData(const RunOptions& options);

// "SIGTERM", "SIGINT", "SIGHUP" (else "a signal").
const char* signalName(int sig);

// The run holds the data folder's lock (engine::DataDirLock) from start to
// end: a second game, bot or replay on the same folder is refused with
// status 2. SIGTERM, SIGINT and SIGHUP end the run as a normal quit does:
// the next step() quits the engine (which flushes the preferences) and the
// loops stop; a second such signal kills at once. The executable then exits with
// 128 + the signal's number, as a shell reports a process the signal ended.
class Runtime {
 public:
  // Opens the data folder and the preferences; on failure `error()` says why.
  explicit Runtime(const RunOptions& options);
  Runtime(RunOptions options, OpenedData data);  // with the folder opened beforehand
  ~Runtime();                                    // flushes the preferences (a normal quit)

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int failureStatus() const { return failureStatus_; }  // exit status when !ok(): 2 folder in use, else 1
  int quitSignal() const { return quitSignal_; }        // the signal that ended the run, 0 if none
  const std::string& dataDir() const { return dataDir_; }
  const RunOptions& options() const { return options_; }

  engine::Engine& engine() { return *engine_; }
  engine::Prefs& prefs() { return *prefs_; }
  platform::ads::SimulatedNetwork* simulatedNetwork() { return sim_.get(); }
  int adsPresented() const;  // full-screen ads the headless presenter was handed so far

  void start();  // loads the start scene
  void step();   // one frame; the simulated network advances with the clock
  void stepFrames(int n) {
    for (int i = 0; i < n; ++i) step();
  }

 private:
  RunOptions options_;
  std::string error_;
  int failureStatus_ = 0;
  int quitSignal_ = 0;
  std::string dataDir_;
  engine::DataDirLock lock_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<platform::ads::SimulatedNetwork> sim_;
  std::shared_ptr<platform::ads::HeadlessAutoPresenter> presenter_;
  double simCarryMs_ = 0;
};

}  // namespace app
