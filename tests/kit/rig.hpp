#pragma once
// A small shooting range for the kit's tests: a level stand-in behind the
// kit's hooks, a player with a camera, a gun and a spear, and dragon-like
// targets (a body box and a head zone on a root with Health).
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "kit/gun.hpp"
#include "kit/gun_handler.hpp"
#include "kit/health.hpp"
#include "kit/hit_handler.hpp"
#include "kit/level_hooks.hpp"
#include "kit/player_input.hpp"

// The level's side of the hooks, registered for the test's lifetime.
struct FakeLevel : kit::LevelHooks {
  bool live = true, ended = false, spearLevel = false;
  int spearCount = 0;
  int kills = 0;
  std::vector<std::string> deaths;  // "object:deadIndex"
  FakeLevel() { set(this); }
  ~FakeLevel() override { clear(this); }
  bool playLive() const override { return live; }
  bool levelEnded() const override { return ended; }
  bool countsSpears() const override { return spearLevel; }
  int spearsLeft() const override { return spearCount; }
  void useSpear() override { --spearCount; }
  void onDeath(kit::Health& body, int deadIndex) override {
    ++kills;
    deaths.push_back(body.name() + ":" + std::to_string(deadIndex));
  }
};

// A head zone as the game writes one: three times the damage, dead index 2.
class HeadZone : public engine::Behaviour<HeadZone, kit::HitHandler> {
 public:
  void onHit(const kit::BulletHit& hit) override {
    if (kit::Health* h = rootHealth())
      h->applyDamage(hit.bullet.damage * 3, hit.bullet.direction * hit.bullet.hitForce, 2);
    playHitSound(hit.point);
  }
  bool isHeadZone() const override { return true; }
};

struct Range {
  engine::Engine e;
  engine::GameObject* player = nullptr;
  engine::GameObject* camera = nullptr;
  kit::PlayerInput* input = nullptr;
  kit::GunHandler* guns = nullptr;
  kit::Gun* gun = nullptr;
  engine::GameObject* spear = nullptr;
  engine::AudioSource* gunAudio = nullptr;

  explicit Range(bool spearGun = false) {
    e.beginBatch();
    player = e.createObject("Player");
    player->transform().localPosition = {0, 1, 0};
    camera = e.createObject("Camera", player);
    auto* gunObject = e.createObject("Gun", camera);
    spear = e.createObject("Spear", gunObject);
    input = player->addComponent<kit::PlayerInput>();
    guns = player->addComponent<kit::GunHandler>();
    gunAudio = gunObject->addComponent<engine::AudioSource>();
    gun = gunObject->addComponentWith<kit::Gun>([&](kit::Gun& g) {
      g.spearMode = spearGun;
      g.shotSound = engine::makeClip("shot", 0.5f);
    });
    e.endBatch();
  }

  // A dragon-like body straight ahead at `z`: a 4-unit body box at the
  // camera's height and a 1-unit head zone on top of it.
  kit::Health* dragon(const std::string& name, float z, int hp = 100) {
    e.beginBatch();
    auto* root = e.createObject(name);
    root->transform().localPosition = {0, 1, z};
    auto* health = root->addComponentWith<kit::Health>([&](kit::Health& h) { h.hp = hp; });
    root->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.size = {4, 2, 4}; });
    root->addComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
    root->addComponentWith<engine::Animation>([](engine::Animation& a) { a.clips = {"fly", "fly death"}; });
    root->addComponent<kit::HitHandler>();
    auto* head = e.createObject("Head", root);
    head->transform().localPosition = {0, 1.5f, 0};
    head->addComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.size = {1, 1, 1}; });
    head->addComponent<HeadZone>();
    e.endBatch();
    return health;
  }

  void aimAt(engine::Vec3 point) {
    const engine::Vec3 d = (point - camera->transform().position()).normalized();
    input->setLook(std::atan2(d.x, d.z) * engine::kRad2Deg, std::asin(d.y) * engine::kRad2Deg);
  }
};
