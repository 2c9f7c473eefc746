#include "game/DragonLimbs.hpp"

#include <cmath>
#include <string>

#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "frontend/render/dragon_rig.hpp"
#include "kit/health.hpp"
#include "kit/hit_handler.hpp"

namespace {

using engine::Vec3;

Vec3 at(dragon_rig::Point p, float side = 1) { return {p.x * side, p.y, p.z}; }
Vec3 mirrored(Vec3 v, float side) { return {v.x * side, v.y, v.z}; }

// Boxes round each part as the model builds it, in the part's own space (right
// side; the left mirrors x): the inner wing's bone and membrane to the elbow,
// the outer wing's fingers and membrane, a leg from hip to claws, the tail's
// thin end and its arrowhead (the body zone stops short of it).
constexpr Vec3 kInnerWingCentre{2.3f, 0.2f, -1.8f}, kInnerWingSize{4.9f, 1.2f, 4.5f};
constexpr Vec3 kOuterWingCentre{2.65f, 0.05f, -1.6f}, kOuterWingSize{6.5f, 1.0f, 4.9f};
constexpr Vec3 kLegCentre{0, -1.2f, 0.2f}, kLegSize{0.85f, 2.7f, 1.3f};
constexpr Vec3 kTailPosition{0, 1.7f, -8.7f}, kTailSize{1.2f, 0.7f, 2.5f};

engine::GameObject* zone(engine::Engine& e, const std::string& name, engine::GameObject* parent, engine::GameObject* dragon,
                         Vec3 centre, Vec3 size, const engine::AudioClipRef& hitSound) {
  engine::GameObject* o = e.createObject(name, parent);
  o->addComponentWith<engine::BoxCollider>([&](engine::BoxCollider& b) {
    b.center = centre;
    b.size = size;
  });
  o->addComponentWith<kit::HitHandler>([&](kit::HitHandler& h) {
    h.rootObject = dragon;
    h.hitSound = hitSound;
    h.deadIndex = 0;
  });
  return o;
}

bool clipHas(const std::string& clip, const char* word) { return clip.find(word) != std::string::npos; }

}  // namespace

bool DragonLimbs::flying() const {
  auto* a = getComponent<engine::Animation>();
  return a && clipHas(a->currentClip(), "fly");
}

bool DragonLimbs::dead() const {
  auto* a = getComponent<engine::Animation>();
  return a && (clipHas(a->currentClip(), "death") || clipHas(a->currentClip(), "die"));
}

float DragonLimbs::wingPhase(double time) const {
  const float rate = flying() ? dragon_rig::kFlyingBeatsPerSecond : dragon_rig::kGroundBeatsPerSecond;
  return static_cast<float>(time) * rate + beatOffset;
}

float DragonLimbs::wingAmplitude() const { return flying() ? dragon_rig::kFlyingAmplitude : dragon_rig::kGroundAmplitude; }

void DragonLimbs::pose(double time) {
  const bool isDead = dead();
  const dragon_rig::WingAngles w = dragon_rig::wingAngles(wingAmplitude(), wingPhase(time), isDead);
  for (int i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    // As the renderer turns them: sweep about y, then lift about z (mirrored on the left).
    if (auto* inner = innerWings[static_cast<size_t>(i)].get()) {
      inner->transform().localPosition = at(dragon_rig::kShoulder, side);
      inner->transform().localRotation = engine::Quat::angleAxis(side * w.sweepIn * engine::kRad2Deg, Vec3::up()) *
                                         engine::Quat::angleAxis(side * w.inner * engine::kRad2Deg, Vec3::forward());
    }
    if (auto* outer = outerWings[static_cast<size_t>(i)].get()) {
      outer->transform().localPosition = at(dragon_rig::kElbow, side);
      outer->transform().localRotation = engine::Quat::angleAxis(side * w.sweepOut * engine::kRad2Deg, Vec3::up()) *
                                         engine::Quat::angleAxis(side * w.outer * engine::kRad2Deg, Vec3::forward());
    }
  }
  // Legs: tucked in flight, hanging limp in death, straight down otherwise (no walk clip is played).
  const float swing = isDead ? -20.0f : (flying() ? dragon_rig::kFlyingLegSwingDeg : 0.0f);
  for (size_t i = 0; i < legs.size(); ++i)
    if (auto* leg = legs[i].get()) {
      leg->transform().localPosition = at(dragon_rig::kHips[i]);
      leg->transform().localRotation = engine::Quat::angleAxis(-swing, Vec3::right());
    }
}

void DragonLimbs::lateUpdate() { pose(engine().time().time); }

DragonLimbs* addDragonLimbs(engine::Engine& e, engine::GameObject* dragon, engine::AudioClipRef hitSound) {
  std::array<engine::GameObject*, 2> inner{}, outer{};
  const char* sides[2] = {"Right", "Left"};
  for (size_t i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    inner[i] = zone(e, std::string("WingInner") + sides[i], dragon, dragon, mirrored(kInnerWingCentre, side), kInnerWingSize,
                    hitSound);
    outer[i] = zone(e, std::string("WingOuter") + sides[i], inner[i], dragon, mirrored(kOuterWingCentre, side), kOuterWingSize,
                    hitSound);
  }
  std::array<engine::GameObject*, 4> legs{};
  const char* legNames[4] = {"LegFrontRight", "LegFrontLeft", "LegBackRight", "LegBackLeft"};
  for (size_t i = 0; i < 4; ++i) legs[i] = zone(e, legNames[i], dragon, dragon, kLegCentre, kLegSize, hitSound);
  zone(e, "Tail", dragon, dragon, {}, kTailSize, hitSound)->transform().localPosition = kTailPosition;
  auto* limbs = dragon->addComponentWith<DragonLimbs>([&](DragonLimbs& l) {
    // Each dragon beats its wings out of step with the others.
    l.beatOffset = std::fmod(static_cast<float>(dragon->order() % 1000) * 0.37f, 1.0f);
    for (size_t i = 0; i < 2; ++i) {
      l.innerWings[i] = inner[i];
      l.outerWings[i] = outer[i];
    }
    for (size_t i = 0; i < 4; ++i) l.legs[i] = legs[i];
  });
  limbs->pose(e.time().time);
  return limbs;
}
