#include "app/runtime.hpp"

#include <signal.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "app/assets_dir.hpp"
#include "app/scenes.hpp"
#include "engine/cache_dir.hpp"
#include "engine/data_dir.hpp"
#include "engine/log.hpp"
#include "engine/navmesh_cache.hpp"
#include "platform/adnet/network.hpp"
#include "platform/adnet/presenter.hpp"
#include "platform/file_io.hpp"
#include "platform/services.hpp"

namespace app {

namespace {

// Set by the handler, read by step(). A signal handler may only touch a
// lock-free atomic.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onQuitSignal(int sig) {
  int none = 0;
  if (!pendingSignal.compare_exchange_strong(none, sig)) {
    // A second request while the first is being served: the run seems stuck; die as asked.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

// The handlers are the process's: installed by the first live run, put back by the last.
std::mutex handlersLock;
int runsAlive = 0;
struct sigaction previous[std::size(kQuitSignals)];

void installQuitHandlers() {
  std::lock_guard g(handlersLock);
  if (runsAlive++ > 0) return;
  pendingSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &sa, &previous[i]);
}

void removeQuitHandlers() {
  std::lock_guard g(handlersLock);
  if (--runsAlive > 0) return;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &previous[i], nullptr);
}

// Meshes were once kept in "<data folder>/cache": those files go, and the folder with
// them when nothing else is in it.
void forgetOldCacheIn(const std::string& dataDir) {
  namespace fs = std::filesystem;
  const fs::path old = fs::path(dataDir) / "cache";
  std::error_code ec;
  if (!fs::is_directory(old, ec)) return;
  for (auto it = fs::directory_iterator(old, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("navmesh-", 0) == 0 && it->is_regular_file(ec)) fs::remove(it->path(), ec);
  }
  fs::remove(old, ec);  // only when empty
}

}  // namespace

const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

OpenedData openData(const RunOptions& options) {
  OpenedData d;
  // The scenes read ad unit ids and house ads from the assets: without them nothing runs.
  if (assetsDir().empty()) {
    d.error = findAssetsDir(std::nullopt, executablePath()).error;
    return d;
  }
  auto dir = engine::resolveDataDir(options.dataDir);
  if (!dir.ok()) {
    d.error = dir.error;
    d.failureStatus = 1;
    return d;
  }
  d.dir = dir.path;
  d.writable = dir.writable;
  // A folder that could not even be made holds nothing to guard: the run plays without saving.
  std::error_code ec;
  const bool folderThere = std::filesystem::is_directory(d.dir, ec);
  if (folderThere) d.lock = engine::DataDirLock::acquire(d.dir);
  if (folderThere && !d.lock.held()) {
    d.error = d.lock.error();
    d.failureStatus = d.lock.inUse() ? 2 : 1;
    return d;
  }
  forgetOldCacheIn(d.dir);
  // With the folder's lock held no replacement of ours is under way in it: a temporary
  // file of one is what a crash or a power cut left.
  if (folderThere) platform::removeAbandonedTempFiles(d.dir);
  d.prefs = engine::Prefs::open(engine::prefsFilePath(d.dir));
  return d;
}

Runtime::Runtime(const RunOptions& options) : Runtime(options, openData(options)) {}

Runtime::Runtime(RunOptions options, OpenedData data) : options_(std::move(options)) {
  if (!data.error.empty()) {
    error_ = std::move(data.error);
    failureStatus_ = data.failureStatus;
    return;
  }
  dataDir_ = std::move(data.dir);
  lock_ = std::move(data.lock);
  installQuitHandlers();
  // Navigation meshes of the three lands come with the game (made at build time, beside
  // the assets); a terrain that differs from the shipped ones has its mesh built once and
  // kept in the user's cache folder between runs (shared by every data folder: a mesh
  // depends on the land only).
  std::filesystem::path assets(assetsDir());
  if (!assets.has_filename()) assets = assets.parent_path();  // "…/assets/"
  engine::setNavMeshShippedFolder((assets.parent_path() / "navmesh").string());
  engine::setNavMeshCacheFolder(engine::navMeshCacheDir());
  prefs_ = std::move(data.prefs);
  std::unique_ptr<engine::Clock> clock;
  const bool manual = options_.headless || options_.fixedStepInWindow;
  if (manual)
    clock = std::make_unique<engine::ManualClock>(options_.step);
  else
    clock = std::make_unique<engine::RealClock>();
  engine_ = std::make_unique<engine::Engine>(std::move(clock));
  engine_->setPrefs(prefs_.get());

  platform::Services s;
  // A read-only folder: the store says once that nothing will be saved; the
  // event log keeps its events in memory without a second complaint.
  s.eventLog = std::make_shared<platform::EventLog>(data.writable ? platform::EventLog::pathIn(dataDir_)
                                                                  : std::filesystem::path());
  // Each save of the preferences makes the events before it durable too:
  // after a power cut the log keeps what it held at the last save. (A win's
  // events are posted to the frame after its coins' flush: never ahead.)
  prefs_->setAfterCommit([log = std::weak_ptr<platform::EventLog>(s.eventLog)] {
    if (auto l = log.lock()) l->sync();
  });
  s.links = std::make_shared<platform::LinkOpener>(options_.headless ? platform::LinkMode::Record
                                                                     : platform::LinkMode::Desktop);
  s.notifications = std::make_shared<platform::LocalNotifications>(platform::LocalNotifications::pathIn(dataDir_));

  platform::ads::SimulationConfig cfg;
  cfg.seed = options_.seed;
  cfg.clock = manual ? platform::ads::ClockMode::Manual : platform::ads::ClockMode::RealTime;
  if (options_.adFill)
    for (auto& f : cfg.formats) f.fillRate = std::clamp(*options_.adFill, 0.0, 1.0);
  if (options_.headless) presenter_ = std::make_shared<platform::ads::HeadlessAutoPresenter>();
  if (options_.adBackend) {
    s.adNetwork = std::make_shared<platform::ads::Network>(options_.adBackend);
  } else {
    sim_ = platform::ads::SimulatedNetwork::create(cfg, presenter_);
    s.adNetwork = std::make_shared<platform::ads::Network>(sim_);
  }
  platform::installServices(std::move(s));

  registerAllScenes(*engine_);
}

Runtime::~Runtime() {
  if (!engine_) return;  // never opened: no handlers, no services
  engine_->quit();
  engine_.reset();  // scene teardown may still touch the services
  // A session that saved cleanly leaves a copy to start from should the store go bad.
  if (prefs_ && prefs_->flush()) prefs_->saveLastGood();
  platform::resetServices();
  removeQuitHandlers();
}

int Runtime::adsPresented() const { return presenter_ ? presenter_->presentedCount() : 0; }

void Runtime::start() { engine_->loadSceneNow("start"); }

void Runtime::step() {
  if (int sig = pendingSignal.load(); sig && !quitSignal_) {
    quitSignal_ = sig;
    engine::log().info(std::string("quitting on ") + signalName(sig));
    engine_->quit();  // flushes; the loops stop at quitRequested()
    return;
  }
  engine_->step();
  if (sim_ && (options_.headless || options_.fixedStepInWindow)) {
    // The network's manual clock follows the frame clock in whole milliseconds.
    simCarryMs_ += engine_->time().unscaledDeltaTime * 1000.0;
    auto ms = static_cast<std::int64_t>(std::floor(simCarryMs_));
    simCarryMs_ -= static_cast<double>(ms);
    sim_->advance(ms);
  }
}

}  // namespace app
