#include "game/DragonLimbs.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
// side; the left mirrors x). A wing is a flat outline (dragon_rig.hpp): it is held
// by a row of boxes, each round the outline's slice between two x values, so the
// zones keep close to its slanting edges. A leg runs from hip to claws; the tail's
// thin end and its arrowhead lie past the body zone.
constexpr int kInnerWingStrips = 4, kOuterWingStrips = 8;
constexpr float kInnerWingMargin = 0.12f;  // half the inner wing's bone (radius 0.24 at the root) along its front
constexpr float kOuterWingMargin = 0.06f;  // half the fingers' bones
constexpr Vec3 kLegCentre{0, -1.2f, 0.2f}, kLegSize{0.85f, 2.7f, 1.3f};
constexpr Vec3 kTailPosition{0, 1.7f, -8.7f}, kTailSize{1.2f, 0.7f, 2.5f};

struct Box {
  Vec3 centre, size;
};

// The boxes that hold a flat outline (its points in order round it), in `strips`
// slices across x, each grown by `margin`.
std::vector<Box> stripBoxes(const std::vector<Vec3>& outline, int strips, float margin) {
  float lo = outline.front().x, hi = lo;
  for (const Vec3& p : outline) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  std::vector<Box> out;
  for (int k = 0; k < strips; ++k) {
    const float x0 = lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(strips);
    const float x1 = lo + (hi - lo) * static_cast<float>(k + 1) / static_cast<float>(strips);
    // The outline's points in the slice, and where its edges cross the slice's sides.
    std::vector<Vec3> in;
    for (size_t i = 0; i < outline.size(); ++i) {
      const Vec3 a = outline[i], b = outline[(i + 1) % outline.size()];
      if (a.x >= x0 && a.x <= x1) in.push_back(a);
      for (float x : {x0, x1})
        if ((a.x - x) * (b.x - x) < 0) in.push_back(engine::lerp(a, b, (x - a.x) / (b.x - a.x)));
    }
    if (in.empty()) continue;
    Vec3 mn = in.front(), mx = in.front();
    for (const Vec3& p : in) {
      mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
      mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
    mn = {x0, mn.y, mn.z};
    mx = {x1, mx.y, mx.z};
    const Vec3 grow{margin, margin, margin};
    out.push_back({(mn + mx) * 0.5f, mx - mn + grow * 2.0f});
  }
  return out;
}

Vec3 v(dragon_rig::Point p) { return {p.x, p.y, p.z}; }

const std::vector<Box>& innerWingBoxes() {
  static const std::vector<Box> boxes = [] {
    std::vector<Vec3> outline{{0, 0, 0}};  // the bone's root, at the shoulder
    for (const auto& p : dragon_rig::kInnerWing) outline.push_back(v(p));
    return stripBoxes(outline, kInnerWingStrips, kInnerWingMargin);
  }();
  return boxes;
}

const std::vector<Box>& outerWingBoxes() {
  static const std::vector<Box> boxes = [] {
    const Vec3 tips[3] = {v(dragon_rig::kOuterFingerTips[0]), v(dragon_rig::kOuterFingerTips[1]),
                          v(dragon_rig::kOuterFingerTips[2])};
    const Vec3 back = v(dragon_rig::kOuterTrailing);
    auto scallop = [](Vec3 a, Vec3 b) { return (a + b) * (0.5f * dragon_rig::kScallop); };
    const std::vector<Vec3> outline{{0, 0, 0},
                                    tips[0],
                                    scallop(tips[0], tips[1]),
                                    tips[1],
                                    scallop(tips[1], tips[2]),
                                    tips[2],
                                    scallop(tips[2], back),
                                    back};
    return stripBoxes(outline, kOuterWingStrips, kOuterWingMargin);
  }();
  return boxes;
}

engine::GameObject* zone(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                         engine::GameObject* dragon, const std::vector<Box>& boxes,
                         const engine::AudioClipRef& hitSound, float side = 1) {
  engine::GameObject* o = e.createObject(name, parent);
  for (const Box& box : boxes)
    o->addComponentWith<engine::BoxCollider>([&](engine::BoxCollider& b) {
      b.center = mirrored(box.centre, side);
      b.size = box.size;
    });
  o->addComponentWith<kit::HitHandler>([&](kit::HitHandler& h) {
    h.rootObject = dragon;
    h.hitSound = hitSound;
    h.deadIndex = 0;
  });
  return o;
}

bool clipHas(const std::string& clip, const char* word) { return clip.find(word) != std::string::npos; }
bool flyingClip(const engine::Animation* a) { return a && clipHas(a->currentClip(), "fly"); }
bool deadClip(const engine::Animation* a) {
  return a && (clipHas(a->currentClip(), "death") || clipHas(a->currentClip(), "die"));
}
float amplitudeOf(bool flying) { return flying ? dragon_rig::kFlyingAmplitude : dragon_rig::kGroundAmplitude; }

}  // namespace

