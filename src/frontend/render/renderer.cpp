// The renderer: one frame of the game drawn with OpenGL (renderer.hpp has the contract).
//
// Index:
//   GPU data               instance and flame vertex layouts, GpuMesh, lit uniforms
//   Renderer::Impl         its GL objects; init and release
//   terrain                building the land's tiles when the land changes, drawing
//                          them with per-tile levels and frustum culling
//   parts                  the scene's models, instanced by mesh
//   sky, flames, gun       the dome, the fires' billboards, the gun in front of the world's depth
//   overlay                the 2-D layer's triangles in one blended draw
//   Renderer               create, draw (the passes in order), clearOnly, readPixels
#include "frontend/render/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "frontend/render/flames.hpp"
#include "frontend/render/frustum.hpp"
#include "frontend/render/gl.hpp"
#include "frontend/render/gl_program.hpp"
#include "frontend/render/models.hpp"
#include "frontend/render/overlay_geometry.hpp"
#include "frontend/render/shaders.hpp"
#include "frontend/render/sky_dome.hpp"
#include "frontend/render/terrain_horizon.hpp"
#include "frontend/render/terrain_mesh.hpp"

namespace frontend {
namespace {

// One entry of an instance buffer: the matrix in its stored column order, then the tint.
struct InstanceData {
  float model[16];
  float tint[3];
};
// The attribute stride and offsets rely on 19 floats without padding, 76 bytes per instance.
static_assert(sizeof(InstanceData) == 19 * sizeof(float));

// A billboard corner as sent to the GPU. The shape is 1 for an upright flame tongue and 0 for a
// round puff.
struct FlameVertex {
  float x, y, z, u, v, r, g, b, a, shape;
};

// Per-instance attributes (model matrix and tint) at locations 3..7, divisor 1.
void bindInstanceAttributes(GLuint buffer) {
  // The caller must have bound the vertex array. glVertexAttribPointer records the buffer bound at
  // that moment, so this bind has to come first.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // A 4 x 4 matrix attribute fills four locations, one per column, here at byte offsets 0, 16, 32
  // and 48.
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(3 + i);
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<const void*>(size_t{i} * 4 * sizeof(float)));
    glVertexAttribDivisor(3 + i, 1);
  }
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                        reinterpret_cast<const void*>(offsetof(InstanceData, tint)));
  glVertexAttribDivisor(7, 1);
}

// A mesh on the GPU with its own instance buffer.
struct GpuMesh {
  // A zero vao means that nothing has been created. There is no destructor, so the owner must call
  // release() while the GL context is current.
  GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
  GLsizei indexCount = 0;
  size_t triangles = 0;
  Vec3 center;  // bounding sphere in mesh space
  float radius = 0;

  // Can be called again with new data: the GL names are kept and their storage is replaced, which
  // is how the terrain is rebuilt.
  void upload(const MeshData& m) {
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ibo);
      glGenBuffers(1, &instances);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    // The index buffer binding is stored in the vertex array, so this must happen while vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    bindInstanceAttributes(instances);
    // Unbinding keeps later index buffer binds from changing this mesh's vertex array.
    glBindVertexArray(0);
    indexCount = static_cast<GLsizei>(m.indices.size());
    triangles = m.triangleCount();
    const BoundingSphere sphere = boundingSphere(m);  // the culling both renderers share
    center = sphere.center;
    radius = sphere.radius;
  }
  // Only vao is reset, since it alone marks the mesh as created. A second call does nothing, and a
  // later upload() makes all four names afresh.
  void release() {
    if (!vao) return;
    glDeleteVertexArrays(1, &vao);
    GLuint b[3] = {vbo, ibo, instances};
    glDeleteBuffers(3, b);
    vao = 0;
  }
};

InstanceData toInstance(const Mat4& m, Rgb tint) {
  InstanceData d{};
  std::copy(m.m.begin(), m.m.end(), d.model);
  d.tint[0] = tint.r;
  d.tint[1] = tint.g;
  d.tint[2] = tint.b;
  return d;
}

// The length of each of the first three columns is the scale along that axis. Taking the largest
// keeps a culling sphere big enough under uneven scale: (1, 3, 2) gives 3.
float maxAxisScale(const Mat4& m) {
  float s = 0;
  for (int c = 0; c < 3; ++c) s = std::max(s, length({m.at(0, c), m.at(1, c), m.at(2, c)}));
  return s;
}

// Compares the terrain's own fields only, so a new sky, sun or fog doesn't rebuild the land. The
// comparison is exact, so a colour that fades over time rebuilds it at each change.
bool sameTerrainColours(const LandLook& a, const LandLook& b) {
  auto eq = [](Rgb x, Rgb y) { return x.r == y.r && x.g == y.g && x.b == y.b; };
  return eq(a.low, b.low) && eq(a.high, b.high) && eq(a.slope, b.slope) && eq(a.peak, b.peak) &&
         a.peakLevel == b.peakLevel && a.slopeStart == b.slopeStart;
}

