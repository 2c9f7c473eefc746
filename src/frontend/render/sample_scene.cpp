/*
 * Builds a procedural demo world and the frames that show it, with no game behind them. Layered
 * noise gives the ground height for one of three lands, and that height is sampled into a grid.
 * makeSampleScene scatters trees and rocks over the grid and picks a viewpoint. sampleFrame then
 * copies those decorations, adds dragons and fires posed for time t, and aims the camera. Random
 * numbers come from fixed seeds, so the same land, time and zoom give the same frame, and
 * sampleFrame needs a scene whose heightfield is set.
 */
#include "frontend/render/sample_scene.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/render/terrain_mesh.hpp"

namespace frontend {
namespace {

float hash2(int x, int z, uint32_t seed) {
  // The casts to unsigned make negative cells and overflow wrap in a defined way.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u ^ seed * 83492791u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffff) / 16777215.0f;
}

// Smooth value noise in [0, 1].
float valueNoise(float x, float z, uint32_t seed) {
  // floor, not a plain cast, keeps cells right below zero: -0.5 falls in cell -1 with tx 0.5,
  // where truncation would give cell 0 and a negative tx.
  int xi = static_cast<int>(std::floor(x)), zi = static_cast<int>(std::floor(z));
  float tx = x - static_cast<float>(xi), tz = z - static_cast<float>(zi);
  // Smoothstep has zero slope at 0 and 1, so neighbouring cells, which share corner values, meet
  // without a crease.
  tx = tx * tx * (3 - 2 * tx);
  tz = tz * tz * (3 - 2 * tz);
  float a = hash2(xi, zi, seed), b = hash2(xi + 1, zi, seed);
  float c = hash2(xi, zi + 1, seed), d = hash2(xi + 1, zi + 1, seed);
  return (a + (b - a) * tx) * (1 - tz) + (c + (d - c) * tx) * tz;
}

// Sums octaves of halving strength, each with its own seed (seed + i). Dividing by the summed
// strengths keeps the result in [0, 1]; octaves must be at least 1, or that is 0 / 0.
float fbm(float x, float z, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * valueNoise(x, z, seed + static_cast<uint32_t>(i));
    norm += amp;
    x *= 2.03f;
    z *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

float landHeight(int land, float x, float z) {
  // Keep the vantage area (around z = -380) a little raised and smooth.
  float nearVantage = std::exp(-((x * x) + (z + 380) * (z + 380)) / (2 * 60.0f * 60.0f));
  float h;
  if (land <= 0) {
    h = 70.0f * fbm(x / 260.0f, z / 260.0f, 4, 11) - 20.0f;
  } else if (land == 1) {
    // Ridged peaks rising away from the valley floor.
    float r = 1.0f - std::abs(2.0f * fbm(x / 300.0f, z / 300.0f, 5, 23) - 1.0f);
    // A basin in the middle, peaks on the rim, and a notch where the vantage point sits.
    float away = std::clamp((std::sqrt(x * x + z * z) - 180.0f) / 280.0f, 0.0f, 1.0f);
    // At the vantage point itself the exponential is 1, so away becomes 0 and no peak can rise
    // there.
    away *= 1.0f - std::exp(-((x * x) + (z + 380) * (z + 380)) / (2 * 140.0f * 140.0f));
    h = 25.0f * fbm(x / 120.0f, z / 120.0f, 3, 5) + 260.0f * r * r * away;
  } else {
    // Dunes (warped ridges) and a few flat-topped mesas.
    float warp = 40.0f * fbm(x / 200.0f, z / 200.0f, 2, 7);
    float dunes = 9.0f * (0.5f + 0.5f * std::sin((x + warp) / 38.0f + std::sin(z / 90.0f)));
    float m = fbm(x / 220.0f, z / 220.0f, 3, 31);
    // The steep ramp makes the cliffs and the clamp the flat tops: m = 0.58 adds nothing, and from
    // about 0.65 up the full 70 units are added.
    float mesa = std::clamp((m - 0.58f) * 14.0f, 0.0f, 1.0f) * 70.0f;
    h = dunes + mesa + 15.0f * fbm(x / 400.0f, z / 400.0f, 2, 3);
  }
  // Blends towards a height of 30, reached exactly at (0, -380) whatever the land.
  return h * (1 - nearVantage) + 30.0f * nearVantage;
}

struct Rng {
  uint32_t s;
  float next() {
    // The state wraps modulo 2^32. The low bits of such a generator repeat soonest, so next()
    // drops the lowest 8.
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777215.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// Rise over run from central differences across 8 units: 0.6 is about 31 degrees, 1.2 about 50.
float slopeAt(const Heightfield& f, float x, float z) {
  float dx = sampleHeight(f, x + 4, z) - sampleHeight(f, x - 4, z);
  float dz = sampleHeight(f, x, z + 4) - sampleHeight(f, x, z - 4);
  return std::sqrt(dx * dx + dz * dz) / 8.0f;
}

}  // namespace

std::shared_ptr<Heightfield> makeSampleHeightfield(int land) {
  auto f = std::make_shared<Heightfield>();
  // 126 samples make 125 cells of 8 units, so the grid spans -500 to 500 on both axes. Heights are
  // stored row by row, with z growing by row.
  f->columns = f->rows = 126;
  f->cellSize = 8.0f;
  f->origin = {-500, 0, -500};
  f->heights.resize(static_cast<size_t>(126) * 126);
  for (int r = 0; r < 126; ++r)
    for (int c = 0; c < 126; ++c)
      f->heights[static_cast<size_t>(r) * 126 + c] =
          landHeight(land, -500.0f + static_cast<float>(c) * 8.0f, -500.0f + static_cast<float>(r) * 8.0f);
  return f;
}

SampleScene makeSampleScene(int land) {
  SampleScene s;
  s.land = std::clamp(land, 0, 2);
  auto field = makeSampleHeightfield(s.land);
  s.heightfield = field;
  s.vantage = {0, sampleHeight(*field, 0, -380) + 12.0f, -380};
  Rng rng{static_cast<uint32_t>(1234 + s.land)};
  const int trees = s.land == 0 ? 140 : s.land == 1 ? 70 : 0;
  const int rocks = s.land == 0 ? 30 : s.land == 1 ? 70 : 90;
  for (int i = 0; i < trees + rocks; ++i) {
    bool tree = i < trees;
    // z starts at -330, which leaves the 50 units in front of the vantage point clear.
    float x = rng.range(-450, 450), z = rng.range(-330, 450);
    // A spot that is too steep is dropped, not retried, so the counts above are upper limits.
    // Adding or removing a draw in this loop moves everything placed after it.
    if (slopeAt(*field, x, z) > (tree ? 0.6f : 1.2f)) continue;
    MeshInstance m;
    m.kind = tree ? MeshKind::Tree : MeshKind::Rock;
    float k = tree ? rng.range(1.0f, 1.8f) : rng.range(1.0f, 3.5f);
    m.scale = {k, k * (tree ? rng.range(0.9f, 1.2f) : rng.range(0.6f, 1.0f)), k};
    // Sinks the base a little so that no gap shows on sloping ground; rocks sink in proportion to
    // their size.
    m.position = {x, sampleHeight(*field, x, z) - (tree ? 0.3f : 0.5f * k), z};
    m.rotation = quatFromYawPitchRoll(rng.range(0, 360), 0, 0);
    if (tree && s.land == 1) m.tint = {0.85f, 0.95f, 1.0f};
    if (!tree && s.land == 2) m.tint = {1.45f, 1.05f, 0.75f};  // sandstone
    if (!tree && s.land == 1) m.tint = {0.9f, 0.92f, 1.0f};
    m.seed = rng.next();
    s.decorations.push_back(m);
  }
  return s;
}

RenderFrame sampleFrame(const SampleScene& s, float t, bool zoom) {
  RenderFrame f;
  f.time = t;
  f.look = landLook(s.land);
  f.terrain = {s.heightfield, 1, static_cast<uint64_t>(s.land)};
  const Heightfield& field = *s.heightfield;
  f.instances = s.decorations;

  const Rgb tints[] = {{1, 1, 1}, {0.55f, 1.4f, 0.6f}, {0.5f, 0.8f, 1.6f}, {1.3f, 1.1f, 0.5f}};
  // Three dragons walking on the ground, one of them breathing fire.
  for (int i = 0; i < 3; ++i) {
    MeshInstance d;
    d.kind = MeshKind::Dragon;
    float a = t * 0.08f + static_cast<float>(i) * 2.1f;
    float x = -60.0f + static_cast<float>(i) * 60.0f + 25.0f * std::sin(a);
    float z = -250.0f + static_cast<float>(i) * 35.0f + 15.0f * std::cos(a);
    d.position = {x, sampleHeight(field, x, z), z};
    // The heading follows the derivative of the path above, with yaw 0 facing +z: at a = 0 the
    // dragon moves along +x and the heading is 90.
    float heading = std::atan2(25.0f * std::cos(a), -15.0f * std::sin(a)) * 180.0f / kPi;
    d.rotation = quatFromYawPitchRoll(heading, 0, 0);
    d.scale = {1.4f, 1.4f, 1.4f};
    d.tint = tints[i % 4];
    d.dragon.flying = false;
    d.dragon.wingAmplitude = 0.15f;
    d.dragon.wingPhase = t * 0.6f;
    d.dragon.walkPhase = t * 1.2f + static_cast<float>(i) * 0.3f;
    d.dragon.breathingFire = i == 1;
    d.seed = static_cast<float>(i) * 0.37f;
    f.instances.push_back(d);
  }
  // Five flying dragons on circles over the land; number 4 breathes fire.
  for (int i = 0; i < 5; ++i) {
    MeshInstance d;
    d.kind = MeshKind::Dragon;
    float radius = 70.0f + 25.0f * static_cast<float>(i);
    float speed = 0.25f - 0.02f * static_cast<float>(i);
    float a = t * speed + static_cast<float>(i) * 1.3f;
    Vec3 c{-120.0f + 70.0f * static_cast<float>(i), 0, -80.0f + 40.0f * static_cast<float>(i % 3)};
    float x = c.x + radius * std::cos(a), z = c.z + radius * std::sin(a);
    float y = std::max(sampleHeight(field, x, z), 0.0f) + 45.0f + 12.0f * static_cast<float>(i % 3);
    if (i == 4) {  // the one the zoomed view follows: hovering in front of the vantage
      x = 30.0f + 10.0f * std::sin(t * 0.3f);
      z = -250.0f;
      y = s.vantage.y + 8.0f + 2.0f * std::sin(t * 1.5f);
    }
    d.position = {x, y, z};
    // The hovering one shows its side to the vantage point, breathing fire to the left.
    float heading = i == 4 ? -100.0f : -a * 180.0f / kPi;
    d.rotation = quatFromYawPitchRoll(heading, i == 4 ? -6.0f : 0.0f, i == 4 ? 0.0f : -18.0f);
    d.scale = {1.6f, 1.6f, 1.6f};
    d.tint = tints[(i + 1) % 4];
    d.dragon.wingPhase = t * (1.1f + 0.1f * static_cast<float>(i)) + static_cast<float>(i) * 0.21f;
    d.dragon.breathingFire = i == 4;
    d.seed = 1.0f + static_cast<float>(i) * 0.23f;
    f.instances.push_back(d);
  }
  // A dozen fires scattered in front of the vantage point.
  Rng rng{99u + static_cast<uint32_t>(s.land)};
  for (int i = 0; i < 12; ++i) {
    MeshInstance fire;
    fire.kind = MeshKind::Fire;
    float x = rng.range(-160, 160), z = rng.range(-330, -120);
    fire.position = {x, sampleHeight(field, x, z), z};
    fire.scale = {3, 3, 3};
    fire.seed = rng.next();
    f.instances.push_back(fire);
  }

  CameraDesc& cam = f.camera;
  cam.position = s.vantage;
  if (zoom) {
    // Counts back over the 12 fires to the last flying dragon. Changing the number of fires, or
    // adding instances after the dragons, means changing the 13.
    const MeshInstance& target = f.instances[f.instances.size() - 13];  // flying dragon 4
    // Head in the middle of the lens: the body to one side, the flame to the other.
    Vec3 mouth = transformPoint(composeTrs(target.position, target.rotation, target.scale), {0, 4.9f, 7.0f});
    Vec3 d = mouth - cam.position;
    cam.yaw = std::atan2(d.x, d.z) * 180.0f / kPi;
    cam.pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 180.0f / kPi;
    cam.fovY = 14.0f;
    f.gun.visible = false;
    f.overlay.scope = true;
  } else {
    // A slow sweep from left to right and back, looking a little down.
    cam.yaw = -30.0f * std::cos(t * 0.25f);
    cam.pitch = -5.0f + 3.0f * std::sin(t * 0.4f);
    cam.fovY = 60.0f;
    f.gun.visible = true;
    f.gun.spearLoaded = true;
    f.gun.sway = {0.05f * std::sin(t * 1.3f), 0.05f * std::sin(t * 2.1f)};
    f.overlay.crosshair = true;
  }
  return f;
}

}  // namespace frontend
