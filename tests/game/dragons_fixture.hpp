#pragma once
// What the dragon suites share: an engine on a 64-frames-a-second manual
// clock (every delay of the dragons is a whole number of frames, and float
// sums of the frame time are exact), a level controller holding the fields
// the dragons read, and a small flat field with a navigation mesh.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/prefs.hpp"
#include "engine/terrain.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "game/DragonDeath.hpp"
#include "game/DragonFactory.hpp"
#include "game/DragonRandom.hpp"
#include "game/GameController.hpp"
#include "game/monster.hpp"
#include "kit/health.hpp"
#include "kit/level_hooks.hpp"
#include "menus/BgMusicManager.hpp"
#include "menus/headerPanel.hpp"
#include "shared/PrefsKeys.hpp"

namespace dragons_test {

inline constexpr double kStep = 1.0 / 64;  // seconds per frame
inline constexpr int kFramesPerSecond = 64;

// The level's part of a death as the dragons need it and nothing else, for
// suites that test the dragons apart from the level controller's own hooks.
class DeathOnlyHooks : public kit::LevelHooks {
 public:
  bool playLive() const override { return true; }
  bool levelEnded() const override { return false; }
  bool countsSpears() const override { return false; }
  int spearsLeft() const override { return 0; }
  void useSpear() override {}
  void onDeath(kit::Health& body, int deadIndex) override { dragonDeath(body, deadIndex); }
};

class DragonScene : public ::testing::Test {
 protected:
  DragonScene() : engine_(std::make_unique<engine::ManualClock>(kStep)) {}

  void SetUp() override {
    setDragonRandomSeed(7);
    engine_.beginBatch();
    level_ = makeLevel();
    player_ = engine_.createObject("PlayerTarget");
    player_->tag = "AR";
    player_->transform().localPosition = {60, 0, 60};
    engine_.endBatch();
  }
  void TearDown() override { kit::LevelHooks::clear(&hooks_); }

  // The controller stays disabled: the dragons only read its fields and the
  // level loop would set up a whole level. Its awake registers Instance.
  GameController* makeLevel() {
    engine::GameObject* o = engine_.createObject("Level");
    blood_ = engine_.createObject("BloodOnScreen", o);
    blood_->setActive(false);
    engine::GameObject* bar = engine_.createObject("HealthBar", o);
    health_ = bar->addComponent<engine::Image>();
    hitSource_ = o->addComponent<engine::AudioSource>();
    return o->addComponentWith<GameController>([&](GameController& g) {
      g.setEnabled(false);
      g.BloodOnScreen = blood_;
      g.HealthSLider = health_;
      g.HitAudioSource = hitSource_;
      g.HitClip = engine::makeClip("player_hit", 0.5f);
      g.HasAttackingEnemies = true;
    });
  }

  // Replaces the controller's hooks with the dragons' death alone.
  void useDeathOnlyHooks() { kit::LevelHooks::set(&hooks_); }

  // A flat 200 × 200 field at height 0 with its navigation mesh.
  engine::World* makeField() {
    engine_.beginBatch();
    engine::GameObject* o = engine_.createObject("World");
    auto* w = o->addComponentWith<engine::World>([](engine::World& world) {
      world.terrain = std::make_shared<const engine::Terrain>(
          *engine::Terrain::fromHeights(100, 100, 2.0f, std::vector<float>(101 * 101, 0.0f)));
    });
    engine_.endBatch();
    return w;
  }

  // A dragon from the factory's defaults, changed by `tweak` first.
  template <class F = void (*)(GroundDragonDef&)>
  engine::GameObject* ground(F tweak = [](GroundDragonDef&) {}) {
    GroundDragonDef def;
    tweak(def);
    engine_.beginBatch();
    engine::GameObject* d = makeGroundDragon(engine_, def);
    engine_.endBatch();
    return d;
  }
  template <class F = void (*)(FlyingDragonDef&)>
  engine::GameObject* flying(F tweak = [](FlyingDragonDef&) {}) {
    FlyingDragonDef def;
    tweak(def);
    engine_.beginBatch();
    engine::GameObject* d = makeFlyingDragon(engine_, def);
    engine_.endBatch();
    return d;
  }

  int kills() { return engine_.prefs().getInt(prefs_keys::Enemies, -1); }

  engine::Engine engine_;
  GameController* level_ = nullptr;
  engine::GameObject* player_ = nullptr;
  engine::GameObject* blood_ = nullptr;
  engine::Image* health_ = nullptr;
  engine::AudioSource* hitSource_ = nullptr;
  DeathOnlyHooks hooks_;
};

inline engine::ParticleSystem* flameOf(engine::GameObject* dragon) {
  return dragon->getComponentInChildren<engine::ParticleSystem>(true);
}
inline bool flameShown(engine::GameObject* dragon) { return flameOf(dragon)->gameObject().activeSelf(); }
inline bool flamePlaying(engine::GameObject* dragon) { return flameOf(dragon)->isPlaying(); }
inline const std::string& clipOf(engine::GameObject* dragon) {
  return dragon->getComponent<engine::Animation>()->currentClip();
}

}  // namespace dragons_test