// The first-person gun owns the front of the depth range.
constexpr double kGunDepth = 0.001;

// initPrograms fills this by position, so the order of the fields must match the order of its
// lookups.
struct LitUniforms {
  GLint viewProj, camPos, sunDir, sunColor, ambient, fog, fogColor, fogMax;
};

}  // namespace

// Owns the GL objects and the per-frame scratch lists. The draw methods rely on the state that
// draw() sets up and on its order of calls.
struct Renderer::Impl {
  RendererOptions options;
  GLuint lit = 0, sky = 0, flame = 0, overlay = 0;
  LitUniforms litU{};
  GLint skyFloorSin = -1, skyRingInside = -1;
  std::vector<float> ringInside;  // per ring of dome quads: the least |p| of their triangles
  GLint skyRotProj = -1, skyZenith = -1, skyHorizon = -1, skySun = -1, skySunColor = -1, skySunDisc = -1;
  GLsizei skyVertices = 0;
  GLuint sunVao = 0, sunVbo = 0;
  GLint flameViewProj = -1, flameCamPos = -1, flameFog = -1, overlayScreen = -1;
  // Indexed by the value of Part.
  std::array<GpuMesh, kPartCount> parts;
  GpuMesh terrain;
  std::vector<TerrainTile> tiles;
  int tilesX = 0, tilesZ = 0;
  // Runs parallel to tiles: the level drawn this frame, or -1 for a tile that is skipped.
  std::vector<int> tileLods;
  std::vector<float> tileDistance;
  std::vector<std::pair<float, size_t>> tileOrder;
  bool terrainValid = false;
  uint64_t terrainId = 0, terrainVersion = 0;
  // Kept only to compare addresses. The heightfield is read through the frame's own pointer.
  const Heightfield* terrainField = nullptr;
  LandLook terrainLook;
  GLuint skyVao = 0, skyVbo = 0, flameVao = 0, flameVbo = 0, overlayVao = 0, overlayVbo = 0;
  RenderStats stats;

  // Scratch, reused every frame to avoid allocations.
  std::vector<PartInstance> expanded;
  // One list per Part, so that each mesh is drawn with a single instanced call.
  std::array<std::vector<InstanceData>, kPartCount> perPart;
  std::vector<Billboard> billboards;
  std::vector<FlameVertex> flameVerts;
  std::vector<OverlayVertex> overlayVerts;
  std::vector<GLsizei> tileCounts;
  std::vector<const void*> tileOffsets;
  // Rebuilt in each full draw, or reset when there is no terrain to cut the sky with. drawSky
  // checks valid() before it asks for a floor.
  TerrainHorizon horizon;
  std::vector<GLint> skyFirsts;
  std::vector<GLsizei> skyCounts;

  // The shaders: built once, by create() or, deferred, by prepare() or the first draw().
  enum class Programs { NotYet, Built, Failed } programs = Programs::NotYet;
  // Kept so that later calls to initPrograms can report the same failure again.
  std::string programError;

  bool init(std::string* error);
  bool initPrograms(std::string* error);
  void release();
  void ensureTerrain(const RenderFrame& f);
  void setLitUniforms(const Mat4& viewProj, const RenderFrame& f, bool fog);
  void drawParts(const Frustum& frustum, const RenderFrame& f);
  void drawTerrain(const Frustum& frustum, const RenderFrame& f);
  void drawSky(const RenderFrame& f, const Mat4& proj);
  void drawFlames(const Mat4& viewProj, const RenderFrame& f);
  void drawGun(const RenderFrame& f, float aspect);
  void drawOverlay(const RenderFrame& f, int w, int h);
};

// Builds the shaders once and remembers the outcome. After a failure nothing is retried: later
// calls return false with the stored message.
bool Renderer::Impl::initPrograms(std::string* error) {
  if (programs != Programs::NotYet) {
    if (programs == Programs::Failed && error) *error = programError;
    return programs == Programs::Built;
  }
  lit = buildProgram(shaders::kLitVertex, shaders::kLitFragment, &programError);
  // Each program is built only if the one before it succeeded. A nonzero overlay therefore means
  // that all four exist, and programError holds the first failure.
  sky = lit ? buildProgram(shaders::kSkyVertex, shaders::kSkyFragment, &programError) : 0;
  flame = sky ? buildProgram(shaders::kFlameVertex, shaders::kFlameFragment, &programError) : 0;
  overlay = flame ? buildProgram(shaders::kOverlayVertex, shaders::kOverlayFragment, &programError) : 0;
  if (!overlay) {
    programs = Programs::Failed;
    if (error) *error = programError;
    return false;
  }
  programs = Programs::Built;
  // The order of these lookups must follow the fields of LitUniforms.
  litU = {glGetUniformLocation(lit, "uViewProj"), glGetUniformLocation(lit, "uCamPos"),
          glGetUniformLocation(lit, "uSunDir"),   glGetUniformLocation(lit, "uSunColor"),
          glGetUniformLocation(lit, "uAmbient"),  glGetUniformLocation(lit, "uFog"),
          glGetUniformLocation(lit, "uFogColor"), glGetUniformLocation(lit, "uFogMax")};
  skyRotProj = glGetUniformLocation(sky, "uRotProj");
  skySunDisc = glGetUniformLocation(sky, "uSunDisc");
  skyFloorSin = glGetUniformLocation(sky, "uFloorSin");
  skyRingInside = glGetUniformLocation(sky, "uRingInside");
  skyZenith = glGetUniformLocation(sky, "uZenith");
  skyHorizon = glGetUniformLocation(sky, "uHorizon");
  skySun = glGetUniformLocation(sky, "uSunDir");
  skySunColor = glGetUniformLocation(sky, "uSunColor");
  flameViewProj = glGetUniformLocation(flame, "uViewProj");
  flameCamPos = glGetUniformLocation(flame, "uCamPos");
  flameFog = glGetUniformLocation(flame, "uFog");
  overlayScreen = glGetUniformLocation(overlay, "uScreen");
  return true;
}

