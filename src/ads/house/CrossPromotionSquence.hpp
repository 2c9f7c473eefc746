#pragma once
// The cross-promotion sequence: the games on offer with their store ids and
// the order to show them in. This file owns its JSON form:
//
//   {"delayForPromotionChange":5.0,"sequence":[0,2,2],"Games":[{"gameId":"…","gameBundle":"…","gameIosID":"…"}]}
//
// one object, keys in this order, no indentation (toJson). A sequence comes
// from outside the game (a remote source, a file), so fromJson checks it
// before anything uses it:
//   - accepted: any key may be missing or null (it keeps its default; a
//     sequence without games or without order entries is then turned down
//     by the card, with the card's own message); unknown keys are ignored;
//     order entries outside Games are kept (the card skips them);
//   - refused: text that is not JSON, a top level that is not an object,
//     a delay that is not a finite number of 0 or more seconds, order
//     entries that are not 32-bit integers, games that are not objects,
//     ids that are not strings, more than kMaxEntries games or order
//     entries, ids longer than kMaxTextLength, texts over kMaxJsonBytes.
// Store ids (gameBundle) are checked where they become links (see
// ZelkCrossPromotion::implementRemoteSequence).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CustomCrossPromotion {

struct CrossPromotioInfo {
  std::string gameId;      // matches a card's game_id, ignoring case
  std::string gameBundle;  // becomes the card's bundle_Id
  std::string gameIosID;   // becomes the card's ios_GameID
  bool operator==(const CrossPromotioInfo&) const = default;
};

struct CrossPromotionSquence {
  float delayForPromotionChange = 5;     // seconds; replaces the card's changePromoDelay
  std::vector<int32_t> sequence;         // showing order: 0-based indexes into Games, may repeat
  std::vector<CrossPromotioInfo> Games;  // the games on offer
  bool operator==(const CrossPromotionSquence&) const = default;

  static constexpr size_t kMaxEntries = 256;                  // games, and order entries
  static constexpr size_t kMaxTextLength = 256;               // bytes of one id
  static constexpr size_t kMaxJsonBytes = size_t{64} * 1024;  // of the whole text

  // The JSON form above. The delay is written as the shortest decimal that
  // reads back to the same float ("0.1", not 0.10000000149011612); invalid
  // UTF-8 in an id is replaced, never thrown on.
  std::string toJson() const;
  // The checked reading above; on refusal none, with the reason in `why`.
  static std::optional<CrossPromotionSquence> fromJson(std::string_view text, std::string* why = nullptr);
  // fromJson, writing one line "CROSS:SEQUENCE REFUSED <reason>" to the
  // engine log on refusal.
  static std::optional<CrossPromotionSquence> parse(std::string_view text);
};

}  // namespace CustomCrossPromotion
