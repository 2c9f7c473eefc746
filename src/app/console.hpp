#pragma once
// What the executable says besides its results, and where its output files go.
//
//   Verbosity            -q: errors only (notices and the log's warnings dropped);
//                        default: notices and the log's warnings and errors; -v: the
//                        log's info lines too. Errors are always written.
//   setupConsole(v, f)   sets the verbosity and puts the engine log's sinks in place:
//                        stderr at that level, and with --log-file every line (info
//                        and up, notices too) appended to the file, or to standard
//                        output for "-"; false with the reason when the file cannot
//                        be opened
//   ConsoleOptions       -v/--verbose, -q/--quiet and --log-file FILE as a command line
//                        gives them; addConsoleOptions declares them on a command
//                        (the main one and every subcommand that takes them), and
//                        setUpConsoleOrSay applies them, saying why it cannot
//   notice(text)         a note for the person at the terminal: "skyreach: text" on
//                        stderr (not under -q), and a line in the log file
//   isStandardOutput(p)  "-": the file named is standard output
//   writeOutputFile      the whole text to the file, or to standard output for "-";
//                        false with the reason
//
// Standard output holds what a command was asked for (rows, tables, JSON); notices,
// warnings and errors go to stderr, so `skyreach ... > out` keeps only the results.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}
namespace engine {
class LogSink;
}

namespace app {

enum class Verbosity { Quiet, Normal, Verbose };

// `terminal`, when given, takes the place of the stderr sink at the verbosity's level
// (a command that shows the log its own way); the log file is the same either way.
bool setupConsole(Verbosity verbosity, const std::optional<std::string>& logFile, std::string* why,
                  std::shared_ptr<engine::LogSink> terminal = nullptr);

struct ConsoleOptions {
  bool verbose = false, quiet = false;
  std::string logFile;  // empty: none
  Verbosity verbosity() const {
    return quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
  }
};
void addConsoleOptions(CLI::App& command, ConsoleOptions& options);
// False after "skyreach: <why>" on stderr (a log file that cannot be opened).
bool setUpConsoleOrSay(const ConsoleOptions& options, std::shared_ptr<engine::LogSink> terminal = nullptr);
Verbosity verbosity();
void notice(std::string_view text);

inline bool isStandardOutput(std::string_view path) { return path == "-"; }
bool writeOutputFile(const std::string& path, std::string_view text, std::string* why);

}  // namespace app
