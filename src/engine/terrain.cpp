/*
 * Builds a grid of terrain heights from seeded noise or from supplied values, then answers height
 * and normal queries by interpolating between grid corners. Generation layers several octaves of
 * lattice noise, damps them in the middle of the field and raises the ground towards the rim. Both
 * ways of making a terrain end in the same constructor, which centres the field on the world
 * origin and records its height range. Queries then only read that data, while a small
 * mutex-guarded cache lets callers with equal definitions share one terrain.
 */
#include "engine/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/log.hpp"

namespace engine {
namespace {

// A lattice value in [-1, 1] for an integer point; integer hashing keeps the
// terrain identical on every compiler and standard library.
float latticeValue(std::int32_t ix, std::int32_t iz, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates and overflowing products
  // still hash the same way everywhere.
  std::uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<std::uint32_t>(ix) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(iz) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // Only the top 24 bits are kept, since a float holds those exactly: 0 maps to -1 and 16777215 to
  // about 1.
  return static_cast<float>(h >> 8) * (2.0f / 16777215.0f) - 1.0f;
}

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }  // quintic: smooth slopes at lattice lines
float lerp(float a, float b, float t) { return a + (b - a) * t; }

float valueNoise(float x, float z, std::uint32_t seed) {
  const float fx = std::floor(x), fz = std::floor(z);
  // Flooring before the cast matters for negative input: -0.25 belongs to cell -1 with fraction
  // 0.75, where a plain cast would give cell 0.
  const auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
  const float tx = fade(x - fx), tz = fade(z - fz);
  const float a = lerp(latticeValue(ix, iz, seed), latticeValue(ix + 1, iz, seed), tx);
  const float b = lerp(latticeValue(ix, iz + 1, seed), latticeValue(ix + 1, iz + 1, seed), tx);
  return lerp(a, b, tz);
}

// Sum of octaves, normalised back into [-1, 1].
float fractalNoise(float x, float z, const TerrainDef& def) {
  // The lower bound on featureSize prevents a division by zero. With featureSize 320 the first
  // octave has a lattice line every 320 units, the second every 160.
  float sum = 0, norm = 0, amplitude = 1, frequency = 1.0f / std::max(def.featureSize, 1e-3f);
  for (int octave = 0; octave < std::max(def.octaves, 1); ++octave) {
    // Each octave gets its own seed, so the layers are not scaled copies of one pattern.
    sum += amplitude * valueNoise(x * frequency, z * frequency, def.seed + 7919u * octave);
    norm += amplitude;
    amplitude *= def.persistence;
    frequency *= 2;
  }
  // Dividing by the summed amplitudes restores the range: three octaves at persistence 0.4 add up
  // to 1 + 0.4 + 0.16 = 1.56.
  return sum / norm;
}

float smoothstep(float edge0, float edge1, float x) {
  // Equal or reversed edges become a hard step, which also avoids dividing by zero below.
  if (edge1 <= edge0) return x < edge0 ? 0.0f : 1.0f;
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

TerrainDef terrainDefForLand(int land) {
  if (land < 0 || land > 2) {
    log().warning("terrainDefForLand: land " + std::to_string(land) +
                  " does not exist; use 0 (grassland), 1 (desert) or 2 (snow). Clamped.");
    land = std::clamp(land, 0, 2);
  }
  // Grassland changes only the seed, so editing the defaults of TerrainDef reshapes it, along with
  // any field the other lands leave unset.
  TerrainDef def;
  switch (land) {
    case 0:  // grassland: rolling meadows, round hills at the rim
      def.seed = 0x6A55u;
      break;
    case 1:  // desert: long low dunes, a flatter floor, mesas at the rim
      def.seed = 0xD35Eu;
      def.heightScale = 35.0f;
      def.featureSize = 320.0f;
      def.octaves = 3;
      def.persistence = 0.4f;
      def.plainFlatness = 0.85f;
      def.rimRise = 35.0f;
      break;
    case 2:  // snow: rougher ground, steep peaks at the rim
      def.seed = 0x5A0Bu;
      def.heightScale = 70.0f;
      def.featureSize = 160.0f;
      def.octaves = 5;
      def.persistence = 0.55f;
      def.plainRadius = 0.65f;
      def.plainFlatness = 0.92f;
      def.rimRise = 60.0f;
      break;
  }
  return def;
}

// Columns and rows count cells, while heights holds one value per corner, row by row. It must not
// be empty, because the minimum and maximum are dereferenced; both factories ensure this.
Terrain::Terrain(int columns, int rows, float cellSize, std::vector<float> heights)
    : columns_(columns),
      rows_(rows),
      cellSize_(cellSize),
      originX_(-0.5f * columns * cellSize),
      originZ_(-0.5f * rows * cellSize),
      heights_(std::move(heights)) {
  // Heights never change after construction: the range is known once.
  const auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
  minHeight_ = *lo;
  maxHeight_ = *hi;
}

Terrain Terrain::generate(const TerrainDef& def) {
  // Unusable dimensions are replaced here instead of refused, unlike in fromHeights.
  const int columns = std::max(def.columns, 1), rows = std::max(def.rows, 1);
  const float cellSize = def.cellSize > 0 ? def.cellSize : 1.0f;
  std::vector<float> heights(static_cast<size_t>(columns + 1) * (rows + 1));
  const float halfW = 0.5f * columns * cellSize, halfD = 0.5f * rows * cellSize;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const float x = c * cellSize - halfW, z = r * cellSize - halfD;
      // A rounded square (4-norm) so the plain fills the field's middle but
      // the corners still rise into hills.
      const float u = x / halfW, v = z / halfD;
      // The middle of an edge gives radius 1 and a corner about 1.19, which smoothstep clamps to a
      // full rim.
      const float radius = std::pow(u * u * u * u + v * v * v * v, 0.25f);
      const float rim = smoothstep(def.plainRadius, 1.0f, radius);
      // With plainFlatness 0.85 the noise keeps 15% of its strength on the plain and regains all
      // of it at the rim.
      const float roughness = lerp(1.0f - std::clamp(def.plainFlatness, 0.0f, 1.0f), 1.0f, rim);
      // Noise is sampled in world units shifted away from the origin so
      // the lattice lines do not all cross at the plain's centre.
      const float noise = 0.5f * (fractalNoise(x + 10007.0f, z + 7001.0f, def) + 1.0f);
      // Squaring rim delays the rise: halfway through the blend only a quarter of rimRise is
      // added.
      heights[static_cast<size_t>(r) * (columns + 1) + c] =
          def.heightScale * noise * roughness + def.rimRise * rim * rim;
    }
  }
  return Terrain(columns, rows, cellSize, std::move(heights));
}

