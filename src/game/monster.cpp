#include "game/monster.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/navmesh.hpp"
#include "engine/world.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"
#include "kit/feedback.hpp"
#include "kit/health.hpp"

void monster::declareOperations(engine::Operations<monster>& ops) {
  ops.add("SetAttackinhg", &monster::SetAttackinhg);
  ops.add("CheckSight", &monster::CheckSight);
  ops.add("SetWalk", &monster::SetWalk);
  ops.add("STopAttack", &monster::STopAttack);
  ops.add("Resetblood", &monster::Resetblood);
  ops.add("Attack", &monster::Attack);
}

void monster::start() {
  Player = engine().findWithTag("AR");
  // The flame object is usually hidden in the scene: look through inactive children too.
  Flame = gameObject().getComponentInChildren<engine::ParticleSystem>(true);
  Nav = getComponent<engine::NavMeshAgent>();
  ASource = getComponent<engine::AudioSource>();
  Anim = getComponent<engine::Animation>();
  health_ = getComponent<kit::Health>();
  IsAlive = true;
  if (Flame) showFlame(false);
  if (IsAttackingPlayer) State = "Chase";
}

void monster::update() {
  if (!IsAlive) return;

  if (State == "Idle") {
    const engine::Vec3 here = transform().position();
    const engine::NavPoint pick = engine::randomPointInSphere(engine::toNav(here), kWanderRadius, dragonRandom());
    // No mesh point near the pick: keep the current destination and stay
    // "Idle", picking again next frame, rather than sending the agent nowhere.
    if (auto point = engine::samplePosition(engine(), engine::fromNav(pick), kSampleDistance)) {
      if (Nav) Nav->setDestination(*point);
      State = "Walk";
    }
  }

  if (State == "Walk") {
    // A refused destination reads as distance 0, not pending: the walk ends at once.
    if (Nav && Nav->remainingWithin(Nav->stoppingDistance) && !Nav->pathPending()) {
      if (IsAttacking) {
        wait = kSearchSeconds;
        State = "Search";
      } else {
        State = "Idle";
      }
      if (IsAttackingPlayer) State = "Chase";
    }
  }

  if (State == "Search") {
    if (wait > 0) {
      wait -= engine().time().deltaTime;
      if (!Isattack) startFireBurst();
    }
    if (wait <= 0) {
      State = "Idle";
      SetWalk();
      Isattack = false;
    }
  }

  if (State == "Chase") {
    // Every frame; the agent ignores small target moves so its path search can finish.
    if (Player && Nav)
      if (auto target = chaseTarget()) Nav->setDestination(*target);
  }
}

void monster::SetAttackinhg() { IsAttackingPlayer = true; }

void monster::CheckSight() {
  if (!IsAlive || Isattack || !alive()) return;
  playClip("fly breath fire");
  if (GameController* level = GameController::Instance.get()) {
    setShown(level->BloodOnScreen, true);
    if (level->HealthSLider) level->HealthSLider->setFillAmount(level->HealthSLider->fillAmount() - kHitDamage);
    if (level->HitAudioSource) level->HitAudioSource->playOneShot(level->HitClip);
    // The window turns this into a cue pointing at the attacker.
    kit::DamageEvent harm;
    harm.source = transform().position();
    harm.amount = static_cast<int>(std::lround(kHitDamage * 100));  // hundredths of the health bar
    harm.time = engine().time().realTime;
    kit::Feedback::of(engine()).damage(harm);
  }
  invoke("Resetblood", kBloodSeconds);
  Isattack = true;
  showFlame(true);
  invoke("STopAttack", kAttackRestSeconds);
}

void monster::SetWalk() {
  if (!alive()) return;
  showFlame(false);
  playClip("fly");
}

void monster::STopAttack() {
  if (!alive()) return;
  showFlame(false);
  playClip("fly");
  Isattack = false;
  State = "Idle";
}

void monster::Resetblood() {
  if (GameController* level = GameController::Instance.get()) setShown(level->BloodOnScreen, false);
}

void monster::Attack() {
  if (!alive()) return;
  showFlame(true);
  playClip("fly breath fire");
}

std::optional<engine::Vec3> monster::chaseTarget() {
  // The player stands on a vantage point that is often off the walkable mesh
  // (a hill top, a cliff): head for the reachable mesh point nearest to them,
  // so the dragon closes in as far as the ground lets it. The search is
  // costly, so it runs again only once the player has moved.
  const engine::Vec3 at = Player->transform().position();
  if (!chasedFrom_ || engine::distance(at, *chasedFrom_) > kChaseReplanDistance) {
    chaseTarget_ = engine::samplePosition(engine(), at, kChaseSearchDistance);
    chasedFrom_ = at;
  }
  return chaseTarget_;
}

bool monster::alive() const {
  if (!IsAlive) return false;
  const kit::Health* h = health_.get();
  return !h || h->hp > 0;  // a dragon without health cannot be killed
}

void monster::showFlame(bool shown) {
  engine::ParticleSystem* flame = Flame.get();
  if (!flame) return;
  // The order matters to no one: the window draws particles of shown objects only.
  flame->gameObject().setActive(shown);
  if (shown)
    flame->play();
  else
    flame->stop();
}

void monster::startFireBurst() {
  if (!alive()) return;
  Isattack = true;
  // A disabled source (sound effects off) stays silent.
  if (ASource && ASource->isActiveAndEnabled() && AttackClip) ASource->playOneShot(AttackClip);
  showFlame(true);
  playClip("fly breath fire");
}

void monster::playClip(const char* clip) {
  if (Anim) Anim->play(clip);
}
