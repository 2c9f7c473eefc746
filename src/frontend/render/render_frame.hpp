// RenderFrame: the plain description of one frame that Renderer::draw() turns into
// pixels. It holds no GPU state and no engine types; the integrator fills it from the
// scene every frame (cheap: vectors of small structs, the heightfield by pointer).
//
// Units: world units (the scene's), degrees for angles, seconds for time.
// Axes: left-handed, X right, Y up, Z forward (see math.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/render/math.hpp"

namespace frontend {

struct Rgb {
  float r = 1, g = 1, b = 1;
};

// A regular grid of heights. Vertex (c, r) sits at origin + (c * cellSize, height, r * cellSize).
struct Heightfield {
  int columns = 0;             // vertices along X (>= 2)
  int rows = 0;                // vertices along Z (>= 2)
  float cellSize = 8.0f;       // units between neighbouring vertices
  Vec3 origin;                 // world position of vertex (0, 0); heights add to origin.y
  std::vector<float> heights;  // columns * rows, row-major (index = r * columns + c)
  float heightAt(int c, int r) const { return heights[static_cast<size_t>(r) * columns + c]; }
};

// The look of one land: terrain colours, sky, fog and sun. landLook(0..2) gives presets.
struct LandLook {
  Rgb low{0.33f, 0.55f, 0.22f};         // terrain colour at the lowest heights
  Rgb high{0.25f, 0.40f, 0.18f};        // terrain colour at the highest heights
  Rgb slope{0.45f, 0.38f, 0.28f};       // colour of steep faces (rock, earth)
  Rgb peak{0.25f, 0.40f, 0.18f};        // colour above peakLevel (snow caps); = high to disable
  float peakLevel = 2.0f;               // fraction of the height range where peak starts (>1: none)
  float slopeStart = 0.35f;             // 1 - normal.y where the slope colour begins (0 flat .. 1 wall)
  Rgb zenith{0.22f, 0.45f, 0.85f};      // sky straight up
  Rgb horizon{0.70f, 0.82f, 0.95f};     // sky at the horizon; also the fog colour
  Vec3 sunDirection{0.4f, 0.6f, 0.5f};  // towards the sun (normalised by the renderer)
  Rgb sunColor{1.0f, 0.95f, 0.85f};
  Rgb ambient{0.42f, 0.46f, 0.55f};
  float fogStart = 250.0f;  // units from the camera where fog begins
  float fogEnd = 900.0f;    // units where the fog hides everything
};

// Presets: 0 green hills, 1 snowy rock, 2 desert. Out-of-range values clamp.
LandLook landLook(int land);

struct TerrainDesc {
  std::shared_ptr<const Heightfield> heightfield;  // null: no terrain drawn
  // The GPU mesh is rebuilt only when (id, version) changes: bump version after editing.
  uint64_t id = 0;
  uint64_t version = 0;
};

struct CameraDesc {
  Vec3 position{0, 10, 0};
  float yaw = 0;    // degrees; negative to the left, positive to the right
  float pitch = 0;  // degrees; positive upward
  float fovY = 60;  // vertical field of view in degrees (narrower when zoomed)
  float nearZ = 0.3f;
  float farZ = 2000.0f;
};

enum class MeshKind : uint8_t {
  Dragon,  // animated by DragonPose; about 14 units long, origin between the feet
  Box,     // unit cube centred on the origin
  Fire,    // flickering flame billboards over a few logs; about 2 units tall at scale 1
  Gun,     // the rifle, about 1.2 units long along +Z
  Spear,   // a spear about 2 units long along +Z, tip forward
  Tree,    // a conifer about 10 units tall, origin at the trunk foot
  Rock,    // a boulder about 3 units across, origin at its base
  Count
};

// Dragon animation inputs; ignored by other kinds.
struct DragonPose {
  float wingPhase = 0;         // wing-beat cycles (fractional part used; 1 cycle = one beat)
  float wingAmplitude = 1;     // 1 full flight beat; 0 wings folded (walking)
  bool flying = true;          // legs tucked back; false: legs swing with walkPhase
  float walkPhase = 0;         // leg-swing cycles while walking
  bool breathingFire = false;  // stream flame particles from the mouth
  bool dead = false;           // wings go limp, colours darken
  float deathProgress = 1;     // 0..1 since death: rolls the body onto its side
};

struct MeshInstance {
  MeshKind kind = MeshKind::Box;
  Vec3 position;
  Quat rotation;  // quatFromYawPitchRoll() builds one from angles
  Vec3 scale{1, 1, 1};
  Rgb tint{1, 1, 1};  // multiplies the mesh's own colours
  DragonPose dragon;
  float seed = 0;  // varies flicker (Fire) or shape details per instance
};

// One explicit particle (for the scene's own particle systems); additive, camera-facing.
struct Particle {
  Vec3 position;
  float size = 1;  // world units across
  Rgb color{1, 0.6f, 0.2f};
  float alpha = 1;  // 0..1
};

struct GunView {
  bool visible = true;
  bool spearLoaded = false;  // a spear lies on the barrel
  float recoil = 0;          // 0..1 kick back and up
  Vec2 sway;                 // small view-space offset (units of about 0.1)
};

struct OverlayDesc {
  bool crosshair = false;
  bool scope = false;  // black mask with a circular hole and a reticle
  bool blood = false;
  float bloodAlpha = 0.6f;  // 0..1
};

struct RenderFrame {
  float time = 0;  // seconds; drives flicker and flame streams
  LandLook look;
  TerrainDesc terrain;
  CameraDesc camera;
  std::vector<MeshInstance> instances;
  std::vector<Particle> particles;
  GunView gun;
  OverlayDesc overlay;
};

}  // namespace frontend
