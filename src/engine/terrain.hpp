#pragma once
// Terrain: the heightfield the dragons walk on and the player looks over.
//
// Layout: `columns` × `rows` square cells of `cellSize` units, heights
// stored at the (columns + 1) × (rows + 1) cell corners, row-major (index =
// row * (columns + 1) + column). Columns run along +x, rows along +z. The
// field is CENTRED on the world origin: corner (0, 0) sits at
// (-width/2, -depth/2), so the plain's middle is (0, 0) and the hills with
// the vantage points stand at the edges.
//
//   Terrain::generate(def)       deterministic for a def (same seed, same heights)
//   Terrain::shared(def)         the same, generated once per def and process
//   Terrain::fromHeights(...)    from a hand-made array; nullopt (logged) on bad sizes
//   terrainDefForLand(i)         the three lands: 0 grassland, 1 desert, 2 snow
//   heightAt(x, z)               bilinear between corners, clamped at the edges; O(1)
//   normalAt(x, z)               unit up-facing normal of the bilinear surface
//   bounds()                     x/z extent and the lowest and highest height; O(1)
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav_point.hpp"

namespace engine {

// Parameters of a generated terrain. Heights come from value noise summed
// over octaves; the centre is flattened into a plain and the rim raised
// into hills.
struct TerrainDef {
  std::uint32_t seed = 1;
  int columns = 250;           // cells along x; 250 × 4 units = 1000 units
  int rows = 250;              // cells along z
  float cellSize = 4.0f;       // units per cell edge
  float heightScale = 50.0f;   // units: peak-to-peak height of the noise at full strength
  float featureSize = 200.0f;  // units: wavelength of the first (coarsest) octave
  int octaves = 4;             // each octave halves the wavelength
  float persistence = 0.5f;    // amplitude factor from one octave to the next
  float plainRadius = 0.7f;    // fraction of the half-size that is plain (0..1), measured from the centre
  float plainFlatness = 0.9f;  // 0: plain as rough as the hills; 1: plain perfectly flat
  float rimRise = 45.0f;       // units: extra height ramped up from the plain's border to the edge
  bool operator==(const TerrainDef&) const = default;
};

// The preset for land 0 (grassland), 1 (desert) or 2 (snow); any other
// index is logged and clamped into 0..2.
TerrainDef terrainDefForLand(int land);

struct TerrainBounds {
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;  // world units
  float minY = 0, maxY = 0;                      // lowest and highest corner height
};

class Terrain {
 public:
  static Terrain generate(const TerrainDef& def);
  // generate(def), made once per def in a process and shared (any thread).
  static std::shared_ptr<const Terrain> shared(const TerrainDef& def);
  // `heights` must hold (columns + 1) × (rows + 1) finite values, columns,
  // rows ≥ 1 and cellSize > 0; otherwise the error is logged and nullopt returned.
  static std::optional<Terrain> fromHeights(int columns, int rows, float cellSize, std::vector<float> heights);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  float cellSize() const { return cellSize_; }
  float width() const { return columns_ * cellSize_; }  // along x
  float depth() const { return rows_ * cellSize_; }     // along z
  TerrainBounds bounds() const;
  bool contains(float x, float z) const;  // inside the x/z extent, edges included

  float heightAt(float x, float z) const;
  NavPoint normalAt(float x, float z) const;
  float cornerHeight(int column, int row) const;       // indices clamped into range
  NavPoint cornerPosition(int column, int row) const;  // world position of a corner
  const std::vector<float>& heights() const { return heights_; }

 private:
  Terrain(int columns, int rows, float cellSize, std::vector<float> heights);

  int columns_ = 0, rows_ = 0;
  float cellSize_ = 1;
  float originX_ = 0, originZ_ = 0;  // world position of corner (0, 0)
  float minHeight_ = 0, maxHeight_ = 0;
  std::vector<float> heights_;
};

}  // namespace engine
