/*
 * Alternates a dragon between flying and attacking. StopMe and Move each schedule the next spell
 * by registered name, so one call is pending while the cycle runs. A dead dragon schedules
 * nothing, which ends the chain.
 */
#include "game/Enemy.hpp"

#include "engine/game_object.hpp"
#include "game/DragonRandom.hpp"
#include "kit/health.hpp"

void Enemy::declareOperations(engine::Operations<Enemy>& ops) {
  ops.add("StopMe", &Enemy::StopMe);
  ops.add("Move", &Enemy::Move);
}

void Enemy::start() {
  MyStatus = getComponent<kit::Health>();
  Myanim = getComponent<engine::Animation>();
  Flame = gameObject().getComponentInChildren<engine::ParticleSystem>(true);
  if (!IsFire && Flame) Flame->stop();
  if (IsAttacking) return;
  if (dragonCoin() == 1)
    Move();
  else
    StopMe();
}

void Enemy::StopMe() {
  if (dead()) return;
  if (IsFire && Flame) Flame->play();
  if (Myanim) Myanim->play(AttackAnim);
  invoke("Move", kAttackSeconds);
}

void Enemy::Move() {
  if (dead()) return;
  if (IsFire && Flame) Flame->stop();
  if (Myanim) Myanim->play(FlyAnim);
  // The coin is tossed now; the spell that follows starts by name in 5 s.
  invoke(dragonCoin() == 0 ? "StopMe" : "Move", kFlySeconds);
}

// A dragon without Health counts as alive, so its cycle keeps running.
bool Enemy::dead() const {
  const kit::Health* h = MyStatus.get();
  return h && h->hp <= 0;
}
