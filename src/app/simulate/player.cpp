/*
 * Runs the player as a set of planned moments: future steps are kept as times, kNever means a step
 * is not planned, and nextDue() gives the earliest. act() takes steps that have come due and plans
 * what follows them, with advanceStage() moving from screen to screen. observe() runs after a
 * frame and plans what depends on the screen, such as closing a house ad or going on once an ad
 * has gone. The presenter works apart from this, with its own random stream, and queues its
 * answers to an ad on the network's timers.
 */
#include "app/simulate/player.hpp"

#include <algorithm>

#include "ads/house/ZelkCrossPromotion.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "engine/ui.hpp"
#include "platform/reachability.hpp"
#include "shared/AdFacadeSeam.hpp"

namespace app::sim {

// ---- in front of the network's ads ------------------------------------------------

// Watches a rewarded ad to its reward (or closes it early), closes the others
// after a while; taps a banner now and then.
void PlayerPresenter::present(const std::shared_ptr<platform::ads::Presentation>& ad,
                              platform::ads::NetworkThread& timers) {
  // Guards random_, whose state changes with each draw. The scheduled callbacks draw nothing, so
  // they need no lock.
  std::lock_guard lock(mutex_);
  if (!ad->isFullScreen()) {
    if (random_.chance(player_.bannerClickRate)) timers.schedule(toMs(uniform(random_, 1, 5)), [ad] { ad->click(); });
    return;
  }
  platform::ads::Presentation::CloseFaults faults;
  // A fault with a rate of zero takes no draw, here and on the next line, so leaving it off does
  // not shift the later draws of the stream.
  if (faults_.duplicateCloseRate > 0) faults.duplicateClose = random_.chance(faults_.duplicateCloseRate);
  const bool late = faults_.rewardAfterCloseRate > 0 && random_.chance(faults_.rewardAfterCloseRate);
  if (ad->isRewarded()) {
    if (random_.chance(player_.rewardedWatchRate)) {
      const double rewardAt = uniform(random_, player_.rewardedSecondsMin, player_.rewardedSecondsMax);
      // The reward is left to close() through the fault flag, so earnReward() is not scheduled and
      // the ad closes at the moment the reward was due.
      if (late) {
        faults.rewardAfterClose = true;
        timers.schedule(toMs(rewardAt), [ad, faults] { ad->close(faults); });
      } else {
        timers.schedule(toMs(rewardAt), [ad] { ad->earnReward(); });
        // Both delays count from now, so the closing delay is added to the reward's: a reward at
        // 20 s and a delay of 3 s close the ad at 23 s.
        const double closeAt = rewardAt + uniform(random_, player_.closeSecondsMin, player_.closeSecondsMax);
        timers.schedule(toMs(closeAt), [ad, faults] { ad->close(faults); });
      }
    } else {
      // An early close, with no reward scheduled. The max keeps the range from turning round: a
      // minimum watch of 15 s gives 2 to 15 s, one of 1 s gives exactly 2 s.
      const double closeAt = uniform(random_, 2, std::max(2.0, player_.rewardedSecondsMin));
      timers.schedule(toMs(closeAt), [ad, faults] { ad->close(faults); });
    }
    return;
  }
  timers.schedule(toMs(uniform(random_, player_.closeSecondsMin, player_.closeSecondsMax)),
                  [ad, faults] { ad->close(faults); });
}

// ---- the game's side -----------------------------------------------------------------

void Player::start() {
  nextAct_ = s_.config.player.skipAtStart ? 0.0 : 3.0;  // the start scene's loader opens the main menu after 3 s
  // Switches to another app are first planned when the start scene gives way to the menu.
  nextSwitch_ = kNever;
  // The rate is per second: 6 periods an hour give 1/600, a mean gap of 600 s.
  nextOffline_ = exponential(s_.random, s_.config.offline.periodsPerHour / 3600.0);
}

double Player::nextDue() const {
  double due = std::min({nextAct_, nextPause_, pauseEnd_, nextSwitch_, switchEnd_, nextOffline_, offlineEnd_});
  for (auto& h : checks_.houses()) due = std::min(due, h.clickAt);
  if (s_.backoff) due = std::min(due, s_.backoff->nextDue());
  return due;
}

void Player::observe() {
  // Churn: each full-screen ad shown may make the player end the session there.
  if (s_.config.days.sessionEndPerAd > 0 && s_.figures.fullScreenShows > adsSeen_ && stage_ != Stage::Done) {
    // Catches up one ad at a time, so two ads shown since the last frame get a draw each. Once the
    // session has ended the count still advances, but no more draws are taken.
    for (; adsSeen_ < s_.figures.fullScreenShows; ++adsSeen_)
      if (s_.now() < s_.sessionEnd && s_.random.chance(s_.config.days.sessionEndPerAd)) {
        s_.trace("player: had enough ads, ends the session");
        s_.sessionEnd = s_.now();
        // Rounds down: 100 s is 106.67 sixty-fourths of a minute, kept as 106/64 = 1.65625.
        s_.figures.minutes = std::floor(s_.now() / 60.0 * 64) / 64;  // in 1/64 minutes: sums exact in any order
        s_.figures.endedByAd = 1;
      }
  }
  for (auto& h : checks_.houses()) {
    // The closing time is drawn once per appearance of the button; drawing again each frame would
    // keep moving it.
    if (std::isfinite(h.clickAt)) continue;
    // The cast is unchecked, so houses() must hold screens of this type only. A screen that has
    // gone locks to null and is skipped.
    auto screen = std::static_pointer_cast<ZelkPlugin::ZelkLocalFullScreenAdController>(h.screen.lock());
    if (!screen) continue;
    engine::GameObject* close = screen->closeButton.get();
    auto* button = close ? close->getComponent<engine::Button>() : nullptr;
    // Until the button can be pressed, clickAt stays kNever and the next frame looks again.
    if (button && button->interactable && close->activeInHierarchy())
      h.clickAt =
          s_.now() + uniform(s_.random, s_.config.player.houseCloseSecondsMin, s_.config.player.houseCloseSecondsMax);
  }
  // The other half of the wait begun in act(): the postponed step gets a new time, a reaction
  // delay after the screen clears.
  if (waitingForIdle_ && !checks_.busy()) {
    waitingForIdle_ = false;
    nextAct_ = s_.now() + uniform(s_.random, s_.config.player.reactionSecondsMin, s_.config.player.reactionSecondsMax);
  }
}

bool Player::act(bool draining) {
  bool acted = false;
  const double t = s_.now();
  const PlayerModel& p = s_.config.player;
  if (s_.backoff) acted = s_.backoff->act(t);
  for (auto& h : checks_.houses())
    if (h.clickAt <= t) {
      // Cleared before the click, so one plan gives at most one click, even if the screen has gone
      // by now. If the button can still be pressed afterwards, observe() plans another.
      h.clickAt = kNever;
      if (auto screen = std::static_pointer_cast<ZelkPlugin::ZelkLocalFullScreenAdController>(h.screen.lock()))
        if (auto* close = screen->closeButton.get())
          if (auto* button = close->getComponent<engine::Button>()) {
            s_.trace("player: closes the house ad");
            button->click();
            acted = true;
          }
    }
  // Stands above the draining check so that an offline period still open when the session ends is
  // closed and the device comes back online.
  if (offlineEnd_ <= t) {
    offlineEnd_ = kNever;
    setOnline(true);
    nextOffline_ = t + exponential(s_.random, s_.config.offline.periodsPerHour / 3600.0);
    acted = true;
  }
  // While draining, only what is already under way is finished; no new offline period, switch,
  // pause or stage step begins.
  if (draining) return acted;
  if (nextOffline_ <= t) {
    nextOffline_ = kNever;
    setOnline(false);
    offlineEnd_ = t + uniform(s_.random, s_.config.offline.secondsMin, s_.config.offline.secondsMax);
    ++s_.figures.offlinePeriods;
    acted = true;
  }
  if (switchEnd_ <= t) {
    // Taken before the plans are shifted by it: away from 100 to 130, a step planned for 110 moves
    // to 140. Offline periods and house ad closes are not shifted, as they go on while the player
    // is away.
    const double awayFor = t - switchStart_;
    switchEnd_ = kNever;
    s_.trace("player: back in the game");
    s_.network->notifyAppState(platform::ads::AppState::Foreground);
    if (s_.baseline) s_.baseline->onForeground();
    checks_.openRequest(RequestKind::AppOpen);
    // The game stood still while away: its own plans move on by that much.
    for (double* d : {&nextAct_, &nextPause_, &pauseEnd_})
      if (std::isfinite(*d)) *d += awayFor;
    nextSwitch_ = t + exponential(s_.random, p.appSwitchesPerMinute / 60.0);
    return true;
  }
  if (std::isfinite(switchEnd_)) return acted;  // away: nothing else happens
  if (nextSwitch_ <= t) {
    nextSwitch_ = kNever;
    switchStart_ = t;
    switchEnd_ = t + uniform(s_.random, p.backgroundSecondsMin, p.backgroundSecondsMax);
    s_.trace("player: switches to another app");
    s_.network->notifyAppState(platform::ads::AppState::Background);
    return true;
  }
  if (pauseEnd_ <= t) {
    pauseEnd_ = kNever;
    s_.pause->setActive(false);
    nextAct_ += t - pauseStart_;
    nextPause_ = t + exponential(s_.random, p.pausesPerMinute / 60.0);
    s_.trace("player: resumes");
    return true;
  }
  // While paused, a stage step that falls due is held back until the resume branch above has run.
  if (std::isfinite(pauseEnd_)) return acted;
  if (nextPause_ <= t) {
    // A pause that falls due outside a level or under an ad is dropped, not postponed; the next
    // one is planned when a level starts.
    nextPause_ = kNever;
    if (stage_ == Stage::Level && !checks_.busy()) {
      pauseStart_ = t;
      pauseEnd_ = t + uniform(s_.random, p.pauseSecondsMin, p.pauseSecondsMax);
      s_.pause->setActive(true);
      ++s_.figures.placements[static_cast<int>(BannerPlacement::Pause)].shown;
      s_.trace("player: pauses");
      return true;
    }
  }
  if (nextAct_ <= t) {
    // An ad covers the game, so the step is put off. Clearing nextAct_ keeps nextDue() from
    // returning this past moment again and again; observe() sets it anew.
    if (checks_.busy()) {
      nextAct_ = kNever;
      waitingForIdle_ = true;
      return acted;
    }
    advanceStage();
    return true;
  }
  return acted;
}

const LevelRow& Player::row() const {
  // Levels count from 1 and rows from 0. Levels past the table reuse its last row: level 12 with
  // 10 rows reads index 9. The table needs at least one row.
  const size_t i = static_cast<size_t>(std::max(1, level_)) - 1;
  return s_.config.levels[std::min(i, s_.config.levels.size() - 1)];
}

// Switches on the menu only, so a caller coming from a level-end panel must switch that panel off
// first.
void Player::showMenu() {
  stage_ = Stage::Menu;
  s_.menu->setActive(true);
  ++s_.figures.placements[static_cast<int>(BannerPlacement::Menus)].shown;
  nextAct_ = s_.now() + uniform(s_.random, s_.config.player.menuSecondsMin, s_.config.player.menuSecondsMax);
  s_.trace("player: main menu");
}

void Player::startLevel() {
  s_.menu->setActive(false);
  s_.complete->setActive(false);
  s_.over->setActive(false);
  stage_ = Stage::Level;
  ++s_.figures.levels;
  // The table's time varies by half either way: 40 s at scale 1 gives 20 to 60 s.
  const double length = row().seconds * s_.config.player.levelSecondsScale * uniform(s_.random, 0.5, 1.5);
  nextAct_ = s_.now() + length;
  nextPause_ = s_.now() + exponential(s_.random, s_.config.player.pausesPerMinute / 60.0);
  s_.trace("player: plays level " + std::to_string(level_));
}

void Player::advanceStage() {
  const PlayerModel& p = s_.config.player;
  // Each stage does what it was waiting for and then sets nextAct_ again; a stage that left it
  // unchanged would be due at once, over and over.
  switch (stage_) {
    case Stage::Start:
      if (p.skipAtStart && !firstSkipDone_) {
        // Looks again every kStep until the first loads are answered, so the early skip is not
        // asked for before then.
        if (!firstLoadsAnswered()) {
          nextAct_ = s_.now() + kStep;
          break;
        }
        firstSkipDone_ = true;
        requestRewardedSkip(checks_.request(checks_.openRequest(RequestKind::Skip)));
        // The stage stays Start, so the next step opens the menu, at least 1 s later and not
        // before 3 s: asked at 0.5 s it comes at 3 s, asked at 4 s at 5 s.
        nextAct_ = std::max(s_.now() + 1.0, 3.0);
        break;
      }
      showMenu();
      nextSwitch_ = s_.now() + exponential(s_.random, p.appSwitchesPerMinute / 60.0);
      break;
    case Stage::Menu:
      // tapCard() runs only if the draw succeeds, and when it finds no card to tap the level
      // starts as usual.
      if (s_.facade && s_.random.chance(p.cardTapRate) && tapCard()) break;
      startLevel();
      break;
    case Stage::Level:
      // Drawn while level_ still names the level just played; won_ then carries the result to the
      // panel stages.
      won_ = s_.random.chance(row().winRate);
      stage_ = Stage::LevelEnding;
      nextPause_ = kNever;
      nextAct_ = s_.now() + 2;  // the outcome is scheduled 2 s after the end
      s_.trace(std::string("player: level ") + std::to_string(level_) + (won_ ? " won" : " lost"));
      break;
    case Stage::LevelEnding:
      (won_ ? s_.complete : s_.over)->setActive(true);
      if (s_.config.policy == Policy::Baseline) s_.baseline->showInterstitial();
      checks_.openRequest(RequestKind::LevelEnd);
      stage_ = Stage::Panel;
      nextAct_ = s_.now() + uniform(s_.random, p.panelSecondsMin, p.panelSecondsMax);
      break;
    case Stage::Panel:
      if (won_) {
        ++level_;
        if (s_.random.chance(p.menuAfterWinRate)) {
          s_.complete->setActive(false);
          showMenu();
        } else {
          startLevel();
        }
      } else if (s_.random.chance(p.skipRate)) {
        // Kept as an index, since the requests live in a vector and a reference could dangle once
        // more are added.
        skip_ = checks_.openRequest(RequestKind::Skip);
        requestRewardedSkip(checks_.request(skip_));
        stage_ = Stage::SkipWait;
        nextAct_ = s_.now() + 0.5;
      } else {
        afterLoss();
      }
      break;
    case Stage::SkipWait: {
      Invariants::Request& r = checks_.request(skip_);
      // Payment is checked first, since a paid request is usually also shown. act() holds this
      // step back while an ad is up, so shown without paid means the ad ended without its reward.
      // However much was paid, the level rises by one.
      if (*r.paid > 0) {
        ++level_;  // the skip: the next level
        startLevel();
      } else if (r.shown || s_.clockSeconds() - r.atSeconds > kAttributionSeconds) {
        afterLoss();
      } else {
        nextAct_ = s_.now() + 0.5;
      }
      break;
    }
    case Stage::Done:
      nextAct_ = kNever;
      break;
  }
}

// A cross-promotion card on the menu, tapped: its store page opens, so the
// player is in another app for a while and then comes back to the menu.
bool Player::tapCard() {
  for (auto* card : s_.engine->findObjectsOfType<CustomCrossPromotion::ZelkCrossPromotion>()) {
    if (card->isDestroyed() || !card->gameObject().activeInHierarchy()) continue;
    s_.trace("player: taps a cross-promotion card");
    card->onCrossPromoClicked();
    // Sets the same fields as an ordinary switch, so act() brings the player back and plans the
    // next switch.
    switchStart_ = s_.now();
    switchEnd_ =
        s_.now() + uniform(s_.random, s_.config.player.backgroundSecondsMin, s_.config.player.backgroundSecondsMax);
    nextSwitch_ = kNever;
    s_.network->notifyAppState(platform::ads::AppState::Background);
    // Counted from now, then moved on by the time away: at 100 with 5 s of menu and 20 s away, the
    // next step comes at 125.
    nextAct_ = s_.now() + uniform(s_.random, s_.config.player.menuSecondsMin, s_.config.player.menuSecondsMax);
    return true;
  }
  return false;
}

bool Player::firstLoadsAnswered() const {
  for (AdKey k : {AdKey::Static, AdKey::Interstitial, AdKey::Rewarded, AdKey::RewardedInterstitial}) {
    const FormatFigures& f = s_.figures.formats[static_cast<int>(k)];
    // A no-fill counts as an answer too, so a format without an ad does not hold up the start.
    if (f.fills + f.noFills == 0) return false;
  }
  return true;
}

void Player::afterLoss() {
  // level_ is unchanged on both paths, so the lost level is played again, at once or from the
  // menu.
  if (s_.random.chance(s_.config.player.retryRate)) {
    startLevel();
  } else {
    s_.over->setActive(false);
    showMenu();
  }
}

// What the skip button does: the facade's rewarded ad with the skip as its reward.
void Player::requestRewardedSkip(Invariants::Request& r) {
  // The callbacks share the counters rather than refer to r, so they stay valid if the request is
  // moved in its vector before the ad answers.
  auto paid = r.paid;
  auto cancels = r.cancels;
  std::function<void()> reward;
  switch (s_.options.plant) {
    case Plant::None:
      reward = [paid] { ++*paid; };
      break;
    case Plant::DoublePay:
      reward = [paid] { *paid += 2; };
      break;  // an integration that skips twice
    case Plant::LostReward:
      reward = [] {};
      break;                   // one that drops the skip
    case Plant::PaidUnearned:  // one that skips at once, before any ad, and not again after it
      ++*paid;
      reward = [] {};
      break;
  }
  auto cancel = [cancels] { ++*cancels; };
  if (s_.baseline) {
    s_.baseline->showRewarded(reward, cancel);
    return;
  }
  // With no facade nothing is shown, and SkipWait gives up after kAttributionSeconds.
  if (AdFacade* ads = adFacade()) ads->showRewardedAd(true, reward, cancel);
}

void Player::setOnline(bool online) {
  platform::Reachability::set(online ? platform::NetworkReachability::ReachableViaLocalAreaNetwork
                                     : platform::NetworkReachability::NotReachable);
  // The device's reachability and the simulated network change together, so that the two agree on
  // whether there is a connection.
  s_.sim->setOffline(!online);
  s_.trace(online ? "device: online again" : "device: offline");
}

void Player::quit() {
  s_.trace("player: quits");
  stage_ = Stage::Done;
  // offlineEnd_ is left alone on purpose of the drain: act() still needs it to bring the device
  // back online.
  nextAct_ = nextPause_ = pauseEnd_ = nextSwitch_ = nextOffline_ = kNever;
  checks_.endSession();
  switchEnd_ = kNever;  // a player who quits while away does not come back
}

}  // namespace app::sim
