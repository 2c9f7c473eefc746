// The ad configuration: any text gives a configuration (defaults where it
// cannot be read) and never throws; delays stay within their range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ads/AdConfig.hpp"
#include "engine/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::ScopedLogCapture quiet;  // the errors are the point; keep them off the terminal
  const ZelkPlugin::AdConfig c = ZelkPlugin::parseAdConfig(text, "fuzz.json");
  for (const auto& [type, sw] : c.houseAds) {
    const float d = sw.delayForCloseButton;
    if (!std::isfinite(d) || d < 0 || d > ZelkPlugin::kMaxDelaySeconds) std::abort();
    // The countdown shows whole seconds: the cast must be defined.
    volatile int shown = static_cast<int>(std::ceil(d));
    (void)shown;
  }
  return 0;
}
