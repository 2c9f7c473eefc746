/*
 * Turns the dragons' breath, the fires and the loose particles of a render frame into one flat
 * list of billboards. The flames keep no state between frames: each position, size, colour and
 * alpha is worked out afresh from the frame time, the instance's seed and the particle's index
 * through a hash. The same frame therefore gives the same list, and time may jump without
 * upsetting anything.
 */
#include "frontend/render/flames.hpp"

#include <cmath>

#include "frontend/render/models.hpp"

namespace frontend {
namespace {

// Integer hash scaled to 0..1, both ends included; equal inputs give equal results, which keeps a
// particle's random values steady from frame to frame.
float hash01(uint32_t n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  n ^= n >> 15;
  return static_cast<float>(n & 0xffffff) / 16777215.0f;
}

// Takes age in 0..1. Both ramps give {1, 0.6, 0.1} at 0.3, so changing one end there without the
// other makes a visible colour jump.
Rgb flameColor(float age) {
  // White-yellow at the mouth, orange, then a dark red as the flame dies.
  if (age < 0.3f) {
    float t = age / 0.3f;
    return {1.0f, 0.95f - 0.35f * t, 0.55f - 0.45f * t};
  }
  float t = (age - 0.3f) / 0.7f;
  return {1.0f - 0.45f * t, 0.6f - 0.5f * t, 0.1f - 0.08f * t};
}

float maxScale(Vec3 s) { return std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z))); }

}  // namespace

void appendBreath(const MeshInstance& dragon, float time, std::vector<Billboard>& out) {
  Mat4 body = dragonBodyMatrix(dragon);
  Vec3 mouth = transformPoint(body, kDragonMouth);
  Vec3 tip = transformPoint(body, kDragonMouth + kDragonBreath);
  // Because the scale is already in here, only the jitter, rise and size below multiply by it.
  Vec3 dir = tip - mouth;  // carries the instance scale
  float scale = maxScale(dragon.scale);
  constexpr float life = 0.75f, reach = 13.0f;  // seconds, model units
  for (int i = 0; i < kBreathParticles; ++i) {
    // Each particle loops: its age is the phase of a clock offset by its index.
    float cycle = time / life + static_cast<float>(i) / kBreathParticles;
    float age = cycle - std::floor(cycle);
    // The whole part of the cycle changes only when the particle restarts, so its jitter holds for
    // one life and differs in the next. The casts to unsigned need time and seed to be
    // non-negative.
    auto gen = static_cast<uint32_t>(std::floor(cycle)) * 977u + static_cast<uint32_t>(i) * 131u +
               static_cast<uint32_t>(dragon.seed * 1000.0f);
    Vec3 jitter{hash01(gen) - 0.5f, hash01(gen + 1) - 0.5f, hash01(gen + 2) - 0.5f};
    Vec3 p = mouth + dir * (reach * age) + jitter * (3.2f * age * scale) + Vec3{0, 1.5f * age * age * scale, 0};
    float size = (0.5f + 3.2f * age) * scale * (0.8f + 0.4f * hash01(gen + 3));
    // Fades in over the first 4% of life and reaches 0 at age 1, hiding the jump back to the
    // mouth; at age 0.5 it is 0.75.
    float alpha = (age < 0.04f ? age / 0.04f : 1.0f) * (1.0f - age * age);
    out.push_back({p, size, size, flameColor(age), alpha, false});
  }
}

void appendFire(const MeshInstance& fire, float time, std::vector<Billboard>& out) {
  Mat4 m = instanceMatrix(fire);
  float scale = maxScale(fire.scale);
  auto s = static_cast<uint32_t>(fire.seed * 7919.0f);
  for (int i = 0; i < kFireTongues; ++i) {
    // A phase per tongue keeps them from flickering together; the height factor stays within 0.5
    // to 1.
    float ph = hash01(s + static_cast<uint32_t>(i) * 17u) * 6.28f;
    // Two incommensurate sines make the flicker look irregular.
    float flick = 0.75f + 0.15f * std::sin(time * 9.0f + ph) + 0.1f * std::sin(time * 23.0f + ph * 2.0f);
    float a = static_cast<float>(i) / kFireTongues * 6.28f + ph * 0.3f;
    float r = i == 0 ? 0.0f : 0.35f;
    float h = (i == 0 ? 2.2f : 1.4f) * flick;
    Vec3 base{std::cos(a) * r, 0.1f, std::sin(a) * r};
    Vec3 c = transformPoint(m, base + Vec3{0, h * 0.45f, 0});
    Rgb col = i == 0 ? Rgb{1.0f, 0.75f, 0.3f} : Rgb{1.0f, 0.5f, 0.12f};
    out.push_back({c, (i == 0 ? 1.3f : 0.9f) * scale, h * scale, col, 0.9f, true});
  }
  // A soft glow over the fire and one rising puff of smoke-tinted flame.
  float rise = time * 0.8f + fire.seed;
  // The puff restarts every 1.25 seconds, when its alpha has fallen to 0; the seed puts fires out
  // of step.
  float age = rise - std::floor(rise);
  out.push_back({transformPoint(m, {0, 1.0f, 0}), 3.6f * scale, 3.0f * scale, {0.9f, 0.35f, 0.08f}, 0.25f, false});
  out.push_back({transformPoint(m, {0, 1.6f + 2.5f * age, 0}),
                 (0.6f + age) * scale,
                 (0.6f + age) * scale,
                 {0.9f, 0.4f, 0.1f},
                 0.5f * (1 - age),
                 false});
}

// Replaces whatever out held, so one vector can be reused across frames.
void collectBillboards(const RenderFrame& frame, std::vector<Billboard>& out) {
  out.clear();
  for (const MeshInstance& inst : frame.instances) {
    if (inst.kind == MeshKind::Dragon && inst.dragon.breathingFire && !inst.dragon.dead)
      appendBreath(inst, frame.time, out);
    else if (inst.kind == MeshKind::Fire)
      appendFire(inst, frame.time, out);
  }
  for (const Particle& p : frame.particles) out.push_back({p.position, p.size, p.size, p.color, p.alpha, false});
}

}  // namespace frontend
