// The event-log reader: a line is an event or refused; an event writes a
// line that reads back equal. The whole input as a file reads without error.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/event_log.hpp"

namespace {
std::filesystem::path scratch() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("skyreach-fuzz-events-" + std::to_string(::getpid()) + ".jsonl");
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto event = platform::EventLog::fromJsonLine(text)) {
    const std::string line = platform::EventLog::toJsonLine(*event);
    const auto back = platform::EventLog::fromJsonLine(line);
    if (!back || platform::EventLog::toJsonLine(*back) != line) std::abort();
  }
  { std::ofstream(scratch(), std::ios::binary | std::ios::trunc) << text; }
  const auto read = platform::EventLog::readFile(scratch(), 3);
  if (!read.fileFound || !read.error.empty() || read.events.size() > 3) std::abort();
  std::error_code ec;
  std::filesystem::remove(scratch(), ec);
  return 0;
}
