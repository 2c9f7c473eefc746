/*
 * Plays one player's sessions day by day until the days run out or the ads drive the player away.
 * One generator, seeded from the player, draws days, session counts, lengths and quitting, so the
 * order of the draws is part of the result.
 */
#include "app/simulate/days.hpp"

#include <algorithm>
#include <cmath>

#include "platform/adnet/simulated_network.hpp"

namespace app::sim {

namespace {

// Multiplies uniform draws until the product falls to e^-mean; the number of extra draws is the
// result.
int poisson(platform::ads::SeededRandom& r, double mean) {
  const double limit = std::exp(-mean);
  int k = 0;
  for (double p = r.unit(); p > limit; p *= r.unit()) ++k;
  return k;
}

}  // namespace

PlayerTotals runPlayer(const SimConfig& config, std::uint64_t playerSeed, const SessionOptions& options,
                       std::vector<SessionFigures>& sessions) {
  const DaysModel& d = config.days;
  platform::ads::SeededRandom random(playerSeed * 0xD1B54A32D192ED2Bull + 5);
  PlayerTotals t;
  t.players = 1;
  // The + 1 makes daysMax reachable: for 1 to 14, a draw of 0.5 gives 1 + 7 = 8.
  const int days = d.daysMin + static_cast<int>(random.unit() * (d.daysMax - d.daysMin + 1));
  SimConfig session = config;
  int played = 0, index = 0;
  bool quit = false;
  for (int day = 0; day < std::min(days, d.daysMax) && !quit; ++day) {
    ++played;
    const int count = std::clamp(poisson(random, d.sessionsPerDay), 1, 16);
    for (int s = 0; s < count && !quit; ++s) {
      // In 1/64 minutes: exact in binary, so the minutes add up the same in any order (jobs, shards).
      const double minutes = d.sessionMinutesMin + (d.sessionMinutesMax - d.sessionMinutesMin) * random.unit();
      session.sessionMinutes = std::max(1.0, std::round(minutes * 64)) / 64;
      SessionFigures f = runSession(session, sessionSeedOf(playerSeed, index++), options);
      t.sessionsEndedByAds += f.endedByAd;
      if (d.quitPerAd > 0 && f.fullScreenShows > 0) {
        // The player must survive each ad: with quitPerAd 0.1 and three ads, staying has
        // probability 0.729.
        const double stay = std::pow(1.0 - d.quitPerAd, static_cast<double>(f.fullScreenShows));
        quit = random.unit() >= stay;
      }
      sessions.push_back(std::move(f));
    }
  }
  t.playerDays = played;
  t.retainedDay1 = played >= 2;
  t.retainedDay7 = played >= 8;
  t.quitAfterAds = quit;
  return t;
}

}  // namespace app::sim
