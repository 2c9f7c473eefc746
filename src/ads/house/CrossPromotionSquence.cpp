/*
 * Converts a cross-promotion sequence to JSON text and back. Reading runs from parse through
 * fromJson, which limits the size and parses the text, to read, which checks the tree value by
 * value. The first bad value throws a Refusal that fromJson turns into an empty result and a
 * reason. Writing uses an ordered object, so keys appear in the order they are assigned.
 */
#include "ads/house/CrossPromotionSquence.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace CustomCrossPromotion {
namespace {

using Json = nlohmann::ordered_json;

// The float's shortest round-trip digits, read back as a double, so the
// file shows what was set rather than the float's binary expansion.
double shortestDouble(float value) {
  // Infinity and NaN are written as null by the JSON library, and read then takes null as absent
  // and keeps the default delay of 5.
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double out = 0;
  std::from_chars(buffer, written.ptr, out);
  return out;
}

// Thrown by read and its helpers and caught in fromJson, so it does not leave this file.
struct Refusal {
  std::string reason;
};

// Callers test this before calling at(), which would throw on a missing key.
bool absent(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null();
}

// The caller's path goes into the message, for example "Games[2].gameId is not a string". An
// absent id gives an empty string.
std::string readText(const Json& object, const char* key, const std::string& where) {
  if (absent(object, key)) return {};
  const Json& v = object.at(key);
  if (!v.is_string()) throw Refusal{where + "." + key + " is not a string"};
  const auto& s = v.get_ref<const std::string&>();
  if (s.size() > CrossPromotionSquence::kMaxTextLength)
    throw Refusal{where + "." + key + " is longer than " + std::to_string(CrossPromotionSquence::kMaxTextLength) +
                  " bytes"};
  return s;
}

// Starts from the defaults and overwrites the fields whose keys are present. A throw drops the
// half-filled result.
CrossPromotionSquence read(const Json& j) {
  if (!j.is_object()) throw Refusal{"the top level is not an object"};
  CrossPromotionSquence s;

  if (!absent(j, "delayForPromotionChange")) {
    const Json& d = j.at("delayForPromotionChange");
    if (!d.is_number()) throw Refusal{"delayForPromotionChange is not a number"};
    // The range is checked as a double before narrowing: 1e39 is finite here but above the largest
    // float, and casting it would be undefined.
    const double value = d.get<double>();
    if (!std::isfinite(value) || value < 0 || value > std::numeric_limits<float>::max())
      throw Refusal{"delayForPromotionChange is not a finite number of 0 or more seconds"};
    s.delayForPromotionChange = static_cast<float>(value);
  }

  if (!absent(j, "sequence")) {
    const Json& order = j.at("sequence");
    if (!order.is_array()) throw Refusal{"sequence is not an array"};
    if (order.size() > CrossPromotionSquence::kMaxEntries)
      throw Refusal{"sequence has more than " + std::to_string(CrossPromotionSquence::kMaxEntries) + " entries"};
    for (size_t i = 0; i < order.size(); ++i) {
      const Json& k = order[i];
      const std::string where = "sequence[" + std::to_string(i) + "]";
      // Unsigned must be tested first, because is_number_integer is also true for it:
      // 18446744073709551615 read as int64_t would become -1 and pass the range check. A value
      // such as 2.0 is a float and is refused.
      if (k.is_number_unsigned()) {
        if (k.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
          throw Refusal{where + " is not a 32-bit integer"};
        s.sequence.push_back(static_cast<int32_t>(k.get<uint64_t>()));
      } else if (k.is_number_integer()) {
        const int64_t v = k.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
          throw Refusal{where + " is not a 32-bit integer"};
        s.sequence.push_back(static_cast<int32_t>(v));
      } else {
        throw Refusal{where + " is not an integer"};
      }
    }
  }

  if (!absent(j, "Games")) {
    const Json& games = j.at("Games");
    if (!games.is_array()) throw Refusal{"Games is not an array"};
    if (games.size() > CrossPromotionSquence::kMaxEntries)
      throw Refusal{"Games has more than " + std::to_string(CrossPromotionSquence::kMaxEntries) + " entries"};
    for (size_t i = 0; i < games.size(); ++i) {
      const std::string where = "Games[" + std::to_string(i) + "]";
      if (!games[i].is_object()) throw Refusal{where + " is not an object"};
      // An entry whose ids are all missing is still added, because dropping it would shift the
      // indexes that sequence holds.
      s.Games.push_back({readText(games[i], "gameId", where), readText(games[i], "gameBundle", where),
                         readText(games[i], "gameIosID", where)});
    }
  }
  return s;
}

}  // namespace

std::string CrossPromotionSquence::toJson() const {
  Json j = Json::object();
  j["delayForPromotionChange"] = shortestDouble(delayForPromotionChange);
  j["sequence"] = sequence;
  Json games = Json::array();
  for (const auto& g : Games) {
    Json o = Json::object();
    o["gameId"] = g.gameId;
    o["gameBundle"] = g.gameBundle;
    o["gameIosID"] = g.gameIosID;
    games.push_back(std::move(o));
  }
  j["Games"] = std::move(games);
  // The default strict handler would throw on invalid UTF-8.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<CrossPromotionSquence> CrossPromotionSquence::fromJson(std::string_view text, std::string* why) {
  // Checked before parsing, so an oversized text costs no parse: 65536 bytes pass, 65537 do not.
  if (text.size() > kMaxJsonBytes) {
    if (why) *why = "the text is longer than " + std::to_string(kMaxJsonBytes) + " bytes";
    return std::nullopt;
  }
  try {
    return read(Json::parse(text.begin(), text.end()));
  } catch (const Refusal& r) {
    if (why) *why = r.reason;
  } catch (const Json::exception& e) {
    // parse_error (not JSON) or a type error inside the library: refused, never thrown on.
    if (why) *why = std::string("it is not valid JSON (") + e.what() + ")";
  }
  return std::nullopt;
}

std::optional<CrossPromotionSquence> CrossPromotionSquence::parse(std::string_view text) {
  std::string why;
  auto s = fromJson(text, &why);
  if (!s) engine::log().warning("CROSS:SEQUENCE REFUSED " + why);
  return s;
}

}  // namespace CustomCrossPromotion
