// skyreach: the game. The window; headless play, script replay and the saved data on
// the command line. With no display the window is refused (exit 1) rather than
// replaced by something the player did not ask for.
#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/assets_dir.hpp"
#include "app/console.hpp"
#include "app/data_commands.hpp"
#include "app/headless.hpp"
#include "app/runtime.hpp"
#include "app/simulate/command.hpp"
#include "app/version.hpp"
#include "app/window_loader.hpp"
#include "engine/data_dir.hpp"
#ifdef SKYREACH_HAS_WINDOW
#include "app/window_options.hpp"
#endif

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// An X or Wayland display, or a video driver named for SDL (offscreen, kmsdrm...).
bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }

// A fresh folder under $TMPDIR for a bot run that was given no data folder.
std::string makeThrowawayDataDir() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "skyreach-autoplay-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

// Commands that only read find the folder without creating it.
enum class Folder { Create, OnlyFind };

std::string dataDirOrExit(const std::optional<std::string>& override, Folder folder = Folder::Create) {
  auto dir = folder == Folder::Create ? engine::resolveDataDir(override) : engine::locateDataDir(override);
  if (!dir.ok()) {
    std::cerr << dir.error << "\n";
    std::exit(1);
  }
  return dir.path;
}

}  // namespace

int main(int argc, char** argv) {
  // Named, not taken from argv[0]: the manual page is made from this help at build time.
  CLI::App cli{"Skyreach: hunt dragons from your vantage point. Without options: the game in a window.", "skyreach"};
  cli.require_subcommand(0, 1);
  app::RunOptions run;
  std::string dataDirText, levels = "1-30", scriptFile, recordFile, screenshotFile;
  bool headless = false, autoplay = false;
  uint64_t untilFrame = 0, afterFrames = 120, benchFrames = 0;
  double adFill = -1;
  cli.add_flag("--headless", headless, "run without a window");
  cli.add_flag("--autoplay", autoplay,
               "a bot plays the levels (with --headless), in a throwaway data folder unless --data-dir names one");
  bool usePlayerData = false;
  cli.add_flag("--use-player-data", usePlayerData, "let --autoplay play on the player's own saved data");
  cli.add_option("--levels", levels, "level range for --autoplay, e.g. 1-30 or 7")->capture_default_str();
  cli.add_option("--seed", run.seed, "seed of the bot and the simulated ad network")->capture_default_str();
  auto* dataDirOption = cli.add_option("--data-dir", dataDirText, "folder of the saved preferences and the event log");
  cli.add_option("--step", run.step, "seconds per frame of headless runs")->check(CLI::Range(0.001, 0.5))->capture_default_str();
  cli.add_option("--ad-fill", adFill, "fill rate of every simulated ad format, 0 to 1")->check(CLI::Range(0.0, 1.0));
  cli.add_option("--script", scriptFile, "replay an input script (JSON lines) headless")->check(CLI::ExistingFile);
  cli.add_option("--until-frame", untilFrame, "stop the script replay at this frame");
  cli.add_option("--record", recordFile, "write the player's input as a script (window; - for standard output)");
  cli.add_option("--screenshot", screenshotFile, "save a PNG of the window after --after-frames (- for standard output)");
  cli.add_option("--after-frames", afterFrames, "frames before the screenshot")->capture_default_str();
  std::string assetsText;
  cli.add_option("--assets", assetsText, "the game's assets folder (default: beside the executable, then the XDG data folders)");
  cli.set_version_flag("--version", std::string("skyreach ") + app::version());
  std::string windowSize = "1280x720";
  cli.add_option("--window-size", windowSize, "the window's size in pixels, WxH")->capture_default_str();
  uint64_t quitAfterFrames = 0;
  cli.add_option("--quit-after-frames", quitAfterFrames, "draw this many frames in the window, then quit");
  cli.add_option("--bench-frames", benchFrames, "draw this many frames along a fixed camera path and report frame times");
  bool verbose = false, quiet = false;
  std::string logFile;
  auto* verboseFlag = cli.add_flag("-v,--verbose", verbose, "say more: the engine log's info lines on stderr");
  cli.add_flag("-q,--quiet", quiet, "errors only: no notices and no warnings")->excludes(verboseFlag);
  cli.add_option("--log-file", logFile, "append every line of the engine log to FILE (- for standard output)");

  auto* prefs = cli.add_subcommand("prefs", "the saved preferences");
  prefs->require_subcommand(1);
  std::string prefsDir, key, value;
  std::vector<CLI::Option*> dataDirOptions{dataDirOption};
  bool asInt = false, asText = false, yes = false;
  auto* dump = prefs->add_subcommand("dump", "print every saved preference as one JSON object");
  dataDirOptions.push_back(dump->add_option("--data-dir", prefsDir));
  auto* get = prefs->add_subcommand("get", "print one saved preference");
  get->add_option("KEY", key)->required();
  dataDirOptions.push_back(get->add_option("--data-dir", prefsDir));
  auto* set = prefs->add_subcommand("set", "store one preference");
  set->add_option("KEY", key)->required();
  set->add_option("VALUE", value)->required();
  auto* intFlag = set->add_flag("--int", asInt, "store as an integer");
  set->add_flag("--text", asText, "store as a text")->excludes(intFlag);
  dataDirOptions.push_back(set->add_option("--data-dir", prefsDir));
  auto* reset = prefs->add_subcommand("reset", "delete every saved preference");
  reset->add_flag("--yes", yes, "really delete");
  dataDirOptions.push_back(reset->add_option("--data-dir", prefsDir));

  auto* events = cli.add_subcommand("events", "print the analytics event log");
  size_t tail = 0;
  bool json = false;
  dataDirOptions.push_back(events->add_option("--data-dir", prefsDir));
  events->add_option("--tail", tail, "only the last N events");
  events->add_flag("--json", json, "the stored JSON lines");

  auto simulateAds = app::sim::addSimulateAdsCommand(cli);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return 2;
  }

  // An empty folder given on purpose is a mistake (it would mean the default
  // folder, a real save), never a choice.
  for (auto* option : dataDirOptions)
    if (option->count() > 0 && (option == dataDirOption ? dataDirText : prefsDir).empty()) {
      std::cerr << "--data-dir needs a folder; an empty one is not the default folder\n";
      return 2;
    }

  {
    std::string why;
    const auto v = quiet ? app::Verbosity::Quiet : verbose ? app::Verbosity::Verbose : app::Verbosity::Normal;
    if (!app::setupConsole(v, logFile.empty() ? std::nullopt : std::optional<std::string>(logFile), &why)) {
      std::cerr << "skyreach: " << why << "\n";
      return 1;
    }
  }

  auto dirOverride = [&](const std::string& a, const std::string& b) -> std::optional<std::string> {
    if (!a.empty()) return a;
    if (!b.empty()) return b;
    return std::nullopt;
  };
  if (auto rc = simulateAds()) return *rc;
  const Folder onlyFind = Folder::OnlyFind;
  if (*dump) return app::prefsDump(dataDirOrExit(dirOverride(prefsDir, dataDirText), onlyFind), std::cout, std::cerr);
  if (*get)
    return app::prefsGet(dataDirOrExit(dirOverride(prefsDir, dataDirText), onlyFind), key, std::cout, std::cerr);
  if (*set)
    return app::prefsSet(dataDirOrExit(dirOverride(prefsDir, dataDirText)), key, value,
                         asInt ? "int" : (asText ? "text" : ""), std::cerr);
  if (*reset) return app::prefsReset(dataDirOrExit(dirOverride(prefsDir, dataDirText)), yes, std::cout, std::cerr);
  if (*events)
    return app::eventsPrint(dataDirOrExit(dirOverride(prefsDir, dataDirText), onlyFind), tail, json, std::cout,
                            std::cerr);

  if (!dataDirText.empty()) run.dataDir = dataDirText;
  int windowWidth = 0, windowHeight = 0;
  char rest = 0;
  if (std::sscanf(windowSize.c_str(), "%dx%d%c", &windowWidth, &windowHeight, &rest) != 2 || windowWidth < 320 ||
      windowHeight < 240 || windowWidth > 16384 || windowHeight > 16384) {
    std::cerr << "--window-size takes WxH from 320x240 to 16384x16384, e.g. 1920x1080\n";
    return 2;
  }
  {
    auto assets = app::findAssetsDir(assetsText.empty() ? std::nullopt : std::optional<std::string>(assetsText),
                                     app::executablePath());
    if (!assets.ok()) {
      std::cerr << "skyreach: " << assets.error << "\n";
      return 1;
    }
    app::setAssetsDir(assets.path);
  }
  if (adFill >= 0) run.adFill = adFill;

  bool window = !headless;
  // Told what to do without a window: a bot or a script runs headless as --headless would.
  const bool headlessWork = autoplay || !scriptFile.empty();
  const bool windowOnly = !screenshotFile.empty() || !recordFile.empty() || benchFrames || quitAfterFrames;
  std::string noWindow;