// With deferPrograms set, shader errors don't show here. They appear in prepare(), or make the
// first draw() fall back to clearing.
bool Renderer::Impl::init(std::string* error) {
  if (!options.deferPrograms && !initPrograms(error)) return false;
  for (size_t i = 0; i < kPartCount; ++i) parts[i].upload(buildPartMesh(static_cast<Part>(i)));

  std::vector<Vec3> dome = buildSkyDome();
  skyVertices = static_cast<GLsizei>(dome.size());
  static_assert(kSkyDomeSegments == 32, "the sky shader's floor array has one entry per segment");
  // One entry per band between two neighbouring rings, hence one fewer than the rings. Starting at
  // 1.0 lets the minimum below bring it down.
  ringInside.assign(skyDomeRingsDeg().size() - 1, 1.0f);
  for (size_t t = 0; t + 2 < dome.size(); t += 3) {
    // The plane through a triangle is the nearest any of its points comes to the centre.
    Vec3 n = normalize(cross(dome[t + 1] - dome[t], dome[t + 2] - dome[t]));
    // Six vertices make a quad and kSkyDomeSegments quads make a band: with 32 segments, t = 189
    // falls in band 0 and t = 192 starts band 1. This needs the dome's vertices ordered band by
    // band.
    float& inside = ringInside[t / 6 / kSkyDomeSegments];
    inside = std::min(inside, std::abs(dot(n, dome[t])));
  }
  glGenVertexArrays(1, &skyVao);
  glGenBuffers(1, &skyVbo);
  glBindVertexArray(skyVao);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dome.size() * sizeof(Vec3)), dome.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glGenVertexArrays(1, &sunVao);
  glGenBuffers(1, &sunVbo);
  // The sun's buffer has no storage yet. The vertex array records only the buffer's name and
  // layout, and drawSky fills it each frame.
  glBindVertexArray(sunVao);
  glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);

  glGenVertexArrays(1, &flameVao);
  glGenBuffers(1, &flameVbo);
  glBindVertexArray(flameVao);
  glBindBuffer(GL_ARRAY_BUFFER, flameVbo);
  const GLsizei fs = sizeof(FlameVertex);
  glEnableVertexAttribArray(0);
  // The locations are 0 for position, 1 for quad coordinates, 2 for colour with alpha and 3 for
  // shape. They must match the flame shader's inputs.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<const void*>(offsetof(FlameVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<const void*>(offsetof(FlameVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<const void*>(offsetof(FlameVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, fs, reinterpret_cast<const void*>(offsetof(FlameVertex, shape)));

  glGenVertexArrays(1, &overlayVao);
  glGenBuffers(1, &overlayVbo);
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
  const GLsizei os = sizeof(OverlayVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<const void*>(offsetof(OverlayVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, os, reinterpret_cast<const void*>(offsetof(OverlayVertex, r)));
  glBindVertexArray(0);
  return true;
}

// Needs the GL context current. GL ignores zero names in these deletes, so this also works after
// an init() that stopped early.
void Renderer::Impl::release() {
  for (GpuMesh& p : parts) p.release();
  terrain.release();
  GLuint vaos[4] = {skyVao, sunVao, flameVao, overlayVao}, vbos[4] = {skyVbo, sunVbo, flameVbo, overlayVbo};
  glDeleteVertexArrays(4, vaos);
  glDeleteBuffers(4, vbos);
  for (GLuint p : {lit, sky, flame, overlay})
    if (p) glDeleteProgram(p);
}

// Rebuilds the land only when its id, version, heightfield pointer or colours differ from the last
// build. Without a heightfield the land is marked invalid, so it is built anew when one returns.
void Renderer::Impl::ensureTerrain(const RenderFrame& f) {
  const Heightfield* field = f.terrain.heightfield.get();
  if (!field) {
    terrainValid = false;
    return;
  }
  if (terrainValid && terrainId == f.terrain.id && terrainVersion == f.terrain.version && terrainField == field &&
      sameTerrainColours(terrainLook, f.look))
    return;
  TerrainMeshOptions o;
  o.maxCellsPerSide = options.terrainMaxCellsPerSide;
  TerrainMesh tm = buildTerrainMesh(*field, f.look, o);
  terrain.upload(tm.mesh);
  // One identity instance: the terrain shares the models' shader.
  glBindBuffer(GL_ARRAY_BUFFER, terrain.instances);
  // upload() creates the instance buffer but leaves it empty, so the identity matrix and white
  // tint are written here. Without them the shared shader would have no valid model matrix to
  // read.
  InstanceData id = toInstance(Mat4{}, {1, 1, 1});
  glBufferData(GL_ARRAY_BUFFER, sizeof(id), &id, GL_STATIC_DRAW);
  tiles = std::move(tm.tiles);
  tilesX = tm.tilesX;
  tilesZ = tm.tilesZ;
  // An empty mesh counts as no terrain, which makes drawTerrain return at once.
  terrainValid = !tm.mesh.indices.empty();
  terrainId = f.terrain.id;
  terrainVersion = f.terrain.version;
  terrainField = field;
  terrainLook = f.look;
  ++stats.terrainBuilds;
}

// glUniform calls act on the current program, so the lit program must be in use before this is
// called.
void Renderer::Impl::setLitUniforms(const Mat4& viewProj, const RenderFrame& f, bool fog) {
  const LandLook& l = f.look;
  Vec3 sun = normalize(l.sunDirection);
  glUniformMatrix4fv(litU.viewProj, 1, GL_FALSE, viewProj.m.data());
  glUniform3f(litU.camPos, f.camera.position.x, f.camera.position.y, f.camera.position.z);
  glUniform3f(litU.sunDir, sun.x, sun.y, sun.z);
  glUniform3f(litU.sunColor, l.sunColor.r, l.sunColor.g, l.sunColor.b);
  glUniform3f(litU.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
  // At least 1, so that a fog end at or before its start can't divide by zero or turn the fog
  // around. A range of 250 to 900 gives 650.
  float span = std::max(1.0f, l.fogEnd - l.fogStart);
  // Without fog, the start is moved out of reach and the scale set to 0, so the shader needs no
  // separate switch.
  glUniform2f(litU.fog, fog ? l.fogStart : 1e9f, fog ? 1.0f / span : 0.0f);
  glUniform3f(litU.fogColor, l.horizon.r, l.horizon.g, l.horizon.b);
  // Full fog is the default. drawParts changes it for dragons and puts it back.
  glUniform1f(litU.fogMax, 1.0f);
}

// First settles the level of each tile, then sorts and adds skirts, and finally draws everything
// in one call. The levels must be complete before the second loop, because skirts depend on the
// neighbours' levels.
void Renderer::Impl::drawTerrain(const Frustum& frustum, const RenderFrame& f) {
  if (!terrainValid) return;
  tileCounts.clear();
  tileOffsets.clear();
  const Vec3 cam = f.camera.position;
  // A narrower field of view magnifies: the same screen error sits further away.
  const float zoom = std::tan(degToRad(30.0f)) / std::tan(degToRad(std::max(1.0f, f.camera.fovY)) * 0.5f);
  const float d1 = options.terrainLod1Distance * zoom, d2 = options.terrainLod2Distance * zoom;
  tileLods.assign(tiles.size(), -1);  // -1: not drawn
  tileDistance.assign(tiles.size(), 0.0f);
  for (size_t k = 0; k < tiles.size(); ++k) {
    const TerrainTile& t = tiles[k];
    if (!frustum.boxVisible(t.min, t.max)) continue;
    // The point of the tile's box closest to the camera. For a camera inside the box the distance
    // is 0, which picks the finest level.
    Vec3 nearest{std::clamp(cam.x, t.min.x, t.max.x), std::clamp(cam.y, t.min.y, t.max.y),
                 std::clamp(cam.z, t.min.z, t.max.z)};
    float d = length(nearest - cam);
    // Tiles wholly beyond the fog's end would only draw fog colour over fog-coloured sky.
    if (d > f.look.fogEnd) continue;
    // Level 0 is the finest. A distance exactly at a limit takes the coarser level.
    tileLods[k] = d < d1 ? 0 : d < d2 ? 1 : 2;
    tileDistance[k] = d;
  }
  auto lodAt = [&](int x, int z) {
    // -2 marks the edge of the land and -1 a tile that isn't drawn. The two must stay distinct,
    // since only the second calls for a skirt.
    if (x < 0 || z < 0 || x >= tilesX || z >= tilesZ) return -2;  // outside: no skirt needed
    return tileLods[static_cast<size_t>(z) * tilesX + x];
  };
  auto add = [&](IndexRange r) {
    if (r.count == 0) return;
    tileCounts.push_back(static_cast<GLsizei>(r.count));
    // The range counts indices but GL wants a byte offset into the index buffer: index 100 becomes
    // 400.
    tileOffsets.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(r.first) * sizeof(uint32_t)));
    stats.triangles += r.count / 3;
  };
  // Nearest tiles first, so that hills behind hills fail the depth test early.
  tileOrder.clear();
  for (size_t k = 0; k < tiles.size(); ++k)
    if (tileLods[k] >= 0) tileOrder.push_back({tileDistance[k], k});
  // Pairs compare by distance first and then by tile index, so equal distances keep a steady order
  // between frames.
  std::sort(tileOrder.begin(), tileOrder.end());
  size_t drawn = 0;
  for (auto [dist, k] : tileOrder) {
    int l = tileLods[k];
    const TerrainTile& t = tiles[k];
    add(t.body[l]);
    ++drawn;
    // The order is -Z, +Z, -X, +X, and the loop below uses it to index t.skirt, so the mesh
    // builder must number its edges the same way.
    const int neighbours[4] = {lodAt(t.tileX, t.tileZ - 1), lodAt(t.tileX, t.tileZ + 1), lodAt(t.tileX - 1, t.tileZ),
                               lodAt(t.tileX + 1, t.tileZ)};
    // A skirt where the neighbour is drawn at another level (or culled: its edge may
    // still show through a gap at the frustum's border).
    for (int e = 0; e < 4; ++e)
      if (neighbours[e] != -2 && neighbours[e] != l) add(t.skirt[l][e]);
  }
  // When nothing is visible there is no draw call, and the tile count stays at the 0 set by
  // draw().
  if (tileCounts.empty()) return;
  glBindVertexArray(terrain.vao);
  glMultiDrawElements(GL_TRIANGLES, tileCounts.data(), GL_UNSIGNED_INT, tileOffsets.data(),
                      static_cast<GLsizei>(tileCounts.size()));
  stats.terrainTiles = drawn;
  ++stats.drawCalls;
}

