// Saved-preference texts: any bytes as key and value are stored and read
// back as valid UTF-8 (invalid bytes mended), through a real store file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <utf8cpp/utf8.h>

#include "engine/log.hpp"
#include "engine/prefs.hpp"

namespace {

bool validUtf8(const std::string& s) { return utf8::is_valid(s.begin(), s.end()); }

std::filesystem::path storeFile() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("skyreach-fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir / "prefs.sqlite3";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses where the key ends; the rest is key, then value.
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = std::min<size_t>(data[0], rest.size());
  const std::string key = rest.substr(0, cut), value = rest.substr(cut);
  engine::ScopedLogCapture quiet;

  engine::Prefs memory;
  memory.setString(key, value);
  const std::string stored = memory.getString(key);
  if (!validUtf8(stored)) std::abort();
  if (validUtf8(value) && stored != value) std::abort();
  memory.setInt(key, static_cast<int32_t>(size));
  if (memory.getInt(key) != static_cast<int32_t>(size)) std::abort();

  // Every 64th input goes through the file and back: binding, mending on reading.
  if (size % 64 == 0) {
    {
      auto store = engine::Prefs::open(storeFile().string());
      store->setString(key, value);
      store->flush();
    }
    auto back = engine::Prefs::openReadOnly(storeFile().string());
    if (back->hasKey(key) && back->getString(key) != stored) std::abort();
  }
  return 0;
}
