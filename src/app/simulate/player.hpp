#pragma once
// The simulated player (internal to the simulator): goes through the game's
// screens as the scenes do (start-up, the menu with its banner, levels won
// and lost at the rates of the level table, the level-end panels, the
// rewarded skip after a loss, pauses, switches to another app and back,
// offline periods), and in front of an ad watches or closes it.
//
// PlayerPresenter answers the network's full-screen ads and banners on the
// network's side (its own seeded stream); Player takes the game-side steps
// between frames and says when its next one is due.
#include <memory>
#include <mutex>

#include "app/simulate/invariants.hpp"
#include "app/simulate/session_state.hpp"

namespace app::sim {

class PlayerPresenter final : public platform::ads::Presenter {
 public:
  PlayerPresenter(const PlayerModel& player, const SessionFaults& faults, std::uint64_t seed)
      : player_(player), faults_(faults), random_(seed) {}
  void present(const std::shared_ptr<platform::ads::Presentation>& ad, platform::ads::NetworkThread& timers) override;

 private:
  const PlayerModel player_;
  const SessionFaults faults_;
  std::mutex mutex_;
  platform::ads::SeededRandom random_;
};

class Player {
 public:
  Player(SessionState& s, Invariants& checks) : s_(s), checks_(checks) {}

  void start();             // the first plans: the start scene, the first offline period
  double nextDue() const;   // the moment of the player's next step (kNever: none)
  bool act(bool draining);  // takes the steps due now; true when something happened
  void observe();           // after each frame: house ads to close, waiting for the screen to clear
  bool away() const { return std::isfinite(switchEnd_); }  // in another app: the game runs no frames
  void quit();                                             // the end of the session

 private:
  enum class Stage { Start, Menu, Level, LevelEnding, Panel, SkipWait, Done };

  const LevelRow& row() const;
  void showMenu();
  void startLevel();
  void advanceStage();
  bool tapCard();
  bool firstLoadsAnswered() const;
  void afterLoss();
  void requestRewardedSkip(Invariants::Request& r);
  void setOnline(bool online);

  SessionState& s_;
  Invariants& checks_;
  Stage stage_ = Stage::Start;
  int level_ = 1;
  bool won_ = false;
  int skip_ = -1;
  bool waitingForIdle_ = false;
  bool firstSkipDone_ = false;
  double nextAct_ = kNever, nextPause_ = kNever, pauseEnd_ = kNever, pauseStart_ = 0;
  double nextSwitch_ = kNever, switchEnd_ = kNever, switchStart_ = 0;
  double nextOffline_ = kNever, offlineEnd_ = kNever;
  std::int64_t adsSeen_ = 0;  // full-screen ads the churn draw has seen
};

}  // namespace app::sim
