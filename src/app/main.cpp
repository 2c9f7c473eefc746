// skyreach: the game. The window; headless play, script replay and the saved data on
// the command line. With no display the window is refused (exit 1) rather than
// replaced by something the player did not ask for.
#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/assets_dir.hpp"
#include "app/console.hpp"
#include "app/data_commands.hpp"
#include "app/headless.hpp"
#include "app/playtest/command.hpp"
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

// Failure ends the process here with status 1, so callers can use the result as a plain path.
// std::exit does not unwind main's locals, which is harmless only while this is called before a
// Runtime exists.
std::string dataDirOrExit(const std::optional<std::string>& override, Folder folder = Folder::Create) {
  auto dir = folder == Folder::Create ? engine::resolveDataDir(override) : engine::locateDataDir(override);
  if (!dir.ok()) {
    std::cerr << dir.error << "\n";
    std::exit(1);
  }
  return dir.path;
}

// Every option and subcommand of the command line, with the fields CLI11 fills.
struct CommandLine {
  app::RunOptions run;
  std::string dataDirText, levels = "1-30", scriptFile, recordFile, screenshotFile, assetsText;
  std::string windowSize = "1280x720";
  bool headless = false, autoplay = false, usePlayerData = false;
  app::ConsoleOptions console;  // -v, -q, --log-file: here and after simulate-ads
  uint64_t untilFrame = 0, afterFrames = 120, benchFrames = 0, quitAfterFrames = 0;
  double adFill = -1;
  CLI::Option* dataDirOption = nullptr;
  // The data commands: prefs dump/get/set/reset and events.
  CLI::App* dump = nullptr;
  CLI::App* get = nullptr;
  CLI::App* set = nullptr;
  CLI::App* reset = nullptr;
  CLI::App* events = nullptr;
  std::string prefsDir, key, value;
  bool asInt = false, asText = false, yes = false, json = false;
  size_t tail = 0;
  std::vector<CLI::Option*> dataDirOptions;  // every --data-dir, top level and per command
};

// The options of play (window, headless, bot, script) and of the console, in the
// order --help lists them.
void addPlayOptions(CLI::App& cli, CommandLine& c) {
  cli.add_flag("--headless", c.headless, "run without a window");
  cli.add_flag("--autoplay", c.autoplay,
               "a bot plays the levels (with --headless), in a throwaway data folder unless --data-dir names one");
  cli.add_flag("--use-player-data", c.usePlayerData, "let --autoplay play on the player's own saved data");
  cli.add_option("--levels", c.levels, "level range for --autoplay, e.g. 1-30 or 7")->capture_default_str();
  cli.add_option("--seed", c.run.seed, "seed of the bot and the simulated ad network")->capture_default_str();
  c.dataDirOption = cli.add_option("--data-dir", c.dataDirText, "folder of the saved preferences and the event log");
  c.dataDirOptions.push_back(c.dataDirOption);
  cli.add_option("--step", c.run.step, "seconds per frame of headless runs")
      ->check(CLI::Range(0.001, 0.5))
      ->capture_default_str();
  cli.add_option("--ad-fill", c.adFill, "fill rate of every simulated ad format, 0 to 1")->check(CLI::Range(0.0, 1.0));
  cli.add_option("--script", c.scriptFile, "replay an input script (JSON lines) headless")->check(CLI::ExistingFile);
  cli.add_option("--until-frame", c.untilFrame, "stop the script replay at this frame");
  cli.add_option("--record", c.recordFile, "write the player's input as a script (window; - for standard output)");
  cli.add_option("--screenshot", c.screenshotFile,
                 "save a PNG of the window after --after-frames (- for standard output)");
  cli.add_option("--after-frames", c.afterFrames, "frames before the screenshot")->capture_default_str();
  cli.add_option("--assets", c.assetsText,
                 "the game's assets folder (default: beside the executable, then the XDG data folders)");
  cli.set_version_flag("--version", std::string("skyreach ") + app::version());
  cli.add_option("--window-size", c.windowSize, "the window's size in pixels, WxH")->capture_default_str();
  cli.add_option("--quit-after-frames", c.quitAfterFrames, "draw this many frames in the window, then quit");
  cli.add_option("--bench-frames", c.benchFrames,
                 "draw this many frames along a fixed camera path and report frame times");
  app::addConsoleOptions(cli, c.console);
}

