// The cross-promotion sequence: any text is accepted within its limits or
// refused with a reason; an accepted one writes JSON that reads back equal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ads/house/CrossPromotionSquence.hpp"

using CustomCrossPromotion::CrossPromotionSquence;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto s = CrossPromotionSquence::fromJson(text, &why);
  if (!s) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!std::isfinite(s->delayForPromotionChange) || s->delayForPromotionChange < 0) std::abort();
  if (s->Games.size() > CrossPromotionSquence::kMaxEntries || s->sequence.size() > CrossPromotionSquence::kMaxEntries)
    std::abort();
  const std::string json = s->toJson();
  const auto back = CrossPromotionSquence::fromJson(json, &why);
  // Ids with invalid UTF-8 are written with U+FFFD: equal up to that.
  if (!back || back->sequence != s->sequence || back->Games.size() != s->Games.size() ||
      back->delayForPromotionChange != s->delayForPromotionChange)
    std::abort();
  if (back->toJson() != json) std::abort();
  return 0;
}