// Expects the lit program in use with the world's uniforms set. Instances are expanded into parts,
// culled part by part, sorted into a list per mesh and drawn with one call per mesh.
void Renderer::Impl::drawParts(const Frustum& frustum, const RenderFrame& f) {
  expanded.clear();
  for (auto& v : perPart) v.clear();
  for (const MeshInstance& inst : f.instances) expandInstance(inst, expanded);
  const Vec3 cam = f.camera.position;
  for (const PartInstance& p : expanded) {
    const GpuMesh& mesh = parts[static_cast<size_t>(p.part)];
    // The mesh's bounding sphere is moved into the world, so a dragon's wing can be kept while its
    // body is culled.
    Vec3 c = transformPoint(p.model, mesh.center);
    float r = mesh.radius * maxAxisScale(p.model);
    // Subtracting the radius tests the sphere's nearest point, so a large part stays until all of
    // it lies beyond the fog's end.
    if (!frustum.sphereVisible(c, r) || length(c - cam) - r > f.look.fogEnd) continue;
    perPart[static_cast<size_t>(p.part)].push_back(toInstance(p.model, p.tint));
  }
  // The index is the value of Part. The haze test below needs the dragon's parts to stay first in
  // that enum, with DragonLeg as the last of them.
  for (size_t i = 0; i < kPartCount; ++i) {
    const auto& list = perPart[i];
    if (list.empty()) continue;
    GpuMesh& mesh = parts[i];
    // Dragons stand out of the haze: at range they keep part of their own colour.
    glUniform1f(litU.fogMax, i <= static_cast<size_t>(Part::DragonLeg) ? kDragonHazeMax : 1.0f);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    // Replacing the whole storage lets the driver hand out fresh memory while the GPU may still be
    // reading the last frame's instances.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(InstanceData)), list.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(mesh.vao);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
    stats.triangles += mesh.triangles * list.size();
    stats.partInstances += list.size();
    ++stats.drawCalls;
  }
  // The terrain is drawn next with the same program, so the last mesh's haze limit must not carry
  // over.
  glUniform1f(litU.fogMax, 1.0f);
}

