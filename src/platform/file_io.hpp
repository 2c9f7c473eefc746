#pragma once
// Reading and replacing the small files the game keeps or ships (reminder,
// sequence file, asset JSON, input scripts).
//
//   readTextFile          the whole file, or none with the reason; a folder,
//                         a device or a read error is a reason, never a throw
//   replaceFileAtomically text -> a temporary file with a unique name beside
//                         the target, synced, renamed over the target, then
//                         the folder synced: a crash leaves the old file or
//                         the new one, and two processes never share a
//                         temporary file; the temporary file is named
//                         "<target>.skyreach-tmp-XXXXXX" (mkostemp's six
//                         letters and digits)
//   isReplacementTempName the name is one of those temporary files
//   removeAbandonedTempFiles  those left in a folder and its subfolders (one
//                         level down) by a replacement that never finished (a
//                         crash, a power cut): only regular files of that name;
//                         symlinks are neither followed nor removed. Run it
//                         only where no replacement can be under way (the data
//                         folder, at start-up, with its lock held)
//
// Any thread; no engine state is touched (the sweep logs what it removed). A read
// or a replacement costs one open and a read or write.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data_dir_file.hpp"

namespace platform {

// Refuses what is not a regular file (a folder named like the file, a fifo,
// a device) and files over `maxBytes` (engine::readDataFile); with
// Links::Refuse a symlink too (files that are ours to write). `why` names
// the file and the reason.
std::optional<std::string> readTextFile(const std::filesystem::path& file, std::string* why = nullptr,
                                        size_t maxBytes = 64u << 20, engine::Links links = engine::Links::Follow);

// Creates the target's folder. False, with the reason in `why`, on failure;
// the old file, if any, is then left as it was and no temporary file stays.
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& text, std::string* why = nullptr);

inline constexpr std::string_view kReplacementTempInfix = engine::kReplacementTempInfix;
bool isReplacementTempName(std::string_view fileName);
// How many were removed; a file that cannot be removed is left, and said in the log.
int removeAbandonedTempFiles(const std::filesystem::path& folder);

}  // namespace platform
