#pragma once
// One reader for the files of the data folder (and of anything else read
// from disk): each file is untrusted until read.
//
//   readDataFile(path, maxBytes, links)   the whole file, or why not
//
// - Only a regular file is read: a folder, a fifo (which would block), a
//   device (which would never end) or a socket is refused before a byte is
//   read. With Links::Refuse a symlink is refused too (for files that are
//   ours to write: a link there was not put there by us).
// - A file over `maxBytes` is refused by its size, and a file that grows
//   while it is read stops at the cap: a 2 GB sparse file costs one stat.
// - Errors are values: nothing throws. `missing` tells "not there" (nothing
//   saved yet) from "there but unreadable".
// Any thread; no engine state is touched.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class Links { Follow, Refuse };

// The infix of every temporary file a replacement of ours makes beside its target
// ("<target>.skyreach-tmp-XXXXXX", mkostemp's six letters and digits): the data
// folder's start-up sweep knows them by it (platform::removeAbandonedTempFiles).
inline constexpr std::string_view kReplacementTempInfix = ".skyreach-tmp-";

struct DataFileRead {
  std::optional<std::string> bytes;  // the whole file, when it was read
  std::string error;                 // "<path> ...: reason", when not
  bool missing = false;              // no file by that name
  bool ok() const { return bytes.has_value(); }
};

DataFileRead readDataFile(const std::string& path, size_t maxBytes, Links links = Links::Refuse);

}  // namespace engine