// Draws the dome, minus what the terrain hides, and then the sun. Clearing the depth buffer
// beforehand and drawing solid things first lets the depth test reject covered sky.
void Renderer::Impl::drawSky(const RenderFrame& f, const Mat4& proj) {
  const CameraDesc& c = f.camera;
  // The view matrix is built at the origin, so the dome turns with the camera but never moves
  // relative to it.
  Mat4 rotProj = proj * viewMatrix({0, 0, 0}, c.yaw, c.pitch);
  Vec3 sun = normalize(f.look.sunDirection);
  glUseProgram(sky);
  glUniformMatrix4fv(skyRotProj, 1, GL_FALSE, rotProj.m.data());
  glUniform3f(skyZenith, f.look.zenith.r, f.look.zenith.g, f.look.zenith.b);
  glUniform3f(skyHorizon, f.look.horizon.r, f.look.horizon.g, f.look.horizon.b);
  glUniform3f(skySun, sun.x, sun.y, sun.z);
  glUniform3f(skySunColor, f.look.sunColor.r, f.look.sunColor.g, f.look.sunColor.b);
  glUniform1f(skySunDisc, 0.0f);
  // With GL_LESS, sky at the far depth of 1.0 would fail against the cleared value of 1.0.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao);
  // Only the quads that reach above the terrain's silhouette in their segment: the rest
  // would be rasterised just to fail the depth test.
  const std::vector<float>& rings = skyDomeRingsDeg();
  const int segments = kSkyDomeSegments;
  // Stays empty when the sky isn't to be cut, and the code below takes that to mean that every
  // quad is drawn.
  std::vector<float> floors;
  if (options.cutSkyUnderTerrain && horizon.valid())
    for (int k = 0; k < segments; ++k) {
      // With 32 segments each covers 11.25 degrees, so segment 2 asks for the floor between 22.5
      // and 33.75.
      const float width = 360.0f / static_cast<float>(segments);
      floors.push_back(horizon.skyFloorDeg(static_cast<float>(k) * width, static_cast<float>(k + 1) * width));
    }
  // Quads that reach above their floor are cut at it by the clip distance: the part under
  // it is never rasterised.
  float floorSin[kSkyDomeSegments];
  // A sine of -1 is straight down, so it stands for a segment without a floor.
  for (int s = 0; s < segments; ++s)
    floorSin[s] = floors.empty() || !options.clipSkyAtFloor
                      ? -1.0f
                      : std::sin(degToRad(std::clamp(floors[static_cast<size_t>(s)], -90.0f, 90.0f)));
  glUniform1fv(skyFloorSin, segments, floorSin);
  glUniform1fv(skyRingInside, static_cast<GLsizei>(ringInside.size()), ringInside.data());
  // Enabled for the dome only. It is switched off before the sun, which is drawn without the
  // floor's cut.
  glEnable(GL_CLIP_DISTANCE0);
  skyFirsts.clear();
  skyCounts.clear();
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      // Skips a quad whose upper ring is at or below its segment's floor. With a floor of 5
      // degrees, a quad from 0 to 4 is dropped and one from 4 to 12 is kept.
      if (!floors.empty() && rings[r + 1] <= floors[static_cast<size_t>(s)]) continue;
      // Finds the quad's first vertex in the dome's band-by-band order: band 1, segment 3 gives
      // (32 + 3) * 6 = 210.
      const GLint first = static_cast<GLint>((r * segments + static_cast<size_t>(s)) * 6);
      // Neighbouring quads become one range: a first of 0 with 6 vertices followed by a quad at 6
      // turns into a single run of 12.
      if (!skyFirsts.empty() && skyFirsts.back() + skyCounts.back() == first)
        skyCounts.back() += 6;  // joins the run before it
      else {
        skyFirsts.push_back(first);
        skyCounts.push_back(6);
      }
      ++stats.skyQuads;
    }
  if (!skyFirsts.empty()) {
    glMultiDrawArrays(GL_TRIANGLES, skyFirsts.data(), skyCounts.data(), static_cast<GLsizei>(skyFirsts.size()));
    ++stats.drawCalls;
  }
  glDisable(GL_CLIP_DISTANCE0);
  // Rebuilt each frame because the sun's direction comes with the frame. It is drawn after the
  // dome to lie over it, and the depth test still hides it behind hills.
  std::vector<Vec3> disc = buildSunDisc(sun, 1.6f);
  glUniform1f(skySunDisc, 1.0f);
  glBindVertexArray(sunVao);
  glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(disc.size() * sizeof(Vec3)), disc.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(disc.size()));
  // The flames rely on the usual depth function, so both depth settings are put back here.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  stats.triangles += stats.skyQuads * 2 + disc.size() / 3;
  ++stats.drawCalls;
}