// The commands over the saved data: prefs dump/get/set/reset and events.
void addDataCommands(CLI::App& cli, CommandLine& c) {
  auto* prefs = cli.add_subcommand("prefs", "the saved preferences");
  prefs->require_subcommand(1);
  c.dump = prefs->add_subcommand("dump", "print every saved preference as one JSON object");
  c.dataDirOptions.push_back(c.dump->add_option("--data-dir", c.prefsDir));
  c.get = prefs->add_subcommand("get", "print one saved preference");
  c.get->add_option("KEY", c.key)->required();
  c.dataDirOptions.push_back(c.get->add_option("--data-dir", c.prefsDir));
  c.set = prefs->add_subcommand("set", "store one preference");
  c.set->add_option("KEY", c.key)->required();
  c.set->add_option("VALUE", c.value)->required();
  auto* intFlag = c.set->add_flag("--int", c.asInt, "store as an integer");
  c.set->add_flag("--text", c.asText, "store as a text")->excludes(intFlag);
  c.dataDirOptions.push_back(c.set->add_option("--data-dir", c.prefsDir));
  c.reset = prefs->add_subcommand("reset", "delete every saved preference");
  c.reset->add_flag("--yes", c.yes, "really delete");
  c.dataDirOptions.push_back(c.reset->add_option("--data-dir", c.prefsDir));

  c.events = cli.add_subcommand("events", "print the analytics event log");
  c.dataDirOptions.push_back(c.events->add_option("--data-dir", c.prefsDir));
  c.events->add_option("--tail", c.tail, "only the last N events");
  c.events->add_flag("--json", c.json, "the stored JSON lines");
}

// An empty folder given on purpose is a mistake (it would mean the default
// folder, a real save), never a choice.
bool emptyDataDirGiven(const CommandLine& c) {
  for (auto* option : c.dataDirOptions)
    if (option->count() > 0 && (option == c.dataDirOption ? c.dataDirText : c.prefsDir).empty()) return true;
  return false;
}

// The data command the line names, run to its exit status; nothing when it names none.
std::optional<int> runDataCommand(const CommandLine& c) {
  const std::optional<std::string> override = !c.prefsDir.empty()      ? std::optional<std::string>(c.prefsDir)
                                              : !c.dataDirText.empty() ? std::optional<std::string>(c.dataDirText)
                                                                       : std::nullopt;
  const Folder onlyFind = Folder::OnlyFind;
  if (*c.dump) return app::prefsDump(dataDirOrExit(override, onlyFind), std::cout, std::cerr);
  if (*c.get) return app::prefsGet(dataDirOrExit(override, onlyFind), c.key, std::cout, std::cerr);
  if (*c.set)
    return app::prefsSet(dataDirOrExit(override), c.key, c.value, c.asInt ? "int" : (c.asText ? "text" : ""),
                         std::cerr);
  if (*c.reset) return app::prefsReset(dataDirOrExit(override), c.yes, std::cout, std::cerr);
  if (*c.events) return app::eventsPrint(dataDirOrExit(override, onlyFind), c.tail, c.json, std::cout, std::cerr);
  return std::nullopt;
}

bool parseWindowSize(const std::string& text, int& width, int& height) {
  char rest = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 320 || height < 240 ||
      width > 16384 || height > 16384) {
    std::cerr << "--window-size takes WxH from 320x240 to 16384x16384, e.g. 1920x1080\n";
    return false;
  }
  return true;
}

bool setUpAssetsOrSay(const std::string& assetsText) {
  auto assets = app::findAssetsDir(assetsText.empty() ? std::nullopt : std::optional<std::string>(assetsText),
                                   app::executablePath());
  if (!assets.ok()) {
    std::cerr << "skyreach: " << assets.error << "\n";
    return false;
  }
  app::setAssetsDir(assets.path);
  return true;
}