const engine::Animation* DragonLimbs::animation() const {
  // Posed every frame: the object's components are searched only until one is found.
  if (auto* a = animation_.get()) return a;
  auto* a = getComponent<engine::Animation>();
  animation_ = a;
  return a;
}

bool DragonLimbs::flying() const { return flyingClip(animation()); }

bool DragonLimbs::dead() const { return deadClip(animation()); }

float DragonLimbs::wingPhase(double time) const { return phaseAt(time, flying()); }

float DragonLimbs::wingAmplitude() const { return amplitudeOf(flying()); }

float DragonLimbs::phaseAt(double time, bool isFlying) const {
  const float rate = isFlying ? dragon_rig::kFlyingBeatsPerSecond : dragon_rig::kGroundBeatsPerSecond;
  return static_cast<float>(time) * rate + beatOffset;
}

void DragonLimbs::pose(double time) {
  // The clip is looked up once: flying() and dead() each search its name.
  const engine::Animation* a = animation();
  const bool isFlying = flyingClip(a), isDead = deadClip(a);
  const dragon_rig::WingAngles w = dragon_rig::wingAngles(amplitudeOf(isFlying), phaseAt(time, isFlying), isDead);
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
  // Legs: tucked in flight, hanging limp in death, straight down otherwise (no walk clip
  // is played). Their pose changes only with that state: posed again when it changed.
  const float swing = isDead ? -20.0f : (isFlying ? dragon_rig::kFlyingLegSwingDeg : 0.0f);
  for (size_t i = 0; i < legs.size(); ++i) {
    // The same object as last posed, alive or not, needs nothing (its liveness is not
    // even looked up: that read is a cache miss a leg, every frame, for every dragon).
    if (swing == legSwing_ && legs[i].raw() == posedLegs_[i]) continue;
    auto* leg = legs[i].get();
    if (!leg) continue;
    leg->transform().localPosition = at(dragon_rig::kHips[i]);
    leg->transform().localRotation = engine::Quat::angleAxis(-swing, Vec3::right());
    posedLegs_[i] = leg;
  }
  legSwing_ = swing;
}

void DragonLimbs::lateUpdate() { pose(engine().time().time); }

DragonLimbs* addDragonLimbs(engine::Engine& e, engine::GameObject* dragon, const engine::AudioClipRef& hitSound) {
  std::array<engine::GameObject*, 2> inner{}, outer{};
  const char* sides[2] = {"Right", "Left"};
  for (size_t i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    inner[i] = zone(e, std::string("WingInner") + sides[i], dragon, dragon, innerWingBoxes(), hitSound, side);
    outer[i] = zone(e, std::string("WingOuter") + sides[i], inner[i], dragon, outerWingBoxes(), hitSound, side);
  }
  std::array<engine::GameObject*, 4> legs{};
  const char* legNames[4] = {"LegFrontRight", "LegFrontLeft", "LegBackRight", "LegBackLeft"};
  for (size_t i = 0; i < 4; ++i) legs[i] = zone(e, legNames[i], dragon, dragon, {{kLegCentre, kLegSize}}, hitSound);
  zone(e, "Tail", dragon, dragon, {{{}, kTailSize}}, hitSound)->transform().localPosition = kTailPosition;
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
