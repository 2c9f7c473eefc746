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
//   notice(text)         a note for the person at the terminal: "skyreach: text" on
//                        stderr (not under -q), and a line in the log file
//   isStandardOutput(p)  "-": the file named is standard output
//   writeOutputFile      the whole text to the file, or to standard output for "-";
//                        false with the reason
//
// Standard output holds what a command was asked for (rows, tables, JSON); notices,
// warnings and errors go to stderr, so `skyreach ... > out` keeps only the results.
#include <optional>
#include <string>
#include <string_view>

namespace app {

enum class Verbosity { Quiet, Normal, Verbose };

bool setupConsole(Verbosity verbosity, const std::optional<std::string>& logFile, std::string* why);
Verbosity verbosity();
void notice(std::string_view text);

inline bool isStandardOutput(std::string_view path) { return path == "-"; }
bool writeOutputFile(const std::string& path, std::string_view text, std::string* why);

}  // namespace app