// Whether the run gets a window. Without a display, work that needs none (a bot, a
// script) goes headless with a notice; anything else is refused (nothing returned).
std::optional<bool> chooseWindow(const CommandLine& c) {
  bool window = !c.headless;
  // Told what to do without a window: a bot or a script runs headless as --headless would.
  const bool headlessWork = c.autoplay || !c.scriptFile.empty();
  const bool windowOnly = !c.screenshotFile.empty() || !c.recordFile.empty() || c.benchFrames || c.quitAfterFrames;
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
      return std::nullopt;
    }
    app::notice(noWindow + "; running headless");
    window = false;
  }
  return window;
}

#ifdef SKYREACH_HAS_WINDOW
int runWindow(const CommandLine& c, int width, int height) {
  app::WindowOptions w;
  w.run = c.run;
  w.recordFile = c.recordFile;
  w.screenshotFile = c.screenshotFile;
  w.afterFrames = c.afterFrames;
  w.benchFrames = c.benchFrames;
  w.scriptFile = c.scriptFile;
  w.width = width;
  w.quitAfterFrames = c.quitAfterFrames;
  w.height = height;
  return app::runWindowModule(w, std::cerr);
}
#endif

// The bot wins, loses and skips levels: never on the player's saves unless asked.
// Empty when the folder could not be made (said on stderr).
std::string throwawayDataDirOrSay() {
  std::string throwaway = makeThrowawayDataDir();
  if (throwaway.empty()) {
    std::cerr << "skyreach: cannot make a throwaway data folder for the bot under "
              << std::filesystem::temp_directory_path().string() << "\n";
    return {};
  }
  app::notice("the bot plays in a throwaway data folder, " + throwaway +
              ", removed when it ends (--data-dir DIR keeps its progress; --use-player-data plays on your own)");
  return throwaway;
}

// The bot over a level range, or a script replayed; the exit status, 128 + the
// signal when one stopped the run.
int runHeadless(CommandLine& c) {
  app::RunOptions& run = c.run;
  run.headless = true;
  std::optional<app::AutoplayOptions> range;
  if (c.scriptFile.empty()) {
    if (!c.autoplay) {
      std::cerr << "--headless needs --autoplay or --script FILE\n";
      return 2;
    }
    range = app::parseLevelRange(c.levels);
    if (!range) {
      std::cerr << "--levels takes A-B with 1 <= A <= B <= 30, e.g. 1-30\n";
      return 2;
    }
  }
  std::string throwaway;
  if (range && !run.dataDir && !c.usePlayerData) {
    throwaway = throwawayDataDirOrSay();
    if (throwaway.empty()) return 1;
    run.dataDir = throwaway;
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
      app::ScriptOptions so{c.scriptFile, c.untilFrame ? std::optional<uint64_t>(c.untilFrame) : std::nullopt};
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

}  // namespace

// Only a fault escapes main (no memory, a failing filesystem call); terminate reporting
// it and aborting is the wanted end then.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  // Named, not taken from argv[0]: the manual page is made from this help at build time.
  CLI::App cli{"Skyreach: hunt dragons from your vantage point. Without options: the game in a window.", "skyreach"};
  cli.require_subcommand(0, 1);
  CommandLine c;
  addPlayOptions(cli, c);
  addDataCommands(cli, c);
  auto simulateAds = app::sim::addSimulateAdsCommand(cli, &c.console);
  auto playtest = app::playtest::addPlaytestCommand(cli);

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

  if (emptyDataDirGiven(c)) {
    std::cerr << "--data-dir needs a folder; an empty one is not the default folder\n";
    return 2;
  }
  if (auto rc = simulateAds()) return *rc;  // sets up the console its own way
  if (!app::setUpConsoleOrSay(c.console)) return 1;
  if (auto rc = runDataCommand(c)) return *rc;

  if (!c.dataDirText.empty()) c.run.dataDir = c.dataDirText;
  int windowWidth = 0, windowHeight = 0;
  if (!parseWindowSize(c.windowSize, windowWidth, windowHeight)) return 2;
  if (!setUpAssetsOrSay(c.assetsText)) return 1;
  if (auto rc = playtest()) return *rc;
  if (c.adFill >= 0) c.run.adFill = c.adFill;

  const auto window = chooseWindow(c);
  if (!window) return 1;
#ifdef SKYREACH_HAS_WINDOW
  if (*window) return runWindow(c, windowWidth, windowHeight);
#endif
  return runHeadless(c);
}
