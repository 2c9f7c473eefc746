#pragma once
// Players over days (SimConfig::days): one player's days of sessions, and
// the totals that DAU-based figures come from (ARPDAU, impressions per daily
// user, day-1 and day-7 retention of the model).
#include <cstdint>
#include <vector>

#include "app/simulate/session.hpp"

namespace app::sim {

struct PlayerTotals {
  std::int64_t players = 0;
  std::int64_t playerDays = 0;    // days on which a player played: the sum of the daily active users
  std::int64_t retainedDay1 = 0;  // players who played on their second day
  std::int64_t retainedDay7 = 0;  // players who played on their eighth day
  std::int64_t quitAfterAds = 0;  // players who stopped playing for good because of the ads (churn)
  std::int64_t sessionsEndedByAds = 0;
  void add(const PlayerTotals& o) {
    players += o.players;
    playerDays += o.playerDays;
    retainedDay1 += o.retainedDay1;
    retainedDay7 += o.retainedDay7;
    quitAfterAds += o.quitAfterAds;
    sessionsEndedByAds += o.sessionsEndedByAds;
  }
};

// A player's sessions have the seeds (playerSeed << 10) + 0, 1, ... in play order.
inline std::uint64_t sessionSeedOf(std::uint64_t playerSeed, int session) { return (playerSeed << 10) + session; }

// Plays the player's days; appends its sessions' figures to `sessions`.
PlayerTotals runPlayer(const SimConfig& config, std::uint64_t playerSeed, const SessionOptions& options,
                       std::vector<SessionFigures>& sessions);

}  // namespace app::sim