#ifndef SKYREACH_HAS_WINDOW
  if (window) noWindow = "this build has no window";
#endif
  if (window && noWindow.empty() && !displayAvailable())
    noWindow = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (window && !noWindow.empty()) {
    if (!headlessWork || windowOnly) {
      std::cerr << "skyreach: cannot open a window: " << noWindow << "\n"
                << "  to let the bot play without one: skyreach --headless --autoplay\n";
      return 1;
    }
    app::notice(noWindow + "; running headless");
    window = false;
  }
#ifdef SKYREACH_HAS_WINDOW
  if (window) {
    app::WindowOptions w;
    w.run = run;
    w.recordFile = recordFile;
    w.screenshotFile = screenshotFile;
    w.afterFrames = afterFrames;
    w.benchFrames = benchFrames;
    w.scriptFile = scriptFile;
    w.width = windowWidth;
    w.quitAfterFrames = quitAfterFrames;
    w.height = windowHeight;
    return app::runWindowModule(w, std::cerr);
  }
#endif
  run.headless = true;
  std::optional<app::AutoplayOptions> range;
  if (scriptFile.empty()) {
    if (!autoplay) {
      std::cerr << "--headless needs --autoplay or --script FILE\n";
      return 2;
    }
    range = app::parseLevelRange(levels);
    if (!range) {
      std::cerr << "--levels takes A-B with 1 <= A <= B <= 30, e.g. 1-30\n";
      return 2;
    }
  }
  // The bot wins, loses and skips levels: never on the player's saves unless asked.
  std::string throwaway;
  if (range && !run.dataDir && !usePlayerData) {
    throwaway = makeThrowawayDataDir();
    if (throwaway.empty()) {
      std::cerr << "skyreach: cannot make a throwaway data folder for the bot under "
                << std::filesystem::temp_directory_path().string() << "\n";
      return 1;
    }
    run.dataDir = throwaway;
    app::notice("the bot plays in a throwaway data folder, " + throwaway +
                ", removed when it ends (--data-dir DIR keeps its progress; --use-player-data plays on your own)");
  }
  int status = 0, quitSignal = 0;
  {
    app::Runtime runtime(run);
    if (!runtime.ok()) {
      std::cerr << runtime.error() << "\n";
      status = runtime.failureStatus();
    } else if (range) {
      status = app::runAutoplay(runtime, *range, std::cout, std::cerr);
    } else {
      app::ScriptOptions so{scriptFile, untilFrame ? std::optional<uint64_t>(untilFrame) : std::nullopt};
      status = app::runScript(runtime, so, std::cout, std::cerr);
    }
    quitSignal = runtime.quitSignal();
  }  // the run's end saves the preferences
  if (!throwaway.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(throwaway, ec);
  }
  if (quitSignal) {
    std::cerr << "skyreach: stopped by " << app::signalName(quitSignal) << " after saving\n";
    return 128 + quitSignal;
  }
  return status;
}