// Turns each billboard into two triangles facing the camera and draws them in one blended call. It
// has to follow the solid geometry and the sky, which must already be there to blend with.
void Renderer::Impl::drawFlames(const Mat4& viewProj, const RenderFrame& f) {
  collectBillboards(f, billboards);
  if (billboards.empty()) return;
  CameraBasis cb = cameraBasis(f.camera.yaw, f.camera.pitch);
  // Flame tongues stay upright (cylindrical billboards); puffs face the camera fully.
  Vec3 flatRight = normalize({cb.right.x, 0, cb.right.z});
  flameVerts.clear();
  for (const Billboard& b : billboards) {
    // r and u are half the width and half the height, so adding and subtracting them from the
    // centre gives the four corners.
    Vec3 r = (b.flameShape ? flatRight : cb.right) * (b.width * 0.5f);
    Vec3 u = (b.flameShape ? Vec3{0, 1, 0} : cb.up) * (b.height * 0.5f);
    float s = b.flameShape ? 1.0f : 0.0f;
    auto v = [&](Vec3 p, float tu, float tv) {
      return FlameVertex{p.x, p.y, p.z, tu, tv, b.color.r, b.color.g, b.color.b, b.alpha, s};
    };
    FlameVertex q[4] = {v(b.center - r - u, 0, 0), v(b.center + r - u, 1, 0), v(b.center + r + u, 1, 1),
                        v(b.center - r + u, 0, 1)};
    flameVerts.insert(flameVerts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  }
  glUseProgram(flame);
  glUniformMatrix4fv(flameViewProj, 1, GL_FALSE, viewProj.m.data());
  glUniform3f(flameCamPos, f.camera.position.x, f.camera.position.y, f.camera.position.z);
  float span = std::max(1.0f, f.look.fogEnd - f.look.fogStart);
  glUniform2f(flameFog, f.look.fogStart, 1.0f / span);
  glBindVertexArray(flameVao);
  glBindBuffer(GL_ARRAY_BUFFER, flameVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flameVerts.size() * sizeof(FlameVertex)), flameVerts.data(),
               GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  // The source colour is added in full and alpha only dims what lies behind: alpha 0 purely adds
  // light, alpha 1 replaces the background. The shader's output must suit this.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Flames are tested against depth, so hills hide them, but they don't write it, so they can't
  // cut holes in one another.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flameVerts.size()));
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  stats.billboards = billboards.size();
  stats.triangles += billboards.size() * 2;
  ++stats.drawCalls;
}

// Places the gun relative to the camera but keeps its matrix in world space, so the lit shader
// lights it with the same sun as the land. It leaves its own uniforms behind, which draw()
// replaces for the world.
void Renderer::Impl::drawGun(const RenderFrame& f, float aspect) {
  if (!f.gun.visible) return;
  const CameraDesc& c = f.camera;
  CameraBasis b = cameraBasis(c.yaw, c.pitch);
  Mat4 camToWorld;
  // The columns are the camera's right, up and forward axes and its position, so a point given as
  // right, up and forward lands in the world.
  camToWorld.m = {b.right.x,   b.right.y,   b.right.z,   0, b.up.x,       b.up.y,       b.up.z,       0,
                  b.forward.x, b.forward.y, b.forward.z, 0, c.position.x, c.position.y, c.position.z, 1};
  // Full recoil lifts the gun by 0.02, pulls it back from 0.6 to 0.53 and raises its pitch from
  // 3.5 to 10.5 degrees. Clamping keeps larger inputs from going further.
  float kick = std::clamp(f.gun.recoil, 0.0f, 1.0f);
  // Lower right of the view, turned slightly inwards so the barrel points at the middle.
  Vec3 offset{0.25f + f.gun.sway.x * 0.1f, -0.23f + f.gun.sway.y * 0.1f + kick * 0.02f, 0.6f - kick * 0.07f};
  Quat q = quatFromYawPitchRoll(-7.0f, 3.5f + kick * 7.0f, 0.0f);
  Mat4 gun = camToWorld * composeTrs(offset, q, {0.8f, 0.8f, 0.8f});
  Rgb white{1, 1, 1};
  // The gun has its own field of view, so zooming the camera doesn't magnify it, and a near plane
  // of 0.02 keeps its close parts from being cut off.
  Mat4 proj = perspective(options.gunFovY, aspect, 0.02f, 10.0f);
  Mat4 viewProj = proj * viewMatrix(c.position, c.yaw, c.pitch);

  // Squeezes the gun into the first thousandth of the depth range. The world's range starts where
  // this ends, so no wall can poke through the gun.
  glDepthRange(0.0, kGunDepth);  // in front of the whole world, without clearing depth
  glUseProgram(lit);
  setLitUniforms(viewProj, f, false);
  auto drawOne = [&](Part part, const Mat4& m) {
    GpuMesh& mesh = parts[static_cast<size_t>(part)];
    InstanceData d = toInstance(m, white);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    // Overwrites the mesh's only instance buffer, so the draw has to follow at once. drawParts
    // later refills the same buffer for guns and spears lying in the world.
    glBufferData(GL_ARRAY_BUFFER, sizeof(d), &d, GL_STREAM_DRAW);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    stats.triangles += mesh.triangles;
    ++stats.drawCalls;
  };
  drawOne(Part::Gun, gun);
  // The spear is placed in the gun's space at half size, so it follows sway and recoil without
  // extra work.
  if (f.gun.spearLoaded) drawOne(Part::Spear, gun * composeTrs({0, -0.072f, 0.44f}, {}, {0.5f, 0.5f, 0.5f}));
  // The rest of the frame must stay behind the gun's slice, so the world's range is restored here.
  glDepthRange(kGunDepth, 1.0);
}

// Runs last and without a depth test, so the overlay lies over everything, the gun included. Depth
// testing stays off afterwards, and draw() turns it on again for the next frame.
void Renderer::Impl::drawOverlay(const RenderFrame& f, int w, int h) {
  buildOverlay(f.overlay, w, h, overlayVerts);
  if (overlayVerts.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Overlay colours aren't premultiplied, so here the source is weighted by its alpha, unlike in
  // the flames' blending.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(overlay);
  // The vertices are in pixels, so the shader needs the viewport's size to convert them.
  glUniform2f(overlayScreen, static_cast<float>(w), static_cast<float>(h));
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVerts.size() * sizeof(OverlayVertex)),
               overlayVerts.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlayVerts.size()));
  glDisable(GL_BLEND);
  stats.triangles += overlayVerts.size() / 3;
  ++stats.drawCalls;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Deletes GL objects, so the renderer must be destroyed while its context is current.