std::shared_ptr<const Terrain> Terrain::shared(const TerrainDef& def) {
  static std::mutex mutex;
  static std::vector<std::pair<TerrainDef, std::shared_ptr<const Terrain>>> made;
  // The lock is held during generation too, so simultaneous requests for one definition build it
  // once, while other callers wait.
  std::lock_guard lock(mutex);
  for (auto& [d, t] : made)
    if (d == def) return t;
  auto t = std::make_shared<const Terrain>(generate(def));
  made.emplace_back(def, t);
  // The oldest entry made goes first, however recently it was used. Holders of its pointer keep it
  // alive; a later request builds a new one.
  if (made.size() > 8) made.erase(made.begin());  // the three lands, and room for tests
  return t;
}

std::optional<Terrain> Terrain::fromHeights(int columns, int rows, float cellSize, std::vector<float> heights) {
  // Written as a negated comparison so that a NaN cell size is refused as well.
  if (columns < 1 || rows < 1 || !(cellSize > 0)) {
    log().error("Terrain::fromHeights: needs columns and rows of at least 1 and a positive cell size");
    return std::nullopt;
  }
  const size_t expected = static_cast<size_t>(columns + 1) * (rows + 1);
  if (heights.size() != expected) {
    log().error("Terrain::fromHeights: " + std::to_string(heights.size()) + " heights given, " +
                std::to_string(expected) + " needed ((columns + 1) x (rows + 1) corners)");
    return std::nullopt;
  }
  // A NaN would upset the ordering that the constructor's minimum and maximum search relies on.
  if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); })) {
    log().error("Terrain::fromHeights: every height must be a finite number");
    return std::nullopt;
  }
  return Terrain(columns, rows, cellSize, std::move(heights));
}

TerrainBounds Terrain::bounds() const {
  return {originX_, originZ_, originX_ + width(), originZ_ + depth(), minHeight_, maxHeight_};
}

// All four edges count as inside, and a NaN coordinate as outside.
bool Terrain::contains(float x, float z) const {
  return x >= originX_ && x <= originX_ + width() && z >= originZ_ && z <= originZ_ + depth();
}

float Terrain::cornerHeight(int column, int row) const {
  column = std::clamp(column, 0, columns_);
  row = std::clamp(row, 0, rows_);
  return heights_[static_cast<size_t>(row) * (columns_ + 1) + column];
}

// An index past the edge gets the edge's height, but x and z continue beyond the field.
NavPoint Terrain::cornerPosition(int column, int row) const {
  return {originX_ + column * cellSize_, cornerHeight(column, row), originZ_ + row * cellSize_};
}

namespace {
// Cell and fraction for a world coordinate, clamped into the field.
void locate(float world, float origin, float cellSize, int cells, int& cell, float& fraction) {
  const float g = std::clamp((world - origin) / cellSize, 0.0f, static_cast<float>(cells));
  // The far edge belongs to the last cell: with 4 cells, g = 4 gives cell 3 and fraction 1, so
  // cell + 1 remains a valid corner.
  cell = std::min(static_cast<int>(g), cells - 1);
  fraction = g - cell;
}
}  // namespace

// Interpolates along x on both sides of the cell, then along z. Points outside the field take the
// height of the nearest edge point.
float Terrain::heightAt(float x, float z) const {
  int c, r;
  float fx, fz;
  locate(x, originX_, cellSize_, columns_, c, fx);
  locate(z, originZ_, cellSize_, rows_, r, fz);
  const float a = lerp(cornerHeight(c, r), cornerHeight(c + 1, r), fx);
  const float b = lerp(cornerHeight(c, r + 1), cornerHeight(c + 1, r + 1), fx);
  return lerp(a, b, fz);
}

NavPoint Terrain::normalAt(float x, float z) const {
  int c, r;
  float fx, fz;
  locate(x, originX_, cellSize_, columns_, c, fx);
  locate(z, originZ_, cellSize_, rows_, r, fz);
  const float h00 = cornerHeight(c, r), h10 = cornerHeight(c + 1, r);
  const float h01 = cornerHeight(c, r + 1), h11 = cornerHeight(c + 1, r + 1);
  // The slope along x is blended by the position along z, and the other way round, matching the
  // surface heightAt describes.
  const float dx = lerp(h10 - h00, h11 - h01, fz) / cellSize_;
  const float dz = lerp(h01 - h00, h11 - h10, fx) / cellSize_;
  // A surface with slopes dx and dz has the normal (-dx, 1, -dz). Its length is at least 1, so
  // normalising cannot divide by zero.
  const NavPoint n{-dx, 1.0f, -dz};
  return n * (1.0f / length(n));
}

}  // namespace engine