Renderer::~Renderer() { impl_->release(); }

// On failure the half-built renderer is destroyed on return, which releases whatever init() had
// already created, and the caller gets null.
std::unique_ptr<Renderer> Renderer::create(const RendererOptions& options, std::string* error) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->impl_->options = options;
  if (!r->impl_->init(error)) return nullptr;
  return r;
}

// Lets a caller that deferred the shaders build them at a moment of its choosing. Further calls
// just return the stored result.
bool Renderer::prepare(std::string* error) { return impl_->initPrograms(error); }

// Sets the GL state it needs at the start of each frame, so other code may change that state in
// between.
void Renderer::draw(const RenderFrame& f, int width, int height) {
  Impl& d = *impl_;
  // With deferred shaders and no earlier prepare(), the first frame pays for building them here.
  if (!d.initPrograms(nullptr)) {  // the shaders did not build: nothing to draw with
    clearOnly(f, width, height);
    return;
  }
  // The other figures describe one frame, but the number of terrain builds runs on over the
  // renderer's life.
  size_t builds = d.stats.terrainBuilds;
  d.stats = {};
  d.stats.terrainBuilds = builds;
  if (width <= 0 || height <= 0) return;
  // Must come before the horizon, which is built only if terrainValid is up to date.
  d.ensureTerrain(f);
  // Tiles are dropped beyond the fog's end; the horizon promises only within 90 % of it.
  if (d.options.cutSkyUnderTerrain && d.terrainValid && f.terrain.heightfield)
    d.horizon.build(*f.terrain.heightfield, f.camera.position, f.look.fogEnd * 0.9f);
  else
    d.horizon = TerrainHorizon();

  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const CameraDesc& c = f.camera;
  Mat4 proj = perspective(c.fovY, aspect, c.nearZ, c.farZ);
  Mat4 viewProj = proj * viewMatrix(c.position, c.yaw, c.pitch);
  // Taken from the world's matrix. The gun has a different projection and isn't culled.
  Frustum frustum(viewProj);

  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // glClear obeys the depth mask, so writing must be on before the clear below.
  glDepthMask(GL_TRUE);
  // The view matrix mirrors (left-handed world), so outward faces wind clockwise.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glClearDepth(1.0);
  glDepthRange(kGunDepth, 1.0);  // the world behind the gun's slice of depth
  // The fog colour under everything: where a cut sky and the terrain still leave a
  // pixel (a dip between the silhouette's samples, a crack between tiles) it shows the
  // colour both have at the horizon. The clear is a tile fill, no fragments shaded.
  glClearColor(f.look.horizon.r, f.look.horizon.g, f.look.horizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Opaque geometry front to back, so that what lies behind fails the depth test before
  // it is shaded: the gun (in front of everything, in its own slice of depth), the
  // models (near, they hide terrain), the terrain tiles nearest first, then the sky.
  d.drawGun(f, aspect);
  // drawGun may have left its own projection and disabled fog in the uniforms, so the world's
  // values are set before the models.
  glUseProgram(d.lit);
  d.setLitUniforms(viewProj, f, true);
  d.drawParts(frustum, f);
  d.drawTerrain(frustum, f);
  // The dome is seen from inside and the billboards have no fixed winding, so culling would drop
  // faces from here on.
  glDisable(GL_CULL_FACE);
  // Gets the projection alone, since drawSky adds a view without the camera's position.
  d.drawSky(f, proj);
  d.drawFlames(viewProj, f);
  d.drawOverlay(f, width, height);

  // Hands the context back with no vertex array or program bound and with the default depth range.
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthRange(0.0, 1.0);
}

// Fills the picture with the horizon colour and needs no shaders, which is why draw() can fall
// back on it.
void Renderer::clearOnly(const RenderFrame& f, int width, int height) {
  Impl& d = *impl_;
  d.stats = RenderStats{.terrainBuilds = d.stats.terrainBuilds};
  if (width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  // The scissor box and the depth mask both limit glClear, so they are set first to let it reach
  // the whole picture.
  glDepthMask(GL_TRUE);
  glClearColor(f.look.horizon.r, f.look.horizon.g, f.look.horizon.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Reads four bytes per pixel from the back buffer, so it must be called after drawing and before
// the buffers are swapped. A size of zero or less gives an empty image.
Image Renderer::readPixels(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  // The factors are widened before multiplying, so a large picture can't overflow int.
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, to match the tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL delivers the bottom row first, so the raw bytes go through a conversion meant for that
  // order.
  return imageFromBottomUp(raw.data(), width, height);
}

// Refers to the live figures, which the next draw() or clearOnly() overwrites. Copy them to
// compare frames.
const RenderStats& Renderer::stats() const { return impl_->stats; }

}  // namespace frontend
